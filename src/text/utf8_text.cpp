/*
 * Builds the checked view: text is validated once, and text that is not valid UTF-8 throws
 * InternalFault.
 */
#include "utf8_text.hpp"

#include "types/error.hpp"
#include "utf8.hpp"

namespace vexhold::text {

Utf8Text::Utf8Text(std::string_view text) : text_(text) {
    if (!utf8::is_valid(text)) throw InternalFault("text that is not valid UTF-8");
}

}  // namespace vexhold::text
