// The JSON form of VexholdConfig: an object with all twelve keys (others ignored, none repeated) or an array of
// the twelve values in field order. The SAX interface is used because it sees every key, so a repeated field is
// reported instead of silently overwritten. Every failure ends with the line and column where it was found.
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "config.hpp"
#include "error.hpp"
#include "numeric/format.hpp"

namespace vexhold {
namespace {

using json = nlohmann::json;

// Reads the text while counting how much of it the parser has consumed, so that an event knows where it is.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* position, std::size_t* consumed) : position_(position), consumed_(consumed) {}
    reference operator*() const { return *position_; }
    CountingIterator& operator++() {
        ++position_;
        ++*consumed_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return position_ == other.position_; }

private:
    const char* position_;
    std::size_t* consumed_;
};

// The field table as the reader needs it: indexed at run time by a key's or an element's position.
struct Field {
    const char* name;
    std::variant<double VexholdConfig::*, std::uint64_t VexholdConfig::*> member;

    bool is_count() const noexcept { return std::holds_alternative<std::uint64_t VexholdConfig::*>(member); }
    const char* expected_name() const noexcept { return is_count() ? "u64" : "f64"; }
};

const std::array<Field, CONFIG_FIELD_COUNT> FIELDS = std::apply(
    [](const auto&... field) { return std::array<Field, CONFIG_FIELD_COUNT>{Field{field.name, field.member}...}; },
    CONFIG_FIELDS);

// Builds the record from SAX events. Returning false stops the parser; `error` then holds the message and
// `error_offset` how much of the text had been read.
class ConfigReader {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    ConfigReader(std::string_view text, const std::size_t& consumed) : text_(text), consumed_(consumed) {}

    VexholdConfig config;
    std::string error;
    std::size_t error_offset = 0;

    bool null() { return scalar("null"); }
    bool boolean(bool value) { return scalar(std::string("boolean `") + (value ? "true" : "false") + "`"); }
    // The parser reports non-negative integers as unsigned, so a signed one is always negative.
    bool number_integer(number_integer_t value) {
        return number(static_cast<double>(value), std::nullopt, "integer `" + std::to_string(value) + "`",
                      "invalid value: ");
    }
    bool number_unsigned(number_unsigned_t value) {
        return number(static_cast<double>(value), value, "integer `" + std::to_string(value) + "`", "");
    }
    bool number_float(number_float_t value, const string_t&) {
        return number(value, std::nullopt, "floating point `" + numeric::format_float(value) + "`",
                      "invalid type: ");
    }
    bool string(string_t& value) { return scalar("string \"" + value + "\""); }
    bool binary(binary_t&) { return scalar("byte array"); }

    bool start_object(std::size_t) { return open(Container::object, "map"); }
    bool start_array(std::size_t) { return open(Container::array, "sequence"); }

    bool key(string_t& name) {
        if (depth_ != 1) return true;
        current_ = std::nullopt;
        for (std::size_t i = 0; i < CONFIG_FIELD_COUNT; ++i) {
            if (name != FIELDS[i].name) continue;
            if (given_[i]) return fail(std::string("duplicate field `") + FIELDS[i].name + "`");
            current_ = i;
        }
        return true;
    }

    bool end_object() {
        --depth_;
        if (depth_ != 0) return true;
        for (std::size_t i = 0; i < CONFIG_FIELD_COUNT; ++i) {
            if (!given_[i]) return fail(std::string("missing field `") + FIELDS[i].name + "`");
        }
        return true;
    }

    bool end_array() {
        --depth_;
        if (depth_ != 0) return true;
        if (elements_ != CONFIG_FIELD_COUNT) return invalid_length();
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& failure) {
        error = library_message(failure.what());
        error_offset = position;
        return false;
    }

private:
    enum class Container { none, object, array };

    // The field that the next value at depth 1 fills, if any.
    std::optional<std::size_t> target() {
        if (top_ == Container::object) return current_;
        std::size_t index = elements_++;
        if (index < CONFIG_FIELD_COUNT) return index;
        return std::nullopt;
    }

