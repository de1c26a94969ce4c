#include "required_byte.hpp"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

#include "text/utf8.hpp"

namespace vexhold::regex::detail {
namespace {

// A requirement as a sorted pair; a single byte is a pair of equals.
using Held = std::set<std::pair<unsigned char, unsigned char>>;

// Each distinct byte once: a literal may be millions of bytes long.
void add_bytes(std::string_view bytes, Held& out) {
    std::bitset<256> seen;
    for (char b : bytes) seen.set(static_cast<unsigned char>(b));
    for (unsigned b = 0; b < 256; ++b) {
        if (seen.test(b)) out.emplace(static_cast<unsigned char>(b), static_cast<unsigned char>(b));
    }
}

// What every match of `node` holds.
Held held_by_every_match(const Node& node) {
    Held held;
    switch (node.kind) {
        case Node::Kind::empty:
        case Node::Kind::assertion:
            break;
        case Node::Kind::literal:
            add_bytes(node.text, held);
            break;
        case Node::Kind::char_class: {
            // A class of one character, or of two ASCII ones (a letter in either case).
            if (node.char_class.kind != ClassExpr::Kind::ranges) break;
            const std::vector<CodePointRange>& ranges = node.char_class.ranges();
            if (ranges.size() == 1 && ranges.front().first == ranges.front().second) {
                char encoded[4];
                add_bytes(std::string_view(encoded, text::utf8::encode(encoded, ranges.front().first)), held);
                break;
            }
            std::size_t members = 0;
            for (const CodePointRange& range : ranges) members += range.second - range.first + 1;
            if (members == 2 && ranges.back().second < 0x80) {
                held.emplace(static_cast<unsigned char>(ranges.front().first),
                             static_cast<unsigned char>(ranges.back().second));
            }
            break;
        }
        case Node::Kind::repetition:
            if (node.min > 0) held = held_by_every_match(node.children.front());
            break;
        case Node::Kind::group:
            held = held_by_every_match(node.children.front());
            break;
        case Node::Kind::concat:
            for (const Node& child : node.children) held.merge(held_by_every_match(child));
            break;
        case Node::Kind::alternation:
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                Held branch = held_by_every_match(node.children[i]);
                if (i == 0) {
                    held = std::move(branch);
                    continue;
                }
                Held common;
                std::set_intersection(held.begin(), held.end(), branch.begin(), branch.end(),
                                      std::inserter(common, common.end()));
                held = std::move(common);
                if (held.empty()) break;
            }
            break;
    }
    return held;
}

// How common a byte is in ordinary text, from the most common: space, then lower-case letters by their frequency
// in English, then their capitals. Every other byte (digits, punctuation, the bytes of other scripts) counts as
// rarer still.
int commonness(unsigned char b) {
    static constexpr std::string_view COMMON_FIRST = " etaoinshrdlcumwfgypbvkjxqz";
    const std::size_t lower = COMMON_FIRST.find(static_cast<char>(b));
    if (lower != std::string_view::npos) return static_cast<int>(2 * COMMON_FIRST.size() - lower);
    const std::size_t upper = b >= 'A' && b <= 'Z' ? COMMON_FIRST.find(static_cast<char>(b + 0x20)) : lower;
    return upper == std::string_view::npos ? 0 : static_cast<int>(COMMON_FIRST.size() - upper);
}

}  // namespace

std::vector<RequiredByte> required_bytes(const Node& root) {
    std::vector<std::pair<int, RequiredByte>> ranked;
    for (const auto& [low, high] : held_by_every_match(root)) {
        RequiredByte required;
        required.bytes = {low, high};
        required.count = low == high ? 1 : 2;
        // Either of two bytes is as common as the more common one, and costs two searches.
        ranked.emplace_back(std::max(commonness(low), commonness(high)) * 2 + required.count, required);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RequiredByte> rarest;
    for (std::size_t i = 0; i < ranked.size() && i < MAX_REQUIRED_BYTES; ++i) rarest.push_back(ranked[i].second);
    return rarest;
}

bool RequiredByteSearch::remains(std::string_view text, std::size_t start) {
    for (std::size_t k = 0; k < required_.size(); ++k) {
        std::size_t nearest = text.size();
        for (std::size_t j = 0; j < required_[k].count; ++j) {
            std::size_t& next = next_[k][j];
            if (next == std::string_view::npos || next < start) {
                const void* found =
                    start < text.size() ? std::memchr(text.data() + start, required_[k].bytes[j], text.size() - start)
                                        : nullptr;
                next = found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            }
            nearest = std::min(nearest, next);
        }
        if (nearest == text.size()) return false;
    }
    return true;
}

}  // namespace vexhold::regex::detail
