#include "pcre2_writer.hpp"

#include <algorithm>
#include <optional>

#include "anchor_character.hpp"
#include "pcre2_syntax.hpp"
#include "text/utf8.hpp"
#include "unicode_classes.hpp"

namespace vexhold::regex::detail {
namespace {

// PCRE2's largest repetition count.
constexpr std::uint32_t MAX_ENGINE_COUNT = 65535;

constexpr std::string_view ANY_CHAR = "[\\x{0}-\\x{10ffff}]";

// A written piece of pattern; `atom` tells that a quantifier may follow it directly.
struct Piece {
    std::string text;
    bool atom = false;
};

Piece group_of(std::string text) { return {"(?:" + text + ")", true}; }

// Every class becomes something that matches exactly one character of the set: a bracketed class where the engine
// can say it, else look-ahead tests in front of one consuming class.
Piece write_class(const ClassExpr& e) {
    using Kind = ClassExpr::Kind;
    switch (e.kind) {
        case Kind::ranges: {
            const std::vector<CodePointRange>& ranges = e.ranges();
            if (ranges.empty()) return {"(?!)", false};
            if (ranges.size() == 1 && ranges.front().first == ranges.front().second) {
                return {escaped(ranges.front().first), true};
            }
            return {"[" + listed_ranges(ranges) + "]", true};
        }
        case Kind::property:
            return {class_items(e), true};
        case Kind::union_of: {
            if (is_item_list(e)) return {"[" + class_items(e) + "]", true};
            std::string text;
            for (const auto& operand : e.operands) text += (text.empty() ? "" : "|") + write_class(operand).text;
            return group_of(text);
        }
        case Kind::complement: {
            const ClassExpr& inner = e.operands.front();
            if (inner.kind == Kind::ranges && inner.ranges().empty()) return {std::string(ANY_CHAR), true};
            if (is_item_list(inner)) return {"[^" + class_items(inner) + "]", true};
            return group_of("(?!" + write_class(inner).text + ")" + std::string(ANY_CHAR));
        }
        case Kind::intersection:
            return group_of("(?=" + write_class(e.operands[0]).text + ")" + write_class(e.operands[1]).text);
        case Kind::difference:
            return group_of("(?!" + write_class(e.operands[1]).text + ")" + write_class(e.operands[0]).text);
        case Kind::symmetric_difference: {
            std::string a = write_class(e.operands[0]).text, b = write_class(e.operands[1]).text;
            return group_of("(?!" + b + ")" + a + "|(?!" + a + ")" + b);
        }
    }
    return {};
}

// The lowercase ASCII letter whose case variants (for k and s, also U+212A and U+017F) are exactly the class's
// members: the engine's own (?i) matches those sets, and keeps its fast literal search for them.
std::optional<char> ascii_letter_variants(const ClassExpr& e) {
    if (e.kind != ClassExpr::Kind::ranges || e.ranges().empty()) return std::nullopt;
    char32_t first = e.ranges().front().first;
    if (first < 'A' || first > 'Z') return std::nullopt;
    char letter = static_cast<char>(first - 'A' + 'a');
    std::optional<std::vector<CodePointRange>> variants = case_variants(static_cast<char32_t>(letter));
    if (!variants || *variants != e.ranges()) return std::nullopt;
    return letter;
}

// Whether a concatenation item can join a run written under (?i): a letter's case variants, or a literal
// character that has none.
bool joins_caseless_run(const Node& node) {
    if (node.kind == Node::Kind::char_class) return ascii_letter_variants(node.char_class).has_value();
    if (node.kind != Node::Kind::literal) return false;
    for (std::size_t i = 0; i < node.text.size();) {
        if (case_variants(text::utf8::decode_valid(node.text, i))) return false;
    }
    return true;
}

std::string count_text(std::uint32_t min, std::optional<std::uint32_t> max) {
    if (max && *max == min) return "{" + std::to_string(min) + "}";
    if (!max) return min == 0 ? "*" : min == 1 ? "+" : "{" + std::to_string(min) + ",}";
    if (min == 0 && *max == 1) return "?";
    return "{" + std::to_string(min) + "," + std::to_string(*max) + "}";
}

// Whether a node can match the empty string.
bool nullable(const Node& node) {
    switch (node.kind) {
        case Node::Kind::empty:
        case Node::Kind::assertion:
            return true;
        case Node::Kind::literal:
            return node.text.empty();
        case Node::Kind::char_class:
            return false;
        case Node::Kind::repetition:
            return node.min == 0 || nullable(node.children.front());
        case Node::Kind::group:
            return nullable(node.children.front());
        case Node::Kind::concat:
            return std::all_of(node.children.begin(), node.children.end(), nullable);
        case Node::Kind::alternation:
            return std::any_of(node.children.begin(), node.children.end(), nullable);
    }
    return false;
}

// Whether every character of a class is a word character (true), none is (false), or it depends (nullopt).
std::optional<bool> class_in_word(const ClassExpr& e, bool ascii) {
    switch (e.kind) {
        case ClassExpr::Kind::ranges:
        case ClassExpr::Kind::property:
            switch (word_relation(*code_points(e), ascii)) {
                case WordRelation::inside: return true;
                case WordRelation::outside: return false;
                case WordRelation::mixed: return std::nullopt;
            }
            return std::nullopt;
        case ClassExpr::Kind::union_of: {
            std::optional<bool> all = class_in_word(e.operands.front(), ascii);
            for (const auto& operand : e.operands) {
                if (class_in_word(operand, ascii) != all) return std::nullopt;
            }
            return all;
        }
        default:
            return std::nullopt;
    }
}

// What is known of the first (or last) character a node consumes, when it consumes any.
enum class Edge { none, word, non_word, mixed };  // none: the node never consumes a character

Edge combine(Edge a, Edge b) {
    if (a == Edge::none) return b;
    if (b == Edge::none) return a;
    return a == b ? a : Edge::mixed;
}

Edge edge_of(std::optional<bool> in_word) { return !in_word ? Edge::mixed : *in_word ? Edge::word : Edge::non_word; }

Edge edge(const Node& node, bool first, bool ascii) {
    switch (node.kind) {
        case Node::Kind::empty:
        case Node::Kind::assertion:
            return Edge::none;
        case Node::Kind::literal: {
            if (node.text.empty()) return Edge::none;
            std::size_t at = first ? 0 : node.text.size();
            char32_t c = first ? text::utf8::decode_valid(node.text, at) : text::utf8::decode_valid_backward(node.text, at);
            // Case variants of a character are word characters exactly when it is one.
            return is_word_character(c, ascii) ? Edge::word : Edge::non_word;
        }
        case Node::Kind::char_class:
            return edge_of(class_in_word(node.char_class, ascii));
        case Node::Kind::group:
            return edge(node.children.front(), first, ascii);
        case Node::Kind::repetition:
            return node.max == 0u ? Edge::none : edge(node.children.front(), first, ascii);
        case Node::Kind::concat: {
            // The first consuming child is one of the children up to the first that cannot match empty.
            Edge known = Edge::none;
            auto visit = [&](const Node& child) {
                known = combine(known, edge(child, first, ascii));
                return !nullable(child);
            };
            if (first) {
                for (const auto& child : node.children) if (visit(child)) break;
            } else {
                for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) if (visit(*it)) break;
            }
            return known;
        }
        case Node::Kind::alternation: {
            Edge known = Edge::none;
            for (const auto& branch : node.children) known = combine(known, edge(branch, first, ascii));
            return known;
        }
    }
    return Edge::mixed;
}

// A word boundary next to a character known to be (or not to be) a word character needs to look at one side only;
// the engine can then skip ahead to where a match may start instead of testing both sides everywhere.
std::optional<std::string> reduced_boundary(Assertion a, bool ascii, std::optional<bool> next_word,
                                            std::optional<bool> previous_word) {
    if (a != Assertion::word_boundary && a != Assertion::not_word_boundary) return std::nullopt;
    const std::string& w = word_class_text(ascii).look;
    bool boundary = a == Assertion::word_boundary;
    // At a boundary, the side opposite to a word character is not one, and the reverse.
    if (next_word) return (*next_word == boundary ? "(?<!" : "(?<=") + w + ")";
    if (previous_word) return (*previous_word == boundary ? "(?!" : "(?=") + w + ")";
    return std::nullopt;
}

// A pattern PCRE2 would read differently from the dialect, or cannot hold; its searches go to the linear matcher.
struct Inexact {};

// What is known of the sides of each child of a concatenation: whether the character just before (or after) it
// is a word character, as far as its siblings decide it. Worked out in one pass each way, since a run of
// assertions (which consume nothing) would otherwise be rescanned from each of its members.
struct Neighbours {
    std::vector<std::optional<bool>> before, after;
};

Neighbours neighbours(const Node& concat, bool ascii) {
    const auto& children = concat.children;
    const std::size_t n = children.size();
    Neighbours out{std::vector<std::optional<bool>>(n), std::vector<std::optional<bool>>(n)};
    auto decided = [](Edge e) -> std::optional<bool> {
        if (e == Edge::word) return true;
        if (e == Edge::non_word) return false;
        return std::nullopt;
    };
    // Going outwards from a child, the first sibling that cannot match empty settles the side, together with the
    // nullable siblings passed on the way; a side never settled is decided outside the concatenation. The side
    // after each child comes from the first characters of the later siblings, read from the end; the side before
    // it from the last characters of the earlier ones, read from the start.
    auto pass = [&](std::vector<std::optional<bool>>& side, bool first) {
        Edge known = Edge::none;
        bool settled = false;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t j = first ? n - 1 - k : k;
            side[j] = settled ? decided(known) : std::nullopt;
            Edge own = edge(children[j], first, ascii);
            if (!nullable(children[j])) {
                known = own;
                settled = true;
            } else {
                known = combine(own, known);
            }
        }
    };
    pass(out.after, true);
    pass(out.before, false);
    return out;
}

