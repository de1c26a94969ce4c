#pragma once
// The two token overseers. Each token is scored by a caller-supplied function (a host callback behind the
// binding layer); the streaming kernel halts on a hard limit, a low window mean or a downward trend and keeps a
// full trace, the safety kernel only interrupts on the hard limit.
#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "types/config.hpp"
#include "types/scoring_records.hpp"

namespace vexhold::core {

// Scores one token. It must not throw: a failed score is reported as a value (the binding layer gives 0.0).
using TokenScore = std::function<double(std::string_view token)>;

class StreamingKernel {
public:
    explicit StreamingKernel(const VexholdConfig& config) : config_(config) {}

    // Runs are const and only touch the atomic flag, so the scoring function may start another run on the
    // same kernel; a hard-limit halt inside that nested run stops the outer one at its next token.
    StreamSession stream_tokens(std::span<const std::string> tokens, const TokenScore& score) const;
    std::string stream_output(std::span<const std::string> tokens, const TokenScore& score) const;

    void reactivate() const noexcept { active_.store(true); }
    bool is_active() const noexcept { return active_.load(); }

private:
    VexholdConfig config_;
    mutable std::atomic<bool> active_{true};
};

class SafetyKernel {
public:
    explicit SafetyKernel(double hard_limit) : hard_limit_(hard_limit) {}

    // Does not consult the active flag: it records the last stop or reactivation and nothing more.
    std::string stream_output(std::span<const std::string> tokens, const TokenScore& score) const;

    void emergency_stop() const noexcept { active_.store(false); }
    void reactivate() const noexcept { active_.store(true); }
    bool is_active() const noexcept { return active_.load(); }

private:
    double hard_limit_;
    mutable std::atomic<bool> active_{true};
};

}  // namespace vexhold::core
