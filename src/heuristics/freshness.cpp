#include "freshness.hpp"

#include <algorithm>
#include <array>

#include "regex/regex.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace vexhold::heuristics {
namespace {

// How far a passage reaches around its match, in bytes: references to "now" and records need their context
// to say what they are about.
struct Window {
    std::size_t before = 0;
    std::size_t after = 0;
};

struct ClaimPass {
    std::string_view claim_type;
    double volatility;
    regex::Regex pattern;
    Window window;
};

const std::array<ClaimPass, 4>& claim_passes() {
    static const std::array<ClaimPass, 4> passes = {{
        {"position", 0.8,
         regex::Regex::fixed(R"((?i)(?:the\s+)?(?:CEO|CTO|CFO|COO|president|prime\s+minister|chairman|director|head|)"
                      R"(leader|secretary|minister|governor|mayor)\s+(?:of\s+)?(?:\S+(?:\s+\S+){0,10})\s+(?:is|was)\b)"),
         {}},
        // One unit in the last place above 0.6 (0x3FE3333333333334).
        {"statistic", 0.6000000000000001,
         regex::Regex::fixed(R"((?i)(?:population|GDP|revenue|market\s+cap|stock\s+price|unemployment|inflation|)"
                      R"(interest\s+rate|exchange\s+rate|growth\s+rate)(?:\s+\w+){0,5}\s+[\d,.]+\s*)"
                      R"((?:million|billion|trillion|%|percent)?)"),
         {}},
        {"current_reference", 0.75,
         regex::Regex::fixed(R"((?i)(?:currently|as of|right now|at present|today|this year|in \d{4}))"), {30, 50}},
        // One unit in the last place below 0.45 (0x3FDCCCCCCCCCCCCC).
        {"record", 0.44999999999999996,
         regex::Regex::fixed(R"((?i)(?:world\s+record|fastest|tallest|largest|smallest|highest|lowest|most\s+\w+|)"
                      R"(best\s+selling|top\s+\w+|#1|number\s+one))"),
         {20, 40}},
    }};
    return passes;
}

// The match widened by the window, each bound moved outward to the nearest character boundary.
std::string_view passage(std::string_view text, regex::Match m, Window window) {
    std::size_t start = m.start >= window.before ? m.start - window.before : 0;
    std::size_t end = m.end + std::min(window.after, text.size() - m.end);
    while (start > 0 && text::utf8::is_continuation_byte(text[start])) --start;
    while (end < text.size() && text::utf8::is_continuation_byte(text[end])) ++end;
    return text.substr(start, end - start);
}

}  // namespace

Freshness score_temporal_freshness(text::Utf8Text text) {
    Freshness result;
    const std::array<ClaimPass, 4>& passes = claim_passes();
    for (const ClaimPass& pass : passes) {
        pass.pattern.for_each_match(text, [&](regex::Match m) {
            result.claims.push_back(
                {std::string(text::trim_white_space(passage(text, m, pass.window))), pass.claim_type, pass.volatility});
            result.highest = std::max(result.highest, pass.volatility);
        });
    }
    result.needs_fresh_sources = !result.claims.empty();
    return result;
}

}  // namespace vexhold::heuristics
