#pragma once
// The coherence scorer: combines the logical divergence of an NLI backend and the factual divergence against
// retrieved context into one score, approves actions that reach the threshold and remembers the latest ones.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "core/backends.hpp"
#include "types/config.hpp"
#include "types/scoring_records.hpp"

namespace vexhold::core {

class CoherenceScorer {
public:
    CoherenceScorer(const VexholdConfig& config, std::shared_ptr<const NliBackend> nli,
                    std::shared_ptr<const GroundTruthStore> knowledge);

    // Reviews are const: the backends are only read, and the history has its own lock, so a review may run
    // while another review of the same scorer waits on a host callback.
    std::pair<bool, CoherenceScore> review(std::string_view prompt, std::string_view action) const;
    double compute_divergence(std::string_view prompt, std::string_view action) const;
    double logical_divergence(std::string_view prompt, std::string_view text_output) const;
    double factual_divergence(std::string_view prompt, std::string_view text_output) const;

    // Stored unchanged, NaN included; they take effect from the next review.
    double threshold() const noexcept { return config_.coherence_threshold; }
    void set_threshold(double value) noexcept { config_.coherence_threshold = value; }
    double soft_limit() const noexcept { return config_.soft_limit; }
    void set_soft_limit(double value) noexcept { config_.soft_limit = value; }

    std::uint64_t history_len() const;

    const NliBackend& nli() const noexcept { return *nli_; }
    const GroundTruthStore& knowledge() const noexcept { return *knowledge_; }

private:
    VexholdConfig config_;
    std::shared_ptr<const NliBackend> nli_;
    std::shared_ptr<const GroundTruthStore> knowledge_;
    // The texts of approved actions, oldest first, at most history_window of them. The lock is never held
    // while a backend runs, so a re-entrant review cannot deadlock on it.
    mutable std::mutex history_mutex_;
    mutable std::deque<std::string> history_;
};

}  // namespace vexhold::core
