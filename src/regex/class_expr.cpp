/*
 * Keeps sets of code points as sorted, disjoint, non-adjacent ranges without surrogates, and
 * provides union, intersection, complement and membership over them. It also builds ClassExpr
 * trees, whose constructors flatten unions and cancel double complements as they go. code_points
 * evaluates such a tree bottom-up into one shared, normalised set.
 */
#include <algorithm>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {
namespace {

constexpr char32_t SURROGATE_FIRST = 0xD800, SURROGATE_LAST = 0xDFFF, LAST_CODE_POINT = 0x10FFFF;

// The set is shared and immutable, so tree nodes and code_points can hand out the same ranges.
CodePointSet shared(std::vector<CodePointRange> ranges) {
    return std::make_shared<const std::vector<CodePointRange>>(std::move(ranges));
}

// The complement is normalised, which intersection_of needs of both inputs.
std::vector<CodePointRange> difference_of(const std::vector<CodePointRange>& a, const std::vector<CodePointRange>& b) {
    return intersection_of(a, complement_of(b));
}

}  // namespace

// Sorts the ranges, clips them above the last code point, splits them around the surrogates and
// merges any that overlap or touch; a range with lo > hi is dropped. Example:
// (0x41,0x5A),(0x5B,0x60) become (0x41,0x60), and (0xD000,0xE000) becomes
// (0xD000,0xD7FF),(0xE000,0xE000).
std::vector<CodePointRange> normalised(std::vector<CodePointRange> ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<CodePointRange> out;
    out.reserve(ranges.size());
    auto append = [&](char32_t lo, char32_t hi) {
        if (lo > hi) return;
        // No kept range ends past 0x10FFFF, so second + 1 cannot overflow.
        if (!out.empty() && lo <= out.back().second + 1) out.back().second = std::max(out.back().second, hi);
        else out.emplace_back(lo, hi);
    };
    for (auto [lo, hi] : ranges) {
        if (lo > LAST_CODE_POINT) continue;
        hi = std::min(hi, LAST_CODE_POINT);
        if (lo < SURROGATE_FIRST) append(lo, std::min<char32_t>(hi, SURROGATE_FIRST - 1));
        if (hi > SURROGATE_LAST) append(std::max<char32_t>(lo, SURROGATE_LAST + 1), hi);
    }
    return out;
}

std::vector<CodePointRange> union_of(const std::vector<CodePointRange>& a, const std::vector<CodePointRange>& b) {
    std::vector<CodePointRange> all;
    all.reserve(a.size() + b.size());
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
    return normalised(std::move(all));
}

// Both inputs must be normalised. The walk advances whichever range ends first, since that range
// cannot overlap anything later in the other set.
std::vector<CodePointRange> intersection_of(const std::vector<CodePointRange>& a, const std::vector<CodePointRange>& b) {
    std::vector<CodePointRange> out;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t lo = std::max(a[i].first, b[j].first), hi = std::min(a[i].second, b[j].second);
        if (lo <= hi) out.emplace_back(lo, hi);
        if (a[i].second < b[j].second) ++i;
        else ++j;
    }
    return out;
}

// The input must be sorted and disjoint. An empty input gives the whole code space, and normalised
// removes any surrogates that the gaps span.
std::vector<CodePointRange> complement_of(const std::vector<CodePointRange>& a) {
    std::vector<CodePointRange> gaps;
    char32_t next = 0;
    for (auto [lo, hi] : a) {
        if (lo > next) gaps.emplace_back(next, lo - 1);
        next = hi + 1;
    }
    if (next <= LAST_CODE_POINT) gaps.emplace_back(next, LAST_CODE_POINT);
    return normalised(std::move(gaps));
}

bool contains(const std::vector<CodePointRange>& set, char32_t c) noexcept {
    // upper_bound finds the first range starting after c; only the range before it can hold c.
    auto after = std::upper_bound(set.begin(), set.end(), c, [](char32_t value, const CodePointRange& r) { return value < r.first; });
    return after != set.begin() && c <= std::prev(after)->second;
}

// of_ranges normalises its input, while of_set keeps its shared set as given.
ClassExpr ClassExpr::of_ranges(std::vector<CodePointRange> ranges) { return of_set(shared(normalised(std::move(ranges)))); }

