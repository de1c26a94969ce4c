/*
 * Sorts a prompt into one task label by ordered checks, the first that holds deciding. Dialogue
 * labels are counted on the original text, the keyword families are searched in the lowercased
 * prompt, and a question mark counts only after all of them.
 */
#include "task_type.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "regex/regex.hpp"
#include "text/unicode.hpp"

namespace vexhold::heuristics {
namespace {

const regex::Regex& dialogue_speaker() {
    // A speaker label must stand at the start of the prompt or after whitespace, then may have
    // spaces or digits before its colon; "User: hi\nAssistant 2: hello" counts two.
    static const regex::Regex re = regex::Regex::fixed(
        R"((?i)(?:^|\s)(?:(?:User|Human|Customer|Student|Interviewer|Speaker|Assistant|AI|Bot|Agent|Interviewee|)"
        R"(System)[\s\d]*:|\[(?:User|Human|Assistant|AI|System)\]))");
    return re;
}

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view k) { return text.find(k) != std::string_view::npos; });
}

// Matched as plain substrings, so "claim" also fires on "reclaimed" and "support" on "supported".
constexpr std::array<std::string_view, 5> SUMMARIZATION_KEYWORDS = {"summarize", "summary", "summarise", "tldr",
                                                                    "abstract"};
constexpr std::array<std::string_view, 7> RAG_KEYWORDS = {
    "based on the context", "based on the following", "given the document", "given the passage",
    "retrieved",            "source document",        "reference text"};
constexpr std::array<std::string_view, 5> FACT_CHECK_KEYWORDS = {"verify", "fact-check", "is it true", "claim",
                                                                 "support"};
constexpr std::array<std::string_view, 3> QA_KEYWORDS = {"answer the question", "based on the", "according to"};

// A long prompt answered briefly asks for a summary even without saying so.
bool is_condensed(std::string_view prompt, std::string_view response) {
    // Sizes are in bytes: a 2000-byte prompt with a 500-byte response gives 0.25, under 0.3, so
    // summarization.
    return prompt.size() > 1000 && response.size() > 20 &&
           static_cast<double>(response.size()) / static_cast<double>(prompt.size()) < 0.3;
}

}  // namespace

std::string_view detect_task_type(text::Utf8Text prompt, std::string_view response) {
    if (dialogue_speaker().count(prompt) >= 2) return "dialogue";
    const std::string lower = text::to_lowercase(prompt);
    if (contains_any(lower, SUMMARIZATION_KEYWORDS) || is_condensed(prompt, response)) return "summarization";
    if (contains_any(lower, RAG_KEYWORDS)) return "rag";
    if (contains_any(lower, FACT_CHECK_KEYWORDS)) return "fact_check";
    // Because "qa" is checked last, a fact-check prompt ending in "?" stays "fact_check".
    if (prompt.view().find('?') != std::string_view::npos || contains_any(lower, QA_KEYWORDS)) return "qa";
    return "default";
}

}  // namespace vexhold::heuristics
