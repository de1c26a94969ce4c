#pragma once
// The Unicode sets behind the dialect's classes, taken from ICU: named properties (by the dialect's naming rules),
// the Perl classes \w \d \s, and closure under simple case folding for case-insensitive classes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

enum class PropertyLookup { found, property_not_found, value_not_found };

// The class of \p{name}, \p{name=value} (also written name:value) or, with `not_equal`, \p{name!=value}; a single
// letter as in \pL is a name. `case_insensitive` closes the set under simple case folding, as (?i) does.
PropertyLookup property_class(std::string_view name, const std::optional<std::string_view>& value, bool not_equal,
                              bool case_insensitive, ClassExpr& out);

// The class closed under simple case folding, as (?i) makes it.
ClassExpr case_closure(ClassExpr e);
// The characters simple case folding relates `c` to, `c` included; nullopt when there are none.
std::optional<std::vector<CodePointRange>> case_variants(char32_t c);

// Word characters (text::WORD_CHARACTER_PROPERTIES), each part named as the engine's property.
ClassExpr word_class();
// The ASCII word characters (text::ASCII_WORD_RANGES).
std::vector<CodePointRange> ascii_word_ranges();
ClassExpr digit_class();  // Nd, written out so that the engine can skip ahead to the digits of a text
ClassExpr space_class();  // White_Space

// How a set of characters relates to the word characters (ASCII ones when `ascii`).
enum class WordRelation { inside, outside, mixed };
WordRelation word_relation(const std::vector<CodePointRange>& ranges, bool ascii);
bool is_word_character(char32_t c, bool ascii);

// True when simple case folding relates `c` to some other character, so that case-insensitive matching of `c`
// differs from exact matching.
bool has_case_variants(char32_t c);

// The first character of a capture group name must be Alphabetic (later ones are text::is_term_character).
bool is_alphabetic(char32_t c);

}  // namespace vexhold::regex::detail
