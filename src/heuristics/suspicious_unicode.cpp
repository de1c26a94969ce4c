#include "suspicious_unicode.hpp"

#include <cstdint>

#include "text/utf8.hpp"

namespace vexhold::heuristics {
namespace {

// The C0 controls other than tab, line feed and carriage return, and DEL.
constexpr bool is_suspicious_ascii(unsigned char c) noexcept {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// C1 controls, zero-width characters and directional marks, bidirectional embeddings, overrides and isolates,
// invisible operators, tag characters, specials and supplementary private use.
constexpr bool is_suspicious_beyond_ascii(char32_t c) noexcept {
    return c <= 0x9F || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2069) || (c >= 0xE0001 && c <= 0xE007F) || (c >= 0xFFF0 && c <= 0xFFFF) ||
           (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

}  // namespace

bool has_suspicious_unicode(std::string_view text) {
    if (text.empty()) return false;
    std::uint64_t total = 0;
    std::uint64_t suspicious = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        ++total;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            suspicious += is_suspicious_ascii(byte) ? 1 : 0;
        } else {
            suspicious += is_suspicious_beyond_ascii(text::utf8::decode(text, i)) ? 1 : 0;
        }
    }
    return static_cast<double>(suspicious) / static_cast<double>(total) > 0.15;
}

}  // namespace vexhold::heuristics