class Writer {
public:
    // The whole pattern, and in `lead` the length of the assertions that begin every match.
    std::string write_pattern(const Node& root, std::size_t& lead) {
        lead = 0;
        return root.kind == Node::Kind::concat ? concatenation(root, &lead).text : write(root).text;
    }

    Piece write(const Node& node) {
        switch (node.kind) {
            case Node::Kind::empty:
                return {"", false};
            case Node::Kind::literal:
                return {literal_text(node.text), is_one_character(node.text)};
            case Node::Kind::char_class:
                if (std::optional<char> letter = ascii_letter_variants(node.char_class)) {
                    return {std::string("(?i:") + *letter + ")", true};
                }
                return write_class(node.char_class);
            case Node::Kind::assertion:
                return {assertion_text(node.assertion, node.ascii_word), false};
            case Node::Kind::repetition:
                return repetition(node);
            case Node::Kind::group: {
                std::string inner = write(node.children.front()).text;
                return {(node.capturing ? "(" : "(?:") + inner + ")", true};
            }
            case Node::Kind::concat:
                return concatenation(node);
            case Node::Kind::alternation: {
                std::string text;
                for (std::size_t i = 0; i < node.children.size(); ++i) {
                    if (i > 0) text += "|";
                    text += write(node.children[i]).text;
                }
                return {text, false};
            }
        }
        return {};
    }

private:
    // With `lead`, also the length of the text written for the assertions that begin the concatenation.
    Piece concatenation(const Node& node, std::size_t* lead = nullptr) {
        std::string text;
        std::optional<Neighbours> sides[2];  // per word-character kind: Unicode, ASCII
        bool leading = lead != nullptr;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            // Runs of literals, and runs of letters matched in either case, are written as one piece.
            const Node& child = node.children[i];
            leading = leading && child.kind == Node::Kind::assertion;
            if (child.kind == Node::Kind::char_class && joins_caseless_run(child)) {
                std::string run;
                for (; i < node.children.size() && joins_caseless_run(node.children[i]); ++i) {
                    const Node& item = node.children[i];
                    if (item.kind == Node::Kind::literal) run += literal_text(item.text);
                    else run += *ascii_letter_variants(item.char_class);
                }
                --i;
                text += "(?i:" + run + ")";
            } else if (child.kind == Node::Kind::literal) {
                std::string run = child.text;
                while (i + 1 < node.children.size() && node.children[i + 1].kind == Node::Kind::literal) {
                    run += node.children[++i].text;
                }
                text += literal_text(run);
            } else if (child.kind == Node::Kind::assertion) {
                std::optional<Neighbours>& known = sides[child.ascii_word ? 1 : 0];
                if (!known) known = neighbours(node, child.ascii_word);
                std::optional<std::string> reduced =
                    reduced_boundary(child.assertion, child.ascii_word, known->after[i], known->before[i]);
                text += reduced ? *reduced : write(child).text;
                if (leading) *lead = text.size();
            } else {
                text += write(child).text;
            }
        }
        return {text, false};
    }

    static bool is_one_character(std::string_view text) {
        return !text.empty() && text::utf8::sequence_length(text[0]) == text.size();
    }

    static std::string literal_text(const std::string& t) {
        std::string out;
        for (std::size_t i = 0; i < t.size();) {
            auto b = static_cast<unsigned char>(t[i]);
            std::size_t n = text::utf8::sequence_length(b);
            if (n == 1) out += escaped(b);
            else out += t.substr(i, n);  // raw UTF-8 is a literal in the engine's UTF mode
            i += n;
        }
        return out;
    }

    Piece repetition(const Node& node) {
        // A loop over an operand that can match the empty string ends, in the dialect, where a backtracking
        // engine would go on or give back; and PCRE2 cannot count past its largest repetition count.
        const bool unbounded = !node.max;
        if ((unbounded && nullable(node.children.front())) || node.min > MAX_ENGINE_COUNT ||
            (node.max && *node.max > MAX_ENGINE_COUNT)) {
            throw Inexact{};
        }
        Piece inner = write(node.children.front());
        std::string operand = inner.atom ? inner.text : "(?:" + inner.text + ")";
        return {operand + count_text(node.min, node.max) + (node.greedy ? "" : "?"), false};
    }
};

}  // namespace

std::optional<Pcre2Pattern> write_pcre2(const ParsedPattern& parsed) {
    try {
        Pcre2Pattern pattern;
        pattern.text = Writer().write_pattern(parsed.root, pattern.lead);
        if (std::optional<AnchorCharacter> anchor = find_anchor(parsed.root)) {
            pattern.anchor = anchor->character;
            pattern.before = std::move(anchor->before);
            Node rest;
            rest.kind = Node::Kind::concat;
            rest.children.assign(parsed.root.children.begin() + static_cast<std::ptrdiff_t>(anchor->from_child),
                                 parsed.root.children.end());
            rest.children.front().text.erase(0, anchor->from_byte);
            pattern.from_anchor = Writer().write(rest).text;
        }
        return pattern;
    } catch (const Inexact&) {
        return std::nullopt;
    }
}

}  // namespace vexhold::regex::detail
