#pragma once
// A dialect pattern after parsing, with every flag already applied: each node says exactly what it matches, so
// writing it out for PCRE2 needs no knowledge of the dialect's flags or escapes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexhold::regex::detail {

using CodePointRange = std::pair<char32_t, char32_t>;  // inclusive
// Sorted, disjoint, not adjacent, and free of surrogates (which no UTF-8 text holds). Shared, because the sets
// behind \w or a property are large and a pattern may name them many times.
using CodePointSet = std::shared_ptr<const std::vector<CodePointRange>>;

// A set of characters as an expression: the exact members, and a form PCRE2 can test in one step (its own
// property names keep large sets compact).
struct ClassExpr {
    enum class Kind {
        ranges,                // exactly the listed code points
        property,              // an engine property, `property` as written inside \p{...}; `members` are its members
        union_of,              // any operand
        intersection,          // both operands
        difference,            // the first operand and not the second
        symmetric_difference,  // exactly one operand
        complement,            // not the operand
    };
    Kind kind = Kind::ranges;
    CodePointSet members;  // ranges and property (a property's members before `negated` applies)
    std::string property;
    bool negated = false;  // a property's \P form
    std::vector<ClassExpr> operands;

    static ClassExpr of_ranges(std::vector<CodePointRange> ranges);
    static ClassExpr of_set(CodePointSet set);
    static ClassExpr of_property(std::string name, CodePointSet members, bool negated = false);
    static ClassExpr combine(Kind kind, ClassExpr a, ClassExpr b);
    static ClassExpr union_of_all(std::vector<ClassExpr> operands);
    static ClassExpr complement_of(ClassExpr operand);

    const std::vector<CodePointRange>& ranges() const { return *members; }
};

// The exact members of a class expression.
CodePointSet code_points(const ClassExpr& e);

// Set operations on sorted, disjoint ranges; the complement leaves out the surrogates.
std::vector<CodePointRange> normalised(std::vector<CodePointRange> ranges);
std::vector<CodePointRange> union_of(const std::vector<CodePointRange>& a, const std::vector<CodePointRange>& b);
std::vector<CodePointRange> intersection_of(const std::vector<CodePointRange>& a, const std::vector<CodePointRange>& b);
std::vector<CodePointRange> complement_of(const std::vector<CodePointRange>& a);
bool contains(const std::vector<CodePointRange>& set, char32_t c) noexcept;

enum class Assertion {
    start_text,
    end_text,
    start_line,       // after LF or at the start
    end_line,         // before LF or at the end
    start_line_crlf,  // after LF, after CR not followed by LF, or at the start
    end_line_crlf,    // before CR, before LF not preceded by CR, or at the end
    word_boundary,
    not_word_boundary,
    word_start,
    word_end,
    word_start_half,
    word_end_half,
};

struct Node {
    enum class Kind { empty, literal, char_class, assertion, repetition, group, concat, alternation };
    Kind kind = Kind::empty;

    // literal: UTF-8 text matched exactly. Case-insensitive characters are classes of their case variants.
    std::string text;
    ClassExpr char_class;
    Assertion assertion = Assertion::start_text;
    bool ascii_word = false;  // word assertions: ASCII word characters (the dialect's (?-u))

    // repetition; one of an operand that matches only the empty string is at most e{1,1}, which is written e
    std::uint32_t min = 0;
    std::optional<std::uint32_t> max;  // none: unbounded
    bool greedy = true;

    bool capturing = false;          // group
    std::uint32_t capture_index = 0;  // a capturing group's number, counting opening parentheses from 1
    std::vector<Node> children;  // repetition and group: one; concat, alternation: any number
};

// A parsed pattern (one the dialect's engine accepts, its compiled size within the limit included).
struct ParsedPattern {
    Node root;
    std::uint32_t capture_count = 0;
};

// A pattern as PCRE2 reads it.
struct Pcre2Pattern {
    std::string text;
    // How much of `text` is the assertions that begin every match (each looks at one character beside the start),
    // followed by the rest of the pattern in sequence.
    std::size_t lead = 0;
    // Every match holds this ASCII character, and all it matches before the character's first occurrence lies in
    // `before`, which does not hold the character: a search can jump from one occurrence to the next.
    std::optional<char> anchor;
    std::vector<CodePointRange> before;
    // The pattern from the anchor character on: every match is a run of `before` characters followed by a match of
    // this part, which does not depend on where the run began.
    std::string from_anchor;
};

}  // namespace vexhold::regex::detail
