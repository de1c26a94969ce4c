#pragma once
// The two validators behind utf8::is_valid, which picks one by the length of the text; the tests hold one to the
// other.
#include <string_view>

namespace vexhold::text::utf8::validation {

// Byte by byte, ASCII eight bytes at a time.
bool scalar(std::string_view text) noexcept;

// Blocks of 32 bytes with AVX2, or of 16 with NEON; the scalar validator where the processor has neither.
bool vectorised(std::string_view text) noexcept;

}  // namespace vexhold::text::utf8::validation
