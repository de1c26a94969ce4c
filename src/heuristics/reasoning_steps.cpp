#include "reasoning_steps.hpp"

#include "text/unicode.hpp"

namespace vexhold::heuristics {
namespace step_patterns {

using regex::Regex;

// Both line-start patterns let \s run over line breaks, so as written every line start of a long run of blank
// lines rescans the rest of the run: quadratic. The whitespace is followed by something that is not whitespace,
// so it is taken possessively, and when the rest fails from one line start it fails from every later line start
// inside the same whitespace run (each reaches the same place), so (*SKIP) resumes the search after the run.
// Each rewrite places PCRE2's empty look-ahead after its line start, where it costs nothing at other starts.
const Regex& step_number() {
    static const Regex re = Regex::fixed(R"((?:^|\n)\s*(?:Step\s+)?\d+[.):])", R"((?:^|\n)(?=)\s*+(*SKIP)(?:Step\s++)?\d++[.):])");
    return re;
}

const Regex& step_bullet() {
    static const Regex re = Regex::fixed(R"((?m)^\s*[-*•]\s+(.+)$)", R"((?m)^(?=)\s*+(*SKIP)[-*•]\s+(.+)$)");
    return re;
}

const Regex& step_transition() {
    static const Regex re = Regex::fixed(
        R"((?i)(?:^|\n)(?:First|Second|Third|Next|Then|Finally|Therefore|Thus|Hence|So)[,]?\s+)",
        R"((?i)(?:\A|\n)(?=)(?:First|Second|Third|Next|Then|Finally|Therefore|Thus|Hence|So)[,]?\s+)");
    return re;
}

}  // namespace step_patterns

namespace {

using Steps = std::vector<std::string>;

// The trimmed pieces between the matches of `separator`, without the empty ones.
Steps split_trimmed(const regex::Regex& separator, text::Utf8Text text) {
    Steps steps;
    for (std::string_view piece : separator.split(text)) {
        std::string_view step = text::trim_white_space(piece);
        if (!step.empty()) steps.emplace_back(step);
    }
    return steps;
}

// Every bullet item, trimmed; an item that trims to nothing stays.
Steps bullet_items(text::Utf8Text text) {
    Steps steps;
    step_patterns::step_bullet().for_each_captures(
        text, [&](const regex::Captures& groups) { steps.emplace_back(text::trim_white_space(groups.str(1))); });
    return steps;
}

// The pieces between ".", "!" and "?" that are longer than 10 bytes once trimmed.
Steps long_sentences(std::string_view text) {
    Steps steps;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(".!?", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view step = text::trim_white_space(text.substr(start, end - start));
        if (step.size() > 10) steps.emplace_back(step);
        start = end + 1;
    }
    return steps;
}

}  // namespace

std::vector<std::string> extract_reasoning_steps(text::Utf8Text text) {
    if (Steps steps = split_trimmed(step_patterns::step_number(), text); steps.size() >= 2) return steps;
    if (Steps steps = bullet_items(text); steps.size() >= 2) return steps;
    if (Steps steps = split_trimmed(step_patterns::step_transition(), text); steps.size() >= 2) return steps;
    if (Steps steps = long_sentences(text); steps.size() >= 2) return steps;
    return {};
}

}  // namespace vexhold::heuristics
