/*
 * Builds PCRE2 pattern text for the dialect's character classes and assertions. escaped,
 * listed_ranges and class_items flatten ranges and properties into the contents of a bracketed
 * class. word_class_text builds the word-character text once per kind. assertion_text writes the
 * dialect's word assertions as look-arounds over that text rather than with PCRE2's own \b.
 */
#include "pcre2_syntax.hpp"

#include <algorithm>
#include <cstdio>

#include "unicode_classes.hpp"

namespace vexhold::regex::detail {
namespace {

std::string property_item(const ClassExpr& e) { return (e.negated ? "\\P{" : "\\p{") + e.property + "}"; }

bool is_simple_item(const ClassExpr& e) { return e.kind == ClassExpr::Kind::ranges || e.kind == ClassExpr::Kind::property; }

}  // namespace

// Only ASCII letters and digits stay bare; every other code point becomes \x{hex}, so none can be
// read as syntax inside or outside brackets.
std::string escaped(char32_t c) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (plain) return std::string(1, static_cast<char>(c));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(c));
    return buffer;
}

std::string listed_ranges(const std::vector<CodePointRange>& ranges) {
    std::string out;
    for (auto [lo, hi] : ranges) {
        out += escaped(lo);
        // The pair (a,a) gives "a", (a,b) gives "ab" with no dash, and (a,c) gives "a-c".
        if (hi != lo) out += (hi == lo + 1 ? "" : "-") + escaped(hi);
    }
    return out;
}

bool is_item_list(const ClassExpr& e) {
    if (is_simple_item(e)) return true;
    // Only one level is accepted: a union containing another union or a complement cannot be
    // flattened into one bracket.
    return e.kind == ClassExpr::Kind::union_of && std::all_of(e.operands.begin(), e.operands.end(), is_simple_item);
}

std::string class_items(const ClassExpr& e) {
    if (e.kind == ClassExpr::Kind::ranges) return listed_ranges(e.ranges());
    if (e.kind == ClassExpr::Kind::property) return property_item(e);
    std::string out;
    for (const auto& operand : e.operands) out += class_items(operand);
    return out;
}

const WordClassText& word_class_text(bool ascii) {
    // Both statics are built on the first call regardless of `ascii`; the Unicode look sends any
    // ASCII character to the short ASCII list, and (?![\x00-\x7f]) keeps it from also reaching the
    // full class.
    static const WordClassText unicode = [] {
        std::string items = class_items(word_class());
        std::string look = "[" + listed_ranges(ascii_word_ranges()) + "]|(?![\\x00-\\x7f])[" + items + "]";
        return WordClassText{items, "[" + items + "]", "[^" + items + "]", std::move(look)};
    }();
    static const WordClassText ascii_only = [] {
        std::string items = listed_ranges(ascii_word_ranges());
        return WordClassText{items, "[" + items + "]", "[^" + items + "]", "[" + items + "]"};
    }();
    return ascii ? ascii_only : unicode;
}

std::string assertion_text(Assertion a, bool ascii) {
    const std::string& w = word_class_text(ascii).look;
    const std::string after_word = "(?<=" + w + ")", not_after_word = "(?<!" + w + ")";
    const std::string before_word = "(?=" + w + ")", not_before_word = "(?!" + w + ")";
    switch (a) {
        case Assertion::start_text: return "\\A";
        case Assertion::end_text: return "\\z";
        case Assertion::start_line: return "(?m:^)";
        case Assertion::end_line: return "(?m:$)";
        // A line starts after \n, or after a \r that no \n follows, so there is no line start
        // between the two characters of \r\n.
        case Assertion::start_line_crlf: return "(?:\\A|(?<=\\n)|(?<=\\r)(?!\\n))";
        case Assertion::end_line_crlf: return "(?:\\z|(?=\\r)|(?<!\\r)(?=\\n))";
        // At the text's edges the look-behind or look-ahead fails, which counts that side as a
        // non-word character.
        case Assertion::word_boundary: return "(?:" + after_word + not_before_word + "|" + not_after_word + before_word + ")";
        case Assertion::not_word_boundary: return "(?:" + after_word + before_word + "|" + not_after_word + not_before_word + ")";
        case Assertion::word_start: return not_after_word + before_word;
        case Assertion::word_end: return after_word + not_before_word;
        case Assertion::word_start_half: return not_after_word;
        case Assertion::word_end_half: return not_before_word;
    }
    return {};
}

}  // namespace vexhold::regex::detail
