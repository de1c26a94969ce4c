#include <algorithm>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {
namespace {

// Sorts and merges overlapping or adjacent ranges.
std::vector<CodePointRange> normalised(std::vector<CodePointRange> ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<CodePointRange> out;
    for (const auto& r : ranges) {
        if (!out.empty() && r.first <= out.back().second + 1) {
            out.back().second = std::max(out.back().second, r.second);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace

ClassExpr ClassExpr::of_ranges(std::vector<CodePointRange> ranges) {
    ClassExpr e;
    e.kind = Kind::ranges;
    e.ranges = normalised(std::move(ranges));
    return e;
}

ClassExpr ClassExpr::of_property(std::string name, bool negated) {
    ClassExpr e;
    e.kind = Kind::property;
    e.property = std::move(name);
    e.negated = negated;
    return e;
}

ClassExpr ClassExpr::combine(Kind kind, ClassExpr a, ClassExpr b) {
    if (kind == Kind::union_of) {
        // Unions stay flat, with all their plain ranges merged into one leading operand.
        std::vector<ClassExpr> parts;
        std::vector<CodePointRange> ranges;
        for (ClassExpr* side : {&a, &b}) {
            std::vector<ClassExpr> pieces;
            if (side->kind == Kind::union_of) pieces = std::move(side->operands);
            else pieces.push_back(std::move(*side));
            for (auto& piece : pieces) {
                if (piece.kind == Kind::ranges) ranges.insert(ranges.end(), piece.ranges.begin(), piece.ranges.end());
                else parts.push_back(std::move(piece));
            }
        }
        if (parts.empty()) return of_ranges(std::move(ranges));
        ClassExpr e;
        e.kind = Kind::union_of;
        if (!ranges.empty()) e.operands.push_back(of_ranges(std::move(ranges)));
        for (auto& part : parts) e.operands.push_back(std::move(part));
        if (e.operands.size() == 1) return std::move(e.operands.front());
        return e;
    }
    ClassExpr e;
    e.kind = kind;
    e.operands.push_back(std::move(a));
    e.operands.push_back(std::move(b));
    return e;
}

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

}  // namespace vexhold::regex::detail
