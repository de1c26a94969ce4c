#include "compiled_size.hpp"

#include <algorithm>
#include <string_view>

#include "unicode_classes.hpp"

namespace vexhold::regex::detail::compiled_size {
namespace {

constexpr std::size_t BYTE_STATE = 32;      // one byte of a literal
constexpr std::size_t CLASS_STATE = 64;     // a class's own state
constexpr std::size_t CLASS_RANGE = 8;      // each byte range of a one-byte class
constexpr std::size_t UTF8_TRANSITION = 32; // each byte of a multi-byte sequence of a class
constexpr std::size_t SPLIT = 40;           // the choice of an optional or repeated operand
// Far beyond the limit every size is the same refusal; capping keeps nested counts from overflowing.
constexpr std::size_t CAP = std::size_t{1} << 40;

// The UTF-8 byte sequences one code point range splits into, counted by their bytes.
std::size_t utf8_transitions(char32_t lo, char32_t hi) {
    static constexpr char32_t bounds[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
    std::size_t total = 0;
    for (std::size_t length = 1; length <= 4; ++length) {
        char32_t floor = length == 1 ? 0 : bounds[length - 2] + 1, ceiling = bounds[length - 1];
        char32_t a = std::max(lo, floor), b = std::min(hi, ceiling);
        if (a > b) continue;
        // A range of one length covers one sequence per varying leading block, at most two partial blocks per
        // byte position plus the full middle.
        std::size_t sequences = 1;
        for (std::size_t shift = 6; shift < 6 * length; shift += 6) {
            if ((a >> shift) != (b >> shift)) sequences += 2;
        }
        total += sequences * length;
    }
    return total;
}

// Measured sizes of the engine-property classes the module writes by name.
std::size_t property_size(std::string_view name) {
    if (name == "Nd") return 4650;
    if (name == "Alphabetic") return 44000;
    if (name == "L" || name == "Any" || name == "Cn") return 41610;
    if (name == "Lu" || name == "Ll") return 26346;
    return 30000;
}

}  // namespace

std::size_t literal(char32_t c, bool caseless) {
    if (caseless) return CLASS_STATE + 3 * CLASS_RANGE + UTF8_TRANSITION;
    std::size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return bytes * BYTE_STATE;
}

std::size_t ranges(const std::vector<CodePointRange>& list) {
    std::size_t size = CLASS_STATE;
    for (auto [lo, hi] : list) size += hi < 0x80 ? CLASS_RANGE : utf8_transitions(lo, hi) * UTF8_TRANSITION;
    return size;
}

std::size_t char_class(const ClassExpr& e) {
    switch (e.kind) {
        case ClassExpr::Kind::ranges:
            return ranges(e.ranges());
        case ClassExpr::Kind::property:
            return property_size(e.property);
        default: {
            // \w and \W, the only unions with the Alphabetic property the module writes, have a measured size.
            bool word = std::any_of(e.operands.begin(), e.operands.end(),
                                    [](const ClassExpr& o) { return o.kind == ClassExpr::Kind::property && o.property == "Alphabetic"; });
            if (e.kind == ClassExpr::Kind::union_of && word) return 48321;
            std::size_t size = 0;
            for (const auto& operand : e.operands) size += char_class(operand);
            return size;
        }
    }
}

std::size_t alternation(std::size_t branches) { return 100 + 12 * branches; }

std::size_t repetition(std::size_t operand, std::uint32_t min, std::optional<std::uint32_t> max) {
    auto times = [](std::size_t a, std::size_t b) { return b != 0 && a > CAP / b ? CAP : std::min(CAP, a * b); };
    std::size_t size = times(std::max<std::size_t>(min, 1), operand);
    if (!max) return std::min(CAP, size + SPLIT);
    return std::min(CAP, size + times(*max - min, operand + SPLIT));
}

}  // namespace vexhold::regex::detail::compiled_size
