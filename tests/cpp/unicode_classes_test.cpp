// Every class the module writes for PCRE2 with a property name, against the class's exact members, over every
// scalar value. PCRE2's tables follow an older Unicode version than ICU's and are wrong on a few properties, and
// which engine runs a pattern must never change its result. Each general category, script, script extension and
// binary property the dialect accepts, and \w \d \s: plain, negated, and under (?i), whose case closure adds ranges.
// Also \w against the word scanners' table, which is built apart from the same definition.
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "check.hpp"
#include "regex/dialect_parser.hpp"
#include "regex/fixed_pattern_rewrite.hpp"
#include "regex/pcre2_writer.hpp"
#include "regex/unicode_classes.hpp"
#include "text/utf8.hpp"
#include "text/word_character.hpp"
#include "types/error.hpp"

using vexhold::testing::check;
using namespace vexhold::regex::detail;

namespace {

// Every scalar value once, ascending, as UTF-8.
const std::string& every_scalar() {
    static const std::string text = [] {
        std::string out;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            char bytes[4];
            out.append(bytes, vexhold::text::utf8::encode(bytes, c));
        }
        return out;
    }();
    return text;
}


// What PCRE2 matches with `written`, read as maximal runs over every scalar value.
std::vector<CodePointRange> engine_members(const std::string& written) {
    const std::string& text = every_scalar();
    std::string runs = "(?:" + written + ")++";  // possessive: a run leaves nothing to backtrack into
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(runs.data()), runs.size(), PCRE2_UTF | PCRE2_UCP,
                                     &error, &error_offset, nullptr);
    check(code != nullptr, "PCRE2 compiles " + written);
    std::vector<CodePointRange> out;
    if (code == nullptr) return out;
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    PCRE2_SIZE start = 0;
    int rc = 0;
    while ((rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, PCRE2_NO_UTF_CHECK,
                             match, nullptr)) > 0) {
        PCRE2_SIZE* span = pcre2_get_ovector_pointer(match);
        std::size_t first = span[0], end = span[1];
        out.emplace_back(vexhold::text::utf8::decode_valid(text, first), vexhold::text::utf8::decode_valid_backward(text, end));
        start = span[1];
    }
    check(rc == PCRE2_ERROR_NOMATCH, "PCRE2 searches " + written + " to the end");
    pcre2_match_data_free(match);
    pcre2_code_free(code);
    return normalised(std::move(out));  // a run across the surrogates spans them
}

bool names_a_property(const ClassExpr& e) {
    return e.kind == ClassExpr::Kind::property || std::any_of(e.operands.begin(), e.operands.end(), names_a_property);
}

const ClassExpr* class_in(const Node& node) {
    if (node.kind == Node::Kind::char_class) return &node.char_class;
    for (const Node& child : node.children) {
        if (const ClassExpr* found = class_in(child)) return found;
    }
    return nullptr;
}

std::string hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// The first code point on which two sets differ.
char32_t first_difference(const std::vector<CodePointRange>& a, const std::vector<CodePointRange>& b) {
    std::vector<CodePointRange> differ = union_of(intersection_of(a, complement_of(b)), intersection_of(b, complement_of(a)));
    return differ.front().first;
}

class Checker {
public:
    // Compares one class pattern's PCRE2 form with its members, unless the dialect refuses the pattern or the class
    // lists its members outright (nothing of PCRE2's tables to check).
    void class_pattern(const std::string& pattern) {
        ParsedPattern parsed;
        try {
            parsed = parse_dialect(pattern);
        } catch (const vexhold::InvalidArgument&) {
            return;
        }
        const ClassExpr* e = class_in(parsed.root);
        check(e != nullptr, pattern + " is a class");
        if (e == nullptr || !names_a_property(*e)) return;
        auto written = write_pcre2(parsed);
        check(written.has_value(), pattern + " has a PCRE2 form");
        if (written) form(pattern, written->text, *code_points(*e));
    }

    void form(const std::string& label, const std::string& written, const std::vector<CodePointRange>& members) {
        if (!written_.insert(written).second) return;
        ++checked_;
        std::vector<CodePointRange> engine = engine_members(written);
        if (engine != members) check(false, label + " differs from its PCRE2 form at " + hex(first_difference(engine, members)));
    }

