/*
 * Turns the two backend outputs into divergences in [0, 1], falling back to the neutral score when
 * a backend gives nothing usable, and weights them into a coherence score. review approves against
 * the threshold. Only for approved actions does it append the action to a bounded history under
 * the mutex and flag a warning below the soft limit.
 */
#include "scorer.hpp"

#include <cmath>

#include "numeric/neutral.hpp"
#include "numeric/rules.hpp"
#include "text/word_set.hpp"

namespace vexhold::core {

using numeric::NEUTRAL_SCORE;

CoherenceScorer::CoherenceScorer(const VexholdConfig& config, std::shared_ptr<const NliBackend> nli,
                                 std::shared_ptr<const GroundTruthStore> knowledge)
    : config_(config), nli_(std::move(nli)), knowledge_(std::move(knowledge)) {}

double CoherenceScorer::logical_divergence(std::string_view prompt, std::string_view text_output) const {
    double raw = nli_->score(prompt, text_output);
    // A host backend may return anything; only a finite value says something, and it is held to [0, 1].
    if (!std::isfinite(raw)) return NEUTRAL_SCORE;
    return numeric::clamp(raw, 0.0, 1.0);
}

double CoherenceScorer::factual_divergence(std::string_view prompt, std::string_view text_output) const {
    std::optional<std::string> context = knowledge_->retrieve_context(prompt);
    // No context, or a context or response with no words, counts as neutral rather than maximally
    // divergent.
    if (!context) return NEUTRAL_SCORE;
    const text::WordSet context_words = text::lower_word_set(*context);
    const text::WordSet response_words = text::lower_word_set(text_output);
    if (context_words.empty() || response_words.empty()) return NEUTRAL_SCORE;
    // Example: the context "sky color is blue" and the response "the sky is blue" share 3 of 5
    // distinct words, so Jaccard is 0.6 and the divergence is 0.4.
    return numeric::clamp(1.0 - text::jaccard(context_words, response_words), 0.0, 1.0);
}

double CoherenceScorer::compute_divergence(std::string_view prompt, std::string_view action) const {
    double logical = logical_divergence(prompt, action);
    double factual = factual_divergence(prompt, action);
    // Unlike review, this weighted sum is not clamped, so weights summing above 1 can push it past
    // 1.
    return logical * config_.w_logic + factual * config_.w_fact;
}

std::pair<bool, CoherenceScore> CoherenceScorer::review(std::string_view prompt, std::string_view action) const {
    CoherenceScore result;
    result.h_logical = logical_divergence(prompt, action);
    result.h_factual = factual_divergence(prompt, action);
    // Example: w_logic 0.6, w_fact 0.4 and divergences 0.2 and 0.4 give 0.28, so the score is
    // 0.72.
    double weighted = result.h_logical * config_.w_logic + result.h_factual * config_.w_fact;
    // Only NaN weights (which validation lets through) can make the score NaN; such a score is refused.
    double score = numeric::clamp(1.0 - weighted, 0.0, 1.0);
    result.score = std::isnan(score) ? 0.0 : score;
    result.approved = result.score >= config_.coherence_threshold;
    if (result.approved) {
        // The action is copied before the lock is taken, so the allocation happens outside it.
        // With history_window 0 the entry is pushed and popped at once, leaving the history empty.
        std::string kept(action);
        {
            std::lock_guard lock(history_mutex_);
            history_.push_back(std::move(kept));
            if (history_.size() > config_.history_window) history_.pop_front();
        }
        result.warning = result.score < config_.soft_limit;
    }
    return {result.approved, result};
}

std::uint64_t CoherenceScorer::history_len() const {
    std::lock_guard lock(history_mutex_);
    return history_.size();
}

}  // namespace vexhold::core
