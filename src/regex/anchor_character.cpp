#include "anchor_character.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace vexhold::regex::detail {
namespace {

// Adds every character `node` can consume to `out`; false when that is not a plain list of characters.
bool collect_characters(const Node& node, std::vector<CodePointRange>& out) {
    switch (node.kind) {
        case Node::Kind::empty:
        case Node::Kind::assertion:
            return true;
        case Node::Kind::literal: {
            for (std::size_t i = 0; i < node.text.size();) {
                char32_t c = text::utf8::decode_valid(node.text, i);
                out.emplace_back(c, c);
            }
            return true;
        }
        case Node::Kind::char_class:
            if (node.char_class.kind != ClassExpr::Kind::ranges) return false;
            out.insert(out.end(), node.char_class.ranges().begin(), node.char_class.ranges().end());
            return true;
        default:
            return std::all_of(node.children.begin(), node.children.end(),
                               [&](const Node& child) { return collect_characters(child, out); });
    }
}

}  // namespace

std::optional<AnchorCharacter> find_anchor(const Node& root) {
    if (root.kind != Node::Kind::concat) return std::nullopt;
    std::vector<CodePointRange> before;
    for (std::size_t k = 0; k < root.children.size(); ++k) {
        const Node& child = root.children[k];
        if (child.kind == Node::Kind::literal && !child.text.empty() &&
            static_cast<unsigned char>(child.text[0]) < 0x80) {
            std::vector<CodePointRange> set = normalised(std::move(before));
            if (contains(set, static_cast<unsigned char>(child.text[0]))) return std::nullopt;
            return AnchorCharacter{child.text[0], std::move(set), k};
        }
        if (!collect_characters(child, before)) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vexhold::regex::detail
