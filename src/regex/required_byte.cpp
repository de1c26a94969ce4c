#include "required_byte.hpp"

#include <bitset>
#include <string_view>

#include "text/utf8.hpp"

namespace vexhold::regex::detail {
namespace {

using ByteSet = std::bitset<256>;

void add_bytes(std::string_view bytes, ByteSet& out) {
    for (char b : bytes) out.set(static_cast<unsigned char>(b));
}

// The bytes that every match of `node` holds.
ByteSet held_by_every_match(const Node& node) {
    ByteSet held;
    switch (node.kind) {
        case Node::Kind::empty:
        case Node::Kind::assertion:
            break;
        case Node::Kind::literal:
            add_bytes(node.text, held);
            break;
        case Node::Kind::char_class: {
            // A class of one character (a case-insensitive literal is a class of its variants, and holds none).
            if (node.char_class.kind != ClassExpr::Kind::ranges || node.char_class.ranges().size() != 1) break;
            const CodePointRange only = node.char_class.ranges().front();
            if (only.first != only.second) break;
            char encoded[4];
            add_bytes(std::string_view(encoded, text::utf8::encode(encoded, only.first)), held);
            break;
        }
        case Node::Kind::repetition:
            if (node.min > 0) held = held_by_every_match(node.children.front());
            break;
        case Node::Kind::group:
            held = held_by_every_match(node.children.front());
            break;
        case Node::Kind::concat:
            for (const Node& child : node.children) held |= held_by_every_match(child);
            break;
        case Node::Kind::alternation:
            held.set();
            for (const Node& child : node.children) held &= held_by_every_match(child);
            if (node.children.empty()) held.reset();
            break;
    }
    return held;
}

// How common a byte is in ordinary text, from the most common: space, then lower-case letters by their frequency
// in English. Every other byte (capitals, digits, punctuation, the bytes of other scripts) counts as rarer still.
int commonness(unsigned char b) {
    static constexpr std::string_view COMMON_FIRST = " etaoinshrdlcumwfgypbvkjxqz";
    const std::size_t at = COMMON_FIRST.find(static_cast<char>(b));
    return at == std::string_view::npos ? -1 : static_cast<int>(COMMON_FIRST.size() - at);
}

}  // namespace

std::optional<unsigned char> required_byte(const Node& root) {
    const ByteSet held = held_by_every_match(root);
    std::optional<unsigned char> rarest;
    for (unsigned b = 0; b < 256; ++b) {
        if (held.test(b) && (!rarest || commonness(static_cast<unsigned char>(b)) < commonness(*rarest))) {
            rarest = static_cast<unsigned char>(b);
        }
    }
    return rarest;
}

}  // namespace vexhold::regex::detail