    std::size_t checked() const { return checked_; }

private:
    std::set<std::string> written_;  // forms already checked: (?i) leaves many classes as they are
    std::size_t checked_ = 0;
};

// Every name ICU gives a general category, script or binary property, as a \p{...} body; the dialect decides which
// of them it accepts.
std::vector<std::string> property_names() {
    std::vector<std::string> out{"Any", "Assigned"};
    for (int bit = 0; bit < 32; ++bit) {
        if (const char* name = u_getPropertyValueName(UCHAR_GENERAL_CATEGORY_MASK, 1 << bit, U_SHORT_PROPERTY_NAME)) out.emplace_back(name);
    }
    for (std::uint32_t group : {U_GC_L_MASK, U_GC_LC_MASK, U_GC_M_MASK, U_GC_N_MASK, U_GC_P_MASK, U_GC_S_MASK, U_GC_Z_MASK, U_GC_C_MASK}) {
        out.emplace_back(u_getPropertyValueName(UCHAR_GENERAL_CATEGORY_MASK, static_cast<int32_t>(group), U_SHORT_PROPERTY_NAME));
    }
    for (int script = 0; script < USCRIPT_CODE_LIMIT; ++script) {
        if (const char* name = u_getPropertyValueName(UCHAR_SCRIPT, script, U_LONG_PROPERTY_NAME)) {
            out.push_back(std::string("sc=") + name);
            out.push_back(std::string("scx=") + name);
        }
    }
    for (int property = UCHAR_BINARY_START; property < UCHAR_BINARY_LIMIT; ++property) {
        if (const char* name = u_getPropertyName(static_cast<UProperty>(property), U_LONG_PROPERTY_NAME)) out.emplace_back(name);
    }
    return out;
}

}  // namespace

int main() {
    Checker checker;
    for (const std::string& name : property_names()) {
        for (const char* flags : {"", "(?i)"}) {
            checker.class_pattern(flags + std::string("\\p{") + name + "}");
            checker.class_pattern(flags + std::string("\\P{") + name + "}");
        }
    }
    for (const char* perl : {"\\w", "\\W", "\\d", "\\D", "\\s", "\\S"}) {
        checker.class_pattern(perl);
        checker.class_pattern(std::string("(?i)") + perl);
    }
    // The module's own fixed patterns, in PCRE2's syntax, have \w \d \s written alone and inside classes.
    const std::vector<CodePointRange> word = *code_points(word_class()), digit = *code_points(digit_class()),
                                      space = *code_points(space_class());
    for (const auto& [perl, members] : {std::pair{"w", word}, std::pair{"d", digit}, std::pair{"s", space}}) {
        std::string lower(perl), upper(1, static_cast<char>(perl[0] - 'a' + 'A'));
        for (const std::string& written : {"\\" + lower, "[\\" + lower + "]"}) checker.form(written, translate_rewrite(written), members);
        for (const std::string& written : {"\\" + upper, "[\\" + upper + "]", "[^\\" + lower + "]"}) {
            checker.form(written, translate_rewrite(written), complement_of(members));
        }
    }
    // The regex layer's \w and the word scanners' table are built apart from one definition; (?-u)\w is the ASCII one.
    const ParsedPattern ascii = parse_dialect("(?-u:\\w)");
    const ClassExpr* ascii_word = class_in(ascii.root);
    check(ascii_word != nullptr, "(?-u:\\w) is a class");
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (contains(word, c) != vexhold::text::is_word_character(c)) {
            check(false, "\\w and the word character table agree at " + hex(c));
        }
        if (ascii_word != nullptr && contains(ascii_word->ranges(), c) != vexhold::text::is_ascii_word_character(c)) {
            check(false, "(?-u)\\w is the ASCII word character at " + hex(c));
        }
    }
    // Guards against a vacuous pass: \p{L} and \w, at least, name PCRE2's properties.
    check(checker.checked() > 0, "classes with PCRE2 property names were checked");
    return vexhold::testing::finish("unicode_classes_test");
}
