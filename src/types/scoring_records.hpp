#pragma once
// The records the scoring kernel hands back: one per coherence review and one per streamed run. Both are
// immutable once returned.
#include <cstdint>
#include <string>
#include <vector>

namespace vexhold {

// One review of an action against its prompt.
struct CoherenceScore {
    double score = 0.0;      // 1 minus the weighted divergence, in [0, 1]
    double h_logical = 0.0;  // NLI divergence, in [0, 1]
    double h_factual = 0.0;  // divergence from the retrieved context, in [0, 1]
    bool approved = false;
    bool warning = false;  // approved, but below the soft limit

    std::string repr() const;
};

// One scored token of a streamed run.
struct TokenEvent {
    std::string token;
    double score = 0.0;
    double seconds = 0.0;  // since the start of the run
    std::uint32_t index = 0;
    bool halted = false;  // true only on the token whose score halted the run
};

// The trace of one streamed run.
struct StreamSession {
    std::vector<std::string> tokens;
    std::vector<TokenEvent> events;
    std::vector<double> coherence_history;
    std::string halt_reason;
    double end = 0.0;  // seconds from the start of the run
    std::int32_t halt_index = 0;
    bool halted = false;

    // The text the host may pass on: all tokens, or only those before the halting one.
    std::string output() const;
    std::uint64_t token_count() const noexcept { return tokens.size(); }
    double avg_coherence() const noexcept;
    double min_coherence() const noexcept;
    double duration_ms() const noexcept { return end * 1000.0; }
    std::string repr() const;
};

}  // namespace vexhold
