#pragma once
// PCRE2's syntax for classes and assertions, shared by the writer of dialect patterns (pcre2_writer.hpp) and the
// translation of the module's fixed patterns (fixed_pattern_rewrite.hpp). PCRE2's own \w and \b differ from the
// dialect's, so word assertions are written out over the dialect's word characters.
#include <string>
#include <vector>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

// `c` as a pattern character: an ASCII letter or digit as it is, anything else as \x{...}.
std::string escaped(char32_t c);

// The contents of a bracketed class for ranges, without the brackets.
std::string listed_ranges(const std::vector<CodePointRange>& ranges);

// Whether an expression is a list of items that fits inside one bracketed class; its items, without the brackets.
bool is_item_list(const ClassExpr& e);
std::string class_items(const ClassExpr& e);

// The word characters (ASCII ones when `ascii`) in PCRE2's syntax, built once.
struct WordClassText {
    std::string items;  // for use inside a bracketed class
    std::string positive, negative;
    // One word character as the body of a look-around: the Unicode class names properties and lists the characters
    // PCRE2's older tables lack, and every character it tests costs all of those checks, so an ASCII character
    // (most of them in most texts) is answered by the ASCII members alone and only others go on to the whole class.
    std::string look;
};
const WordClassText& word_class_text(bool ascii);

// An assertion of the dialect in PCRE2's syntax (compiled with DOLLAR_ENDONLY and ALT_CIRCUMFLEX, newline LF).
std::string assertion_text(Assertion a, bool ascii);

}  // namespace vexhold::regex::detail
