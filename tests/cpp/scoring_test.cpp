// Parts of the scoring kernel the module never shows: the per-token events of a run, the knowledge store with
// other facts than the default ones, and the session record's bounds. Exits non-zero when any check fails.
#include <string>
#include <vector>

#include "check.hpp"
#include "core/backends.hpp"
#include "core/kernels.hpp"
#include "types/scoring_records.hpp"

namespace {

using vexhold::testing::check;

void events_follow_the_recorded_tokens() {
    using namespace vexhold;
    const std::vector<std::string> tokens = {"a", "b", "c", "d"};
    const std::vector<double> scores = {0.9, 0.8, 0.3, 0.9};
    std::size_t next = 0;
    core::StreamingKernel kernel(VexholdConfig{});
    StreamSession session = kernel.stream_tokens(tokens, [&](std::string_view) { return scores[next++]; });
    check(session.events.size() == 3, "one event per recorded token");
    for (std::size_t i = 0; i < session.events.size(); ++i) {
        const TokenEvent& event = session.events[i];
        check(event.token == tokens[i] && event.score == scores[i] && event.index == i, "event fields");
        check(event.halted == (i == 2), "only the halting token's event is marked halted");
        if (i > 0) check(event.seconds >= session.events[i - 1].seconds, "event times never go back");
    }
    check(session.end >= session.events.back().seconds, "the run ends after its last event");

    core::StreamingKernel inactive(VexholdConfig{});
    inactive.stream_tokens(tokens, [](std::string_view) { return 0.0; });
    StreamSession refused = inactive.stream_tokens(tokens, [](std::string_view) { return 1.0; });
    check(refused.events.empty() && refused.halted && refused.halt_reason == "kernel_inactive",
          "an inactive kernel records no event");
}

void knowledge_with_other_facts() {
    using vexhold::core::InMemoryKnowledge;
    check(!InMemoryKnowledge(std::vector<std::pair<std::string, std::string>>{}).retrieve_context("anything"),
          "an empty store gives no context");
    InMemoryKnowledge store({{"zeta key", "last"}, {"alpha", "first"}, {"ZETA", "upper"}});
    // Keys are not lowercased, so "ZETA" never matches a lowered query; the rest keep their stored order.
    check(store.retrieve_context("Alpha and zeta") == "zeta key is last; alpha is first", "stored order");
}

void session_output_is_bounded() {
    vexhold::StreamSession session;
    session.tokens = {"a", "b", "c"};
    session.halted = true;
    session.halt_index = -1;
    check(session.output() == "abc", "a negative halt index takes all tokens");
    session.halt_index = 7;
    check(session.output() == "abc", "a halt index beyond the tokens takes all tokens");
    session.halt_index = 1;
    check(session.output() == "a", "the tokens before the halt");
}

}  // namespace

int main() {
    events_follow_the_recorded_tokens();
    knowledge_with_other_facts();
    session_output_is_bounded();
    return vexhold::testing::finish("scoring_test");
}