    bool open(Container kind, const char* shown) {
        if (depth_ == 0) {
            top_ = kind;
            ++depth_;
            return true;
        }
        if (depth_ == 1) {
            if (auto index = target()) {
                return fail(std::string("invalid type: ") + shown + ", expected " +
                            FIELDS[*index].expected_name());
            }
        }
        ++depth_;
        return true;
    }

    bool scalar(const std::string& shown) {
        if (depth_ == 0) return fail("invalid type: " + shown + ", expected struct VexholdConfig");
        if (depth_ != 1) return true;
        if (auto index = target()) {
            return fail("invalid type: " + shown + ", expected " + FIELDS[*index].expected_name());
        }
        return true;
    }

    // `refusal` prefixes the message when the number cannot fill a count field.
    bool number(double as_real, std::optional<std::uint64_t> as_count, const std::string& shown,
                const char* refusal) {
        if (depth_ == 0) return fail_at_number("invalid type: " + shown + ", expected struct VexholdConfig");
        if (depth_ != 1) return true;
        auto index = target();
        if (!index) return true;
        const Field& field = FIELDS[*index];
        if (!field.is_count()) {
            config.*std::get<double VexholdConfig::*>(field.member) = as_real;
        } else if (as_count) {
            config.*std::get<std::uint64_t VexholdConfig::*>(field.member) = *as_count;
        } else {
            return fail_at_number(refusal + shown + ", expected u64");
        }
        given_[*index] = true;
        return true;
    }

    bool invalid_length() {
        return fail("invalid length " + std::to_string(elements_) + ", expected struct VexholdConfig with " +
                    std::to_string(CONFIG_FIELD_COUNT) + " elements");
    }

    bool fail(std::string message) {
        error = std::move(message);
        error_offset = consumed_;
        return false;
    }

    // A number is only known to end when the character after it has been read; do not count that one.
    bool fail_at_number(std::string message) {
        bool fail_result = fail(std::move(message));
        if (error_offset > 0 && error_offset <= text_.size()) {
            char last = text_[error_offset - 1];
            bool part_of_number = (last >= '0' && last <= '9') || last == '.' || last == 'e' || last == 'E' ||
                                  last == '+' || last == '-';
            if (!part_of_number) --error_offset;
        }
        return fail_result;
    }

    // The library's text without its error-id prefix and its own position, which is appended uniformly later.
    static std::string library_message(std::string text) {
        if (text.starts_with("[json.exception.")) {
            auto close = text.find("] ");
            if (close != std::string::npos) text.erase(0, close + 2);
        }
        if (text.starts_with("parse error")) {
            auto colon = text.find(": ");
            if (colon != std::string::npos) text.erase(0, colon + 2);
        }
        return text;
    }

    std::string_view text_;
    const std::size_t& consumed_;
    Container top_ = Container::none;
    int depth_ = 0;
    std::size_t elements_ = 0;
    std::optional<std::size_t> current_;
    std::array<bool, CONFIG_FIELD_COUNT> given_{};
};

// Line and column (both from 1) of the last character read when `offset` characters have been consumed.
std::string position_text(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

}  // namespace

VexholdConfig VexholdConfig::from_json(std::string_view text) {
    // The parser skips a byte-order mark at the very start of its input, and calls any other text that begins
    // with the mark's first byte a broken mark. JSON text allows neither: behind one space that byte is the
    // invalid character it is. The space is not the caller's, so it is taken out of the position and the quote.
    const bool shielded = text.starts_with('\xEF');
    const std::string shielded_text = shielded ? std::string(" ").append(text) : std::string();
    const std::string_view input = shielded ? std::string_view(shielded_text) : text;
    std::size_t consumed = 0;
    ConfigReader reader(input, consumed);
    CountingIterator first(input.data(), &consumed);
    CountingIterator last(input.data() + input.size(), &consumed);
    if (!json::sax_parse(first, last, &reader)) {
        std::size_t offset = reader.error_offset;
        if (shielded) {
            offset -= 1;
            if (auto quote = reader.error.find("last read: ' "); quote != std::string::npos) {
                reader.error.erase(quote + 12, 1);
            }
        }
        throw VexholdError::config("JSON parse error: " + reader.error + position_text(text, offset));
    }
    reader.config.validate();
    return reader.config;
}

}  // namespace vexhold