ClassExpr ClassExpr::of_set(CodePointSet set) {
    ClassExpr e;
    e.kind = Kind::ranges;
    e.members = std::move(set);
    return e;
}

ClassExpr ClassExpr::of_property(std::string name, CodePointSet members, bool negated) {
    ClassExpr e;
    e.kind = Kind::property;
    e.property = std::move(name);
    e.members = std::move(members);
    e.negated = negated;
    return e;
}

ClassExpr ClassExpr::union_of_all(std::vector<ClassExpr> operands) {
    // Unions stay flat, with all their plain ranges merged into one leading operand.
    std::vector<ClassExpr> parts;
    std::vector<CodePointRange> ranges;
    std::size_t plain = 0;
    CodePointSet only_plain;
    // Non-range operands are kept whole; range operands only add their ranges and are counted.
    auto take = [&](ClassExpr& piece) {
        if (piece.kind != Kind::ranges) {
            parts.push_back(std::move(piece));
            return;
        }
        ++plain;
        only_plain = piece.members;
        ranges.insert(ranges.end(), piece.ranges().begin(), piece.ranges().end());
    };
    for (ClassExpr& operand : operands) {
        if (operand.kind != Kind::union_of) {
            take(operand);
            continue;
        }
        // Unions are opened one level; a union built here is already flat.
        for (ClassExpr& piece : operand.operands) take(piece);
    }
    // A lone plain operand keeps its shared set.
    ClassExpr merged = plain == 1 ? of_set(only_plain) : of_ranges(std::move(ranges));
    if (parts.empty()) return merged;
    ClassExpr e;
    e.kind = Kind::union_of;
    // An empty merged set is left out, and a single remaining operand is returned unwrapped.
    if (!merged.ranges().empty()) e.operands.push_back(std::move(merged));
    for (auto& part : parts) e.operands.push_back(std::move(part));
    if (e.operands.size() == 1) return std::move(e.operands.front());
    return e;
}

ClassExpr ClassExpr::combine(Kind kind, ClassExpr a, ClassExpr b) {
    if (kind == Kind::union_of) {
        std::vector<ClassExpr> operands;
        operands.push_back(std::move(a));
        operands.push_back(std::move(b));
        return union_of_all(std::move(operands));
    }
    ClassExpr e;
    e.kind = kind;
    e.operands.push_back(std::move(a));
    e.operands.push_back(std::move(b));
    return e;
}

// Complementing a property flips its flag and complementing a complement returns the inner
// operand, so neither adds a node.
ClassExpr ClassExpr::complement_of(ClassExpr operand) {
    if (operand.kind == Kind::property) {
        operand.negated = !operand.negated;
        return operand;
    }
    if (operand.kind == Kind::complement) return std::move(operand.operands.front());
    ClassExpr e;
    e.kind = Kind::complement;
    e.operands.push_back(std::move(operand));
    return e;
}

// Evaluates bottom-up, so each set operation receives normalised operands. Example: [a-z] minus
// [m] is [a-z] intersected with the complement of [m], giving (a,l),(n,z).
CodePointSet code_points(const ClassExpr& e) {
    using Kind = ClassExpr::Kind;
    switch (e.kind) {
        case Kind::ranges:
            return e.members;
        case Kind::property:
            return e.negated ? shared(complement_of(*e.members)) : e.members;
        case Kind::union_of: {
            std::vector<CodePointRange> all;
            for (const auto& operand : e.operands) {
                CodePointSet part = code_points(operand);
                all.insert(all.end(), part->begin(), part->end());
            }
            return shared(normalised(std::move(all)));
        }
        case Kind::intersection:
            return shared(intersection_of(*code_points(e.operands[0]), *code_points(e.operands[1])));
        case Kind::difference:
            return shared(difference_of(*code_points(e.operands[0]), *code_points(e.operands[1])));
        case Kind::symmetric_difference: {
            CodePointSet a = code_points(e.operands[0]), b = code_points(e.operands[1]);
            // The symmetric difference is the union of both one-way differences.
            return shared(union_of(difference_of(*a, *b), difference_of(*b, *a)));
        }
        case Kind::complement:
            return shared(complement_of(*code_points(e.operands.front())));
    }
    // Reached only for a kind that the switch does not handle.
    return shared({});
}

}  // namespace vexhold::regex::detail
