/*
 * Finds a search anchor in a parsed pattern by walking its top concatenation from left to right.
 * Each non-literal child must reduce, through collect_characters, to a plain list of characters,
 * which joins the set that may come before the anchor. The first ASCII character of a literal
 * becomes the anchor, provided it is absent from that normalised set.
 */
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
            // Any other node qualifies only if all its children do; entries appended before a
            // failing child are dropped, since find_anchor then returns nullopt.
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
        if (child.kind != Node::Kind::literal) {
            if (!collect_characters(child, before)) return std::nullopt;
            continue;
        }
        // The literal's first ASCII character is the anchor; the characters before it come before it.
        for (std::size_t i = 0; i < child.text.size();) {
            const std::size_t at = i;
            const char32_t c = text::utf8::decode_valid(child.text, i);
            // A non-ASCII character cannot anchor, so it joins the preceding set; a literal with
            // no ASCII character passes the search to the next child.
            if (c >= 0x80) {
                before.emplace_back(c, c);
                continue;
            }
            std::vector<CodePointRange> set = normalised(std::move(before));
            // The anchor must differ from every character before it, so this case yields no
            // anchor.
            if (contains(set, c)) return std::nullopt;
            return AnchorCharacter{static_cast<char>(c), std::move(set), k, at};
        }
    }
    return std::nullopt;
}

}  // namespace vexhold::regex::detail
