#pragma once
// The index's tokenizer: documents and queries are cut into the same lowercased terms.
#include <string>
#include <string_view>

#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace vexhold::retrieval {

// Calls `visit(term)` for every term of UTF-8 `text`, in text order, duplicates included. A term is a maximal run of
// text::is_term_character; everything else separates terms, including the underscore, the apostrophe and the
// hyphen. Each term is lowercased with the full default mapping; the view lives only during the call, so one buffer
// serves every term.
template <class Visit>
void for_each_term(std::string_view text, Visit&& visit);

namespace detail {
inline bool is_ascii_term_byte(unsigned char byte) noexcept {
    return (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
}
}  // namespace detail

template <class Visit>
void for_each_term(std::string_view text, Visit&& visit) {
    std::string lowered;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        bool ascii = true;
        while (i < text.size()) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x80) {
                if (!detail::is_ascii_term_byte(byte)) break;
                ++i;
            } else {
                std::size_t next = i;
                if (!text::is_term_character(text::utf8::decode(text, next))) break;
                ascii = false;
                i = next;
            }
        }
        if (i > start) {
            const std::string_view term = text.substr(start, i - start);
            if (ascii) {
                lowered.assign(term);
                for (char& c : lowered) {
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                }
            } else {
                // Lowercased on its own, so a final sigma is judged by the term's end, not the text's.
                lowered.clear();
                text::append_lowercase(lowered, term);
            }
            visit(std::string_view(lowered));
        } else {
            // Skip the separator that stopped the term.
            text::utf8::decode(text, i);
        }
    }
}

}  // namespace vexhold::retrieval
