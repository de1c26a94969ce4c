/*
 * Runs tokens through a caller's score function and decides when to stop. StreamingKernel records
 * every token, score and timestamp into a StreamSession. For each token it checks the hard limit,
 * then the window mean, then the downward trend, and the first reason found halts the run after
 * that token's event is recorded. In StreamingKernel only a hard-limit halt clears the active
 * flag, which makes every later run halt at its first token until reactivate is called.
 * SafetyKernel just concatenates tokens and gives up at the first score under its hard limit.
 */
#include "kernels.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "numeric/format.hpp"
#include "numeric/rules.hpp"

namespace vexhold::core {
namespace {

using Clock = std::chrono::steady_clock;

// Whole seconds plus nanoseconds / 1e9 since `start`; 0.0 should the clock ever run backwards.
double seconds_since(Clock::time_point start) {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    if (elapsed.count() < 0) return 0.0;
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    auto nanos = elapsed - whole;
    return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

// A callback's score: NaN and the infinities say nothing and count as the worst score.
double finite_score(double score) { return std::isfinite(score) ? score : 0.0; }

// On kernel_inactive the index names the first token left unscored, which never reaches tokens or
// events.
void halt(StreamSession& session, std::size_t index, std::string reason) {
    session.halted = true;
    session.halt_index = static_cast<std::int32_t>(index);
    session.halt_reason = std::move(reason);
}

using numeric::format_fixed;
using numeric::format_float;

}  // namespace

StreamSession StreamingKernel::stream_tokens(std::span<const std::string> tokens, const TokenScore& score) const {
    const Clock::time_point start = Clock::now();
    StreamSession session;
    // At most one slot per token: the window is a view of the history, never a buffer of window_size.
    session.tokens.reserve(tokens.size());
    session.events.reserve(tokens.size());
    session.coherence_history.reserve(tokens.size());
    std::vector<double>& history = session.coherence_history;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // This is checked before scoring, so a hard-limit halt from a nested or earlier run stops
        // this run without calling score again.
        if (!active_.load()) {
            halt(session, i, "kernel_inactive");
            break;
        }
        const std::string& token = tokens[i];
        double value = finite_score(score(token));
        double seconds = seconds_since(start);
        session.tokens.push_back(token);
        history.push_back(value);
        // The sliding window is the last window_size recorded scores; a huge window_size simply never fills.
        std::size_t n = history.size();
        std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(config_.window_size, n));
        // The checks are exclusive: a hard-limit halt skips the window mean, and the trend test
        // below only runs when nothing has halted yet.
        if (value < config_.hard_limit) {
            halt(session, i, "hard_limit (" + format_fixed(value, 4) + " < " + format_float(config_.hard_limit) + ")");
            active_.store(false);
        } else if (window == config_.window_size) {
            // Example: window_size 3 and scores 0.6, 0.5, 0.4 give mean 0.5, which halts with
            // window_threshold 0.55. This halt leaves the kernel active.
            double mean = numeric::sum(std::span(history).last(window)) / static_cast<double>(window);
            if (mean < config_.window_threshold) {
                halt(session, i,
                     "window_avg (" + format_fixed(mean, 4) + " < " + format_float(config_.window_threshold) + ")");
            }
        }
        if (!session.halted && n >= config_.trend_window) {
            // This is the drop from the oldest to the newest of the last trend_window scores: with
            // trend_window 3 and scores 0.9, 0.8, 0.6 it is 0.3.
            double drop = history[n - config_.trend_window] - history[n - 1];
            if (drop > config_.trend_threshold) {
                halt(session, i,
                     "downward_trend (" + format_fixed(drop, 4) + " > " + format_float(config_.trend_threshold) + ")");
            }
        }
        session.events.push_back(TokenEvent{token, value, seconds, static_cast<std::uint32_t>(i), session.halted});
        if (session.halted) break;
    }
    session.end = seconds_since(start);
    return session;
}

std::string StreamingKernel::stream_output(std::span<const std::string> tokens, const TokenScore& score) const {
    StreamSession session = stream_tokens(tokens, score);
    // Any halt replaces the whole output, including tokens accepted before it, with the reason.
    if (session.halted) return "[KERNEL INTERRUPT: " + session.halt_reason + "]";
    return session.output();
}

std::string SafetyKernel::stream_output(std::span<const std::string> tokens, const TokenScore& score) const {
    std::string output;
    for (const std::string& token : tokens) {
        // Tokens before the failing one are discarded, and the flag is cleared here without ever
        // being read.
        if (finite_score(score(token)) < hard_limit_) {
            active_.store(false);
            return "[KERNEL INTERRUPT: COHERENCE LIMIT EXCEEDED]";
        }
        output += token;
    }
    return output;
}

}  // namespace vexhold::core
