/*
 * Finds rhetorical fallacies by running eight case-insensitive patterns over the text and
 * collecting every match. The pattern table is built once, on the first call, and shared by every
 * later call. detect_fallacies walks the table in its fixed order, so results come grouped by
 * fallacy and, within one fallacy, in the order for_each_match reports them. Each passage is cut
 * from the text by the match's start and end offsets.
 */
#include "fallacies.hpp"

#include <array>

#include "regex/regex.hpp"

namespace vexhold::heuristics {
namespace {

// Pairs a result label with its pattern; the name views a string literal, so it stays valid for
// the whole program.
struct Fallacy {
    std::string_view name;
    regex::Regex pattern;
};

// The function-local static is initialised on the first call only, so the regexes are compiled
// once; callers get a reference to that one table.
const std::array<Fallacy, 8>& fallacy_patterns() {
    static const std::array<Fallacy, 8> table = {{
        {"ad_hominem",
         regex::Regex::fixed(R"((?i)\b(?:you|he|she|they)(?:'re| are| is|'s)?\s+(?:just\s+)?(?:an?\s+)?(?:too\s+)?)"
                      R"((?:idiot|idiots|stupid|fool|fools|ignorant|incompetent|biased|liar|liars|clueless|moron|)"
                      R"(morons|dishonest)\b)")},
        {"appeal_to_authority",
         regex::Regex::fixed(R"((?i)\b(?:because|since)\s+(?:an?\s+|the\s+)?(?:expert|experts|authority|authorities|)"
                      R"(professor|professors|doctor|doctors|scientist|scientists)\s+(?:say|says|said|claim|claims|)"
                      R"(agree|agrees|believe|believes)\b)")},
        {"bandwagon",
         regex::Regex::fixed(R"((?i)\b(?:everyone|everybody|nobody|no one)\s+(?:knows|agrees|believes|thinks|does it)\b)")},
        {"false_dichotomy",
         regex::Regex::fixed(R"((?i)\b(?:only\s+two\s+(?:options|choices|possibilities)|either\s+with\s+(?:us|me)\s+or\s+)"
                      R"(against|either\s+\w+\s+or\s+nothing)\b)")},
        {"hasty_generalization",
         regex::Regex::fixed(R"((?i)\b(?:proves|shows|means)\s+(?:that\s+)?(?:all|every|everyone|no one|nobody|always|)"
                      R"(never)\b)")},
        {"slippery_slope",
         regex::Regex::fixed(R"((?i)\b(?:will|would|could)\s+(?:inevitably|eventually|ultimately)\s+lead\s+to\b|)"
                      R"(\bnext\s+thing\s+you\s+know\b)")},
        {"appeal_to_emotion",
         regex::Regex::fixed(R"((?i)\bthink\s+of\s+the\s+children\b|\byou\s+should\s+be\s+ashamed\b|)"
                      R"(\bhow\s+would\s+you\s+feel\b)")},
        {"post_hoc",
         regex::Regex::fixed(R"((?i)\bcorrelat\w+[^.?!]{0,30}?\bcaus\w+|\bafter\s+\w+[^.?!]{0,40}?\btherefore\b)")},
    }};
    return table;
}

}  // namespace

// A passage can be reported several times, once under each fallacy whose pattern matches it.
std::vector<std::pair<std::string_view, std::string>> detect_fallacies(text::Utf8Text text) {
    std::vector<std::pair<std::string_view, std::string>> found;
    const std::array<Fallacy, 8>& fallacies = fallacy_patterns();
    for (const Fallacy& fallacy : fallacies) {
        fallacy.pattern.for_each_match(text, [&](regex::Match m) {
            // The offsets index text.view(); substr plus the std::string conversion copies the
            // passage, so the result does not depend on `text` outliving it.
            found.emplace_back(fallacy.name, text.view().substr(m.start, m.end - m.start));
        });
    }
    return found;
}

}  // namespace vexhold::heuristics
