#pragma once
// Cutting a response into sentences, with the common abbreviations that end in a point.
#include <string>
#include <string_view>
#include <vector>

namespace vexhold::heuristics {

// The sentences of `text`: its whitespace-separated words, joined by one space, cut after every word whose last
// character is "!", "?" or a "." that does not close an abbreviation such as "Dr." or "e.g.". Whitespace-only
// text gives no sentence.
std::vector<std::string> split_sentences(std::string_view text);

}  // namespace vexhold::heuristics
