#include "utf8.hpp"

#include <cstdint>

#include "byte_lanes.hpp"
#include "utf8_validation.hpp"

namespace vexhold::text::utf8 {

bool is_valid(std::string_view text) noexcept {
    // Text shorter than a vector block would first be copied into a padded one, which costs more than the scalar
    // validator spends on it.
    return text.size() < 32 ? validation::scalar(text) : validation::vectorised(text);
}

bool validation::scalar(std::string_view text) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // ASCII eight bytes at a time.
        while (end - p >= 8 && lanes::beyond_ascii(lanes::load(p)) == 0) p += 8;
        if (p == end) break;
        const auto lead = static_cast<unsigned char>(*p);
        if (lead < 0x80) {
            ++p;
            continue;
        }
        const std::size_t length = well_formed_length(lead);
        if (length == 0 || static_cast<std::size_t>(end - p) < length) return false;
        std::uint32_t c = lead_bits(lead, length);
        for (std::size_t i = 1; i < length; ++i) {
            if (!is_continuation_byte(p[i])) return false;
            c = (c << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
        }
        // Overlong forms of three and four bytes, surrogates and values beyond U+10FFFF.
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            return false;
        }
        p += length;
    }
    return true;
}

}  // namespace vexhold::text::utf8
