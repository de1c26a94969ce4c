#pragma once
// A view of text known to be well-formed UTF-8, as the regex layer searches it. Text of unknown origin is checked
// once, when the view is made; text whose source already guarantees it (the contents of a host str, which the
// interpreter only ever hands over well-formed) is taken as it is, so a long text is not read twice.
#include <string_view>

namespace vexhold::text {

class Utf8Text {
public:
    // Checks `text`: InternalFault when it is not well-formed.
    explicit Utf8Text(std::string_view text);

    // Text that its source guarantees to be well-formed, taken without a check. Only a source that makes such a
    // guarantee may use this; any other text takes the checking constructor.
    static Utf8Text vouched_for(std::string_view text) noexcept { return Utf8Text(text, Vouched{}); }

    std::string_view view() const noexcept { return text_; }
    operator std::string_view() const noexcept { return text_; }

private:
    struct Vouched {};
    Utf8Text(std::string_view text, Vouched) noexcept : text_(text) {}
    std::string_view text_;
};

}  // namespace vexhold::text
