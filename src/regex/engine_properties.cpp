#include "engine_properties.hpp"

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "types/error.hpp"

namespace vexhold::regex::detail {
namespace {

// Properties that PCRE2 10.42 gets wrong on characters both versions know. Its Bidi_Mirrored lacks 125 mirrored
// characters (U+2140, U+2201, U+221A); it reads scx:Common and scx:Inherited as "Script or Script_Extensions is
// ...", which takes in the characters of Script Common or Inherited whose extensions name other scripts (U+060C,
// U+0964, U+0342).
constexpr std::array<std::string_view, 3> WRONG_IN_ENGINE = {"Bidi_Mirrored", "scx:Common", "scx:Inherited"};

// Properties that PCRE2 gives to every code point it reads as unassigned, newer characters included.
constexpr std::array<std::string_view, 3> HOLD_UNASSIGNED = {"Cn", "C", "Any"};

// Characters assigned before Unicode 15.0 that 15.0 added to a property: an engine with older tables lacks them.
std::vector<CodePointRange> joined_in_unicode_15(std::string_view property) {
    if (property == "Alphabetic") return {{0x0C04, 0x0C04}, {0x0F82, 0x0F83}, {0x11080, 0x11081}};
    if (property == "Lowercase" || property == "Cased") return {{0x10FC, 0x10FC}, {0xA7F2, 0xA7F4}, {0xAB69, 0xAB69}};
    return {};
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct EngineVersion {
    std::vector<CodePointRange> unassigned;  // characters ICU's version assigns and PCRE2's does not
    bool before_15 = false;
};

const EngineVersion& engine_version() {
    static const EngineVersion version = [] {
        // PCRE2 writes at most 24 code units here, as "14.0.0".
        char text[24] = {};
        if (pcre2_config(PCRE2_CONFIG_UNICODE_VERSION, text) < 0) throw InternalFault("PCRE2 has no Unicode version");
        UVersionInfo engine{}, icu_version{};
        u_versionFromString(engine, text);
        u_getUnicodeVersion(icu_version);
        EngineVersion v;
        v.before_15 = engine[0] < 15;
        if (!std::lexicographical_compare(engine, engine + 2, icu_version, icu_version + 2)) return v;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet known;
        std::string age = std::to_string(engine[0]) + "." + std::to_string(engine[1]);
        known.applyPropertyAlias(icu::UnicodeString(u"Age"), icu::UnicodeString::fromUTF8(age), status);
        icu::UnicodeSet newer;
        newer.applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, U_GC_CN_MASK, status);
        if (U_FAILURE(status)) throw InternalFault(std::string("Unicode age lookup failed: ") + u_errorName(status));
        newer.complement().removeAll(known);
        for (int32_t i = 0; i < newer.getRangeCount(); ++i) {
            v.unassigned.emplace_back(static_cast<char32_t>(newer.getRangeStart(i)), static_cast<char32_t>(newer.getRangeEnd(i)));
        }
        return v;
    }();
    return version;
}

}  // namespace

ClassExpr engine_property(const std::string& name, CodePointSet members) {
    if (listed(WRONG_IN_ENGINE, name)) return ClassExpr::of_set(std::move(members));
    const EngineVersion& version = engine_version();
    if (listed(HOLD_UNASSIGNED, name)) {
        // The newer characters outside the set leave it as [^\P{name}...], one bracketed class.
        std::vector<CodePointRange> removed = intersection_of(version.unassigned, complement_of(*members));
        if (removed.empty()) return ClassExpr::of_property(name, std::move(members));
        ClassExpr outside = ClassExpr::of_property(name, std::move(members), true);
        return ClassExpr::complement_of(
            ClassExpr::combine(ClassExpr::Kind::union_of, std::move(outside), ClassExpr::of_ranges(std::move(removed))));
    }
    std::vector<CodePointRange> added = version.unassigned;
    if (version.before_15) added = union_of(added, joined_in_unicode_15(name));
    added = intersection_of(added, *members);
    ClassExpr e = ClassExpr::of_property(name, std::move(members));
    if (added.empty()) return e;
    return ClassExpr::combine(ClassExpr::Kind::union_of, std::move(e), ClassExpr::of_ranges(std::move(added)));
}

}  // namespace vexhold::regex::detail
