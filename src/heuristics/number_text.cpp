#include "number_text.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <string>

namespace vexhold::heuristics {
namespace {

bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Digits with at most one point and at least one digit, after an optional sign.
bool is_plain_decimal(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (char c : text) {
        if (is_ascii_digit(c)) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

double read_plain_decimal(std::string_view text) noexcept {
    double value = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // Out of range means the rounded value is zero or infinite: infinite exactly when the integer part has
        // a non-zero digit (a magnitude of at least 1 cannot underflow).
        bool negative = text.front() == '-';
        std::string_view integer = text.substr(negative ? 1 : 0);
        integer = integer.substr(0, integer.find('.'));
        bool large = integer.find_first_not_of('0') != std::string_view::npos;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    }
    return value;
}

}  // namespace

std::optional<double> parse_number_text(std::string_view text) {
    if (text.find(',') == std::string_view::npos) {
        if (!is_plain_decimal(text)) return std::nullopt;
        return read_plain_decimal(text);
    }
    std::string bare;
    bare.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(bare), [](char c) { return c != ','; });
    if (!is_plain_decimal(bare)) return std::nullopt;
    return read_plain_decimal(bare);
}

}  // namespace vexhold::heuristics
