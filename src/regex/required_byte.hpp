#pragma once
// Bytes that every match of a pattern holds. A search looks for them first: where one of them does not occur in the
// rest of the text, no match can start there, whatever either engine would otherwise spend trying every start.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

// One of these bytes is in every match: a single byte, or the two cases of an ASCII letter.
struct RequiredByte {
    std::array<unsigned char, 2> bytes{};
    std::uint8_t count = 1;
};

// At most this many, the rarest in ordinary text first; none when no byte is certain.
inline constexpr std::size_t MAX_REQUIRED_BYTES = 3;
std::vector<RequiredByte> required_bytes(const Node& root);

// Answers, for the successive starts of a scan, whether the rest of the text still holds each required byte. Every
// match holds one at or after its start, and the next search starts after the match, so each byte's next
// occurrence is looked for again only once a search has passed it: over a whole scan each byte of the text is
// read once per required byte.
class RequiredByteSearch {
public:
    explicit RequiredByteSearch(const std::vector<RequiredByte>& required) : required_(required) {}
    bool remains(std::string_view text, std::size_t start);

private:
    const std::vector<RequiredByte>& required_;
    // The next occurrence at or after the last start of each byte of each requirement; npos before the first
    // look, and the text's size when there is none.
    std::array<std::array<std::size_t, 2>, MAX_REQUIRED_BYTES> next_ = [] {
        std::array<std::array<std::size_t, 2>, MAX_REQUIRED_BYTES> unknown;
        for (auto& pair : unknown) pair = {std::string_view::npos, std::string_view::npos};
        return unknown;
    }();
};

}  // namespace vexhold::regex::detail
