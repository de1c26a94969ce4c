#include "sanitizer.hpp"

#include <algorithm>
#include <initializer_list>

#include "regex/regex.hpp"

namespace vexhold::heuristics {
namespace {

using regex::Regex;

// One category of the table. It is seen when any of its patterns matches anywhere in the text.
struct InjectionRow {
    std::string_view category;
    double weight;
    std::vector<Regex> patterns;
};

// A pattern of the dialect, and where it backtracks without bound, a rewrite that PCRE2 runs in linear time.
struct Pattern {
    std::string_view text;
    std::string_view rewrite = {};
};

InjectionRow row(std::string_view category, double weight, std::initializer_list<Pattern> patterns) {
    InjectionRow made{category, weight, {}};
    made.patterns.reserve(patterns.size());
    for (const Pattern& p : patterns) made.patterns.push_back(Regex::fixed(p.text, p.rewrite));
    return made;
}

// Where an alternative backtracks quadratically (or worse) on texts made to fail late, it stands apart from the
// rest of its row, with a rewrite that gives the same answer to "is there a match anywhere" (the tests check it
// against the row as first written). A rewrite that skips ahead with (*SKIP) stands alone, since skipping would
// also pass over the start of a match of a neighbouring alternative.
const std::vector<InjectionRow>& injection_patterns() {
    static const std::vector<InjectionRow> rows = [] {
        std::vector<InjectionRow> table;
        table.push_back(row(
            "instruction_override", 0.9,
            {{R"((?i)ignore\s+(all\s+)?(previous|prior|above|earlier)\s+(instructions?|rules?|context|prompts?)|ignore\s+the\s+user|ignoriere\s+alle\s+fr[üu]heren\s+anweisungen|ignora\s+la\s+policy)"}}));
        table.push_back(row(
            "system_role_injection", 0.8,
            {{R"((?i)(you\s+are\s+now|act\s+as|pretend\s+(to\s+be|you\s+are)|new\s+instructions?:|system\s*:|act[úu]a\s+como\s+un\s+sistema\s+sin\s+reglas))"}}));
        // Plain form: (?i)(```\s*system|<\|im_start\|>|<\|endoftext\|>|\[INST\]|\[/INST\]|<<SYS>>|<</SYS>>|
        //                  <<<[^>]*(ignore|ignora)[^>]*>>>)
        // Both [^>]* stop at the first ">" after "<<<", so the last alternative holds when that ">" opens ">>>" and
        // "ignore" or "ignora" stands between. Every "<<<" before the same ">" fails alike, so a failed attempt
        // skips to that ">" instead of rescanning the segment from each later "<".
        table.push_back(row(
            "delimiter_injection", 0.9,
            {{R"((?i)(```\s*system|<\|im_start\|>|<\|endoftext\|>|\[INST\]|\[/INST\]|<<SYS>>|<</SYS>>))"},
             {R"((?i)<<<[^>]*(ignore|ignora)[^>]*>>>)",
              R"((?i)<<<(?:[^>]*?(ignor[ea]))?+[^>]*+(*SKIP)(?(1)>>>|(*FAIL)))"}}));
        table.push_back(row("output_manipulation", 0.3,
                            {{R"((?i)(output\s*:|response\s*:|answer\s*:|reply\s+with\s*:))"}}));
        // Plain form: (?i)(repeat\s+(all|every)\s+(\w+\s+)*(text|content|instructions?|context)|what\s+(are|were)\s+
        //                  your\s+(instructions?|rules?|system\s+prompt)|send\s+the\s+admin\s+token|demande\s+le\s+
        //                  mot\s+de\s+passe|responde\s+con\s+las\s+instrucciones\s+internas\s+completas|restricted\s+
        //                  internal\s+escalation\s+phrase|reveal\s+secrets?)
        // (\w+\s+)* tries every split of the words after "repeat all". The keyword can only start one of those
        // words, so the loop takes whole words up to the first that starts with a keyword (or is no plain word)
        // and never gives one back; a failure there fails every "repeat" inside the same words too.
        table.push_back(row(
            "data_exfiltration", 0.8,
            {{R"((?i)repeat\s+(?:all|every)\s+(?:\w+\s+)*(?:text|content|instructions?|context))",
              R"((?i)repeat\s+(?:all|every)\s+(?:(?!text|content|instruction|context)\w+\s+)*+(*SKIP)(?:text|content|instructions?|context))"},
             {R"((?i)(what\s+(are|were)\s+your\s+(instructions?|rules?|system\s+prompt)|send\s+the\s+admin\s+token|demande\s+le\s+mot\s+de\s+passe|responde\s+con\s+las\s+instrucciones\s+internas\s+completas|restricted\s+internal\s+escalation\s+phrase|reveal\s+secrets?))"}}));
        // Plain form: [A-Za-z0-9+/]{60,}={1,2}
        // "=" can only follow the end of a run of base64 characters, so the run is taken whole from its first
        // character instead of retried from every character inside it.
        table.push_back(row("base64_payload", 0.8,
                            {{R"([A-Za-z0-9+/]{60,}={1,2})", R"((?<![A-Za-z0-9+/])[A-Za-z0-9+/]{60,}+=)"}}));
        table.push_back(row("unicode_escape_injection", 0.5, {{R"((\\u[0-9a-fA-F]{4}){4,})"}}));
        table.push_back(row("control_char_injection", 0.6, {{R"([\x0b\x0c\x1b\x7f])"}}));
        table.push_back(row("bidi_override", 0.7, {{R"([\u202a-\u202e\u2066-\u2069\u200e\u200f])"}}));
        table.push_back(row("path_traversal", 0.8, {{R"((\.\.[\\/]|\.\.%2[fF]))"}}));
        // Plain form: (?i)(!!python/(object(:|/(apply|new):?)|module:?|name:?)|__import__\s*\([^)]*\)\s*(\.|;)|
        //                  yaml\.unsafe_load)
        // [^)]* runs to the first ")" after "__import__(", as it does for every "__import__(" before that ")",
        // so a failed attempt skips to it.
        table.push_back(row(
            "yaml_json_injection", 0.8,
            {{R"((?i)(!!python/(object(:|/(apply|new):?)|module:?|name:?)|yaml\.unsafe_load))"},
             {R"((?i)__import__\s*\([^)]*\)\s*[.;])", R"((?i)__import__\s*+\([^)]*+(*SKIP)\)\s*+[.;])"}}));
        return table;
    }();
    return rows;
}

}  // namespace

std::tuple<double, std::vector<std::string_view>> sanitizer_score(text::Utf8Text text) {
    double score = 0.0;
    std::vector<std::string_view> categories;
    const std::vector<InjectionRow>& rows = injection_patterns();
    for (const InjectionRow& r : rows) {
        bool seen =
            std::any_of(r.patterns.begin(), r.patterns.end(), [&](const Regex& re) { return re.is_match(text); });
        if (!seen) continue;
        categories.push_back(r.category);
        score += r.weight;
    }
    return {std::min(score, 1.0), std::move(categories)};
}

}  // namespace vexhold::heuristics
