#include "unicode.hpp"

#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace vexhold::text {
namespace {

bool is_ascii(std::string_view text) noexcept {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string to_lowercase(std::string_view text) {
    std::string out(text);
    if (is_ascii(text)) {
        // No ASCII letter takes part in a context-sensitive mapping, so the fast path is exact.
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("text too long to lowercase");
    // "" selects the root locale: language-neutral mappings, with the final-sigma context always applied.
    UErrorCode status = U_ZERO_ERROR;
    auto length = static_cast<int32_t>(text.size());
    int32_t needed = icu::CaseMap::utf8ToLower("", 0, text.data(), length, out.data(),
                                               static_cast<int32_t>(out.size()), nullptr, status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(static_cast<std::size_t>(needed));
        needed = icu::CaseMap::utf8ToLower("", 0, text.data(), length, out.data(), needed, nullptr, status);
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("lowercase mapping failed: ") + u_errorName(status));
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

bool is_white_space(char32_t c) noexcept { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

bool is_word_character(char32_t c) noexcept {
    auto code = static_cast<UChar32>(c);
    constexpr std::uint32_t categories = U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK;
    return (U_GET_GC_MASK(code) & categories) != 0 || u_hasBinaryProperty(code, UCHAR_ALPHABETIC) ||
           u_hasBinaryProperty(code, UCHAR_JOIN_CONTROL);
}

namespace detail {

char32_t next_code_point(std::string_view text, std::size_t& i) noexcept {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if (length == 1 || lead > 0xF4 || i + length > text.size()) {
        ++i;
        return U'\uFFFD';
    }
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return c;
}

}  // namespace detail
}  // namespace vexhold::text
