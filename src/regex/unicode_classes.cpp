#include "unicode_classes.hpp"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "engine_properties.hpp"
#include "text/word_character.hpp"
#include "types/error.hpp"

namespace vexhold::regex::detail {
namespace {

// Sets with at most this many ranges are written out from ICU's tables (which follow the same Unicode version as
// the dialect); larger ones name the engine's own property, which keeps compiled patterns small, corrected where
// the engine's tables differ from ICU's (engine_properties.hpp).
constexpr std::size_t MAX_EXPLICIT_RANGES = 64;

// The dialect's loose matching of property names: ASCII case, spaces, '_' and '-' are ignored, a leading "is" is
// dropped, and non-ASCII bytes are dropped.
std::string normalise_name(std::string_view name) {
    bool starts_with_is = name.size() >= 2 && (name[0] == 'i' || name[0] == 'I') && (name[1] == 's' || name[1] == 'S');
    std::string out;
    for (std::size_t i = starts_with_is ? 2 : 0; i < name.size(); ++i) {
        auto b = static_cast<unsigned char>(name[i]);
        if (b == ' ' || b == '_' || b == '-' || b >= 0x80) continue;
        out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b));
    }
    // "isc" is ISO_Comment's alias, not "c" (Other) with the prefix dropped.
    if (starts_with_is && out == "c") out = "isc";
    return out;
}

// The binary properties the dialect knows (those of PropList, DerivedCoreProperties and emoji-data).
constexpr std::array SUPPORTED_BINARY = {
    UCHAR_ALPHABETIC,          UCHAR_ASCII_HEX_DIGIT,        UCHAR_BIDI_CONTROL,
    UCHAR_BIDI_MIRRORED,       UCHAR_CASE_IGNORABLE,         UCHAR_CASED,
    UCHAR_CHANGES_WHEN_CASEFOLDED, UCHAR_CHANGES_WHEN_CASEMAPPED, UCHAR_CHANGES_WHEN_LOWERCASED,
    UCHAR_CHANGES_WHEN_TITLECASED, UCHAR_CHANGES_WHEN_UPPERCASED, UCHAR_DASH,
    UCHAR_DEFAULT_IGNORABLE_CODE_POINT, UCHAR_DEPRECATED,     UCHAR_DIACRITIC,
    UCHAR_EMOJI,               UCHAR_EMOJI_COMPONENT,        UCHAR_EMOJI_MODIFIER,
    UCHAR_EMOJI_MODIFIER_BASE, UCHAR_EMOJI_PRESENTATION,     UCHAR_EXTENDED_PICTOGRAPHIC,
    UCHAR_EXTENDER,            UCHAR_GRAPHEME_BASE,          UCHAR_GRAPHEME_EXTEND,
    UCHAR_GRAPHEME_LINK,       UCHAR_HEX_DIGIT,              UCHAR_HYPHEN,
    UCHAR_ID_CONTINUE,         UCHAR_ID_START,               UCHAR_IDEOGRAPHIC,
    UCHAR_IDS_BINARY_OPERATOR, UCHAR_IDS_TRINARY_OPERATOR,   UCHAR_JOIN_CONTROL,
    UCHAR_LOGICAL_ORDER_EXCEPTION, UCHAR_LOWERCASE,          UCHAR_MATH,
    UCHAR_NONCHARACTER_CODE_POINT, UCHAR_PATTERN_SYNTAX,     UCHAR_PATTERN_WHITE_SPACE,
    UCHAR_PREPENDED_CONCATENATION_MARK, UCHAR_QUOTATION_MARK, UCHAR_RADICAL,
    UCHAR_REGIONAL_INDICATOR,  UCHAR_S_TERM,                 UCHAR_SOFT_DOTTED,
    UCHAR_TERMINAL_PUNCTUATION, UCHAR_UNIFIED_IDEOGRAPH,     UCHAR_UPPERCASE,
    UCHAR_VARIATION_SELECTOR,  UCHAR_WHITE_SPACE,            UCHAR_XID_CONTINUE,
    UCHAR_XID_START,
};

// Properties ICU adds to Unicode's own, which the dialect does not know by any name.
constexpr std::array ICU_ONLY = {
    UCHAR_CASE_SENSITIVE,    UCHAR_NFD_INERT,          UCHAR_NFKD_INERT,          UCHAR_NFC_INERT,
    UCHAR_NFKC_INERT,        UCHAR_SEGMENT_STARTER,    UCHAR_POSIX_ALNUM,         UCHAR_POSIX_BLANK,
    UCHAR_POSIX_GRAPH,       UCHAR_POSIX_PRINT,        UCHAR_POSIX_XDIGIT,        UCHAR_BASIC_EMOJI,
    UCHAR_EMOJI_KEYCAP_SEQUENCE, UCHAR_RGI_EMOJI_MODIFIER_SEQUENCE, UCHAR_RGI_EMOJI_FLAG_SEQUENCE,
    UCHAR_RGI_EMOJI_TAG_SEQUENCE, UCHAR_RGI_EMOJI_ZWJ_SEQUENCE, UCHAR_RGI_EMOJI,
    UCHAR_LEAD_CANONICAL_COMBINING_CLASS, UCHAR_TRAIL_CANONICAL_COMBINING_CLASS, UCHAR_GENERAL_CATEGORY_MASK,
};

void check(UErrorCode status) {
    if (U_FAILURE(status)) throw InternalFault(std::string("Unicode property lookup failed: ") + u_errorName(status));
}

icu::UnicodeSet int_property_set(UProperty property, int32_t value) {
    icu::UnicodeSet set;
    UErrorCode status = U_ZERO_ERROR;
    set.applyIntPropertyValue(property, value, status);
    check(status);
    return set;
}

icu::UnicodeSet general_category_set(std::uint32_t mask) { return int_property_set(UCHAR_GENERAL_CATEGORY_MASK, static_cast<int32_t>(mask)); }

// The contributory properties ICU does not expose, derived from the ones it does, or listed (they are short).
std::optional<icu::UnicodeSet> other_property_set(const std::string& n) {
    auto minus = [](icu::UnicodeSet a, const icu::UnicodeSet& b) {
        a.removeAll(b);
        return a;
    };
    auto listed = [](std::initializer_list<CodePointRange> ranges) {
        icu::UnicodeSet set;
        for (auto [lo, hi] : ranges) set.add(static_cast<UChar32>(lo), static_cast<UChar32>(hi));
        return set;
    };
    if (n == "otheralphabetic" || n == "oalpha") {
        return minus(int_property_set(UCHAR_ALPHABETIC, 1),
                     general_category_set(U_GC_LU_MASK | U_GC_LL_MASK | U_GC_LT_MASK | U_GC_LM_MASK | U_GC_LO_MASK |
                                          U_GC_NL_MASK));
    }
    if (n == "otherlowercase" || n == "olower") return minus(int_property_set(UCHAR_LOWERCASE, 1), general_category_set(U_GC_LL_MASK));
    if (n == "otheruppercase" || n == "oupper") return minus(int_property_set(UCHAR_UPPERCASE, 1), general_category_set(U_GC_LU_MASK));
    if (n == "othermath" || n == "omath") return minus(int_property_set(UCHAR_MATH, 1), general_category_set(U_GC_SM_MASK));
    if (n == "othergraphemeextend" || n == "ogrext") {
        return minus(int_property_set(UCHAR_GRAPHEME_EXTEND, 1), general_category_set(U_GC_ME_MASK | U_GC_MN_MASK));
    }
    if (n == "otheridstart" || n == "oids") return listed({{0x1885, 0x1886}, {0x2118, 0x2118}, {0x212E, 0x212E}, {0x309B, 0x309C}});
    if (n == "otheridcontinue" || n == "oidc") {
        return listed({{0x00B7, 0x00B7}, {0x0387, 0x0387}, {0x1369, 0x1371}, {0x19DA, 0x19DA}});
    }
    if (n == "otherdefaultignorablecodepoint" || n == "odi") {
        return listed({{0x034F, 0x034F}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x2065, 0x2065}, {0x3164, 0x3164},
                       {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0xE0000, 0xE0000}, {0xE0002, 0xE001F},
                       {0xE0080, 0xE00FF}, {0xE01F0, 0xE0FFF}});
    }
    return std::nullopt;
}

// A class found by name: the exact set, and the engine's name for it when the engine has one.
struct Found {
    icu::UnicodeSet set;
    std::string engine_name;
    bool engine_negated = false;  // the set is the complement of the engine's property
};

// The value lookups below answer found, property_not_found when the name is no value of theirs, or
// value_not_found for a value Unicode names but the dialect has no table for: the dialect refuses those as values
// it cannot find, also when written as a bare name (\p{Cs}).

PropertyLookup general_category(const std::string& n, std::optional<Found>& found) {
    if (n == "any") {
        found = Found{icu::UnicodeSet(0, 0x10FFFF), "Any"};
        return PropertyLookup::found;
    }
    if (n == "ascii") {
        found = Found{icu::UnicodeSet(0, 0x7F), ""};
        return PropertyLookup::found;
    }
    if (n == "assigned") {
        icu::UnicodeSet set = general_category_set(U_GC_CN_MASK);
        set.complement();
        found = Found{set, "Cn", true};
        return PropertyLookup::found;
    }
    int32_t mask = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, n.c_str());
    if (mask == UCHAR_INVALID_CODE) return PropertyLookup::property_not_found;
    // No text holds a surrogate.
    if (mask == U_GC_CS_MASK) return PropertyLookup::value_not_found;
    const char* name = u_getPropertyValueName(UCHAR_GENERAL_CATEGORY_MASK, mask, U_SHORT_PROPERTY_NAME);
    std::string engine = name != nullptr ? name : "";
    if (engine == "LC") engine = "L&";
    found = Found{general_category_set(static_cast<std::uint32_t>(mask)), engine};
    return PropertyLookup::found;
}

PropertyLookup script(const std::string& n, UProperty property, std::optional<Found>& found) {
    int32_t value = u_getPropertyValueEnum(UCHAR_SCRIPT, n.c_str());
    if (value == UCHAR_INVALID_CODE) return PropertyLookup::property_not_found;
    if (value == USCRIPT_UNKNOWN || value == USCRIPT_KATAKANA_OR_HIRAGANA) return PropertyLookup::value_not_found;
    icu::UnicodeSet set = int_property_set(property, value);
    // ICU's other scripts without characters are ISO 15924 codes that Unicode does not name (Afak, Blis).
    if (set.isEmpty()) return PropertyLookup::property_not_found;
    const char* name = u_getPropertyValueName(UCHAR_SCRIPT, value, U_LONG_PROPERTY_NAME);
    std::string prefix = property == UCHAR_SCRIPT ? "sc:" : "scx:";
    found = Found{set, name != nullptr ? prefix + name : ""};
    return PropertyLookup::found;
}

// A value of Grapheme_Cluster_Break, Word_Break or Sentence_Break.
PropertyLookup break_value(UProperty property, const std::string& n, std::optional<Found>& found) {
    int32_t value = u_getPropertyValueEnum(property, n.c_str());
    if (value == UCHAR_INVALID_CODE) return PropertyLookup::property_not_found;
    icu::UnicodeSet set = int_property_set(property, value);
    // Other (XX, value 0 of all three) is what every character not listed has, and the emoji values (E_Base,
    // Glue_After_Zwj) have had no characters since Unicode 11: the dialect has tables for neither.
    if (value == 0 || set.isEmpty()) return PropertyLookup::value_not_found;
    found = Found{set, ""};
    return PropertyLookup::found;
}

// Age=V holds every character assigned in version V or earlier. Values read "3.0", "V3_0" (normalised "v30").
std::optional<Found> age(const std::string& n) {
    std::string version;
    if (n.size() >= 3 && n[0] == 'v' && std::all_of(n.begin() + 1, n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        version = n.substr(1, n.size() - 2) + "." + n.back();
    } else {
        version = n;
    }
    auto dot = version.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= version.size()) return std::nullopt;
    for (char c : version) {
        if (c != '.' && (c < '0' || c > '9')) return std::nullopt;
    }
    UVersionInfo wanted{};
    u_versionFromString(wanted, version.c_str());
    // Only versions that exist name a value.
    icu::UnicodeSet set;
    bool exists = false;
    UVersionInfo age;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        u_charAge(c, age);
        if (age[0] == 0 && age[1] == 0) continue;
        if (std::equal(age, age + 2, wanted)) exists = true;
        if (age[0] < wanted[0] || (age[0] == wanted[0] && age[1] <= wanted[1])) set.add(c);
    }
    if (!exists) return std::nullopt;
    return Found{set, ""};
}

std::optional<Found> binary_property(UProperty property) {
    if (std::find(SUPPORTED_BINARY.begin(), SUPPORTED_BINARY.end(), property) == SUPPORTED_BINARY.end()) return std::nullopt;
    const char* name = u_getPropertyName(property, U_LONG_PROPERTY_NAME);
    return Found{int_property_set(property, 1), name != nullptr ? name : ""};
}

// Simple case folding partitions the code points into small orbits; (?i) closes a class over them.
class CaseOrbits {
public:
    CaseOrbits() {
        // Case_Sensitive holds every source of a case mapping. Changes_When_Casefolded would miss characters that
        // fold to their own canonical decomposition, as U+1FBE folds to U+03B9.
        icu::UnicodeSet changes = int_property_set(UCHAR_CASE_SENSITIVE, 1);
        for (int32_t i = 0; i < changes.getRangeCount(); ++i) {
            for (UChar32 c = changes.getRangeStart(i); c <= changes.getRangeEnd(i); ++c) {
                UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
                if (folded == c) continue;
                auto& orbit = orbits_[folded];
                if (orbit.empty()) orbit.push_back(folded);
                orbit.push_back(c);
            }
        }
        for (auto& [folded, orbit] : orbits_) {
            std::sort(orbit.begin(), orbit.end());
            for (UChar32 c : orbit) {
                members_.add(c);
                orbit_of_[c] = folded;
            }
        }
        members_.freeze();
    }

    bool has_variants(UChar32 c) const { return members_.contains(c); }

    const std::vector<UChar32>* orbit(UChar32 c) const {
        auto folded = orbit_of_.find(c);
        return folded == orbit_of_.end() ? nullptr : &orbits_.at(folded->second);
    }

    std::vector<CodePointRange> closure(const std::vector<CodePointRange>& set) const {
        std::vector<CodePointRange> out = set;
        for (const auto& [folded, orbit] : orbits_) {
            if (std::any_of(orbit.begin(), orbit.end(), [&](UChar32 c) { return contains(set, static_cast<char32_t>(c)); })) {
                for (UChar32 c : orbit) out.emplace_back(c, c);
            }
        }
        return normalised(std::move(out));
    }

private:
    std::unordered_map<UChar32, std::vector<UChar32>> orbits_;
    std::unordered_map<UChar32, UChar32> orbit_of_;
    icu::UnicodeSet members_;
};

const CaseOrbits& case_orbits() {
    static const CaseOrbits orbits;
    return orbits;
}

std::vector<CodePointRange> ranges_of(const icu::UnicodeSet& set) {
    std::vector<CodePointRange> out;
    out.reserve(static_cast<std::size_t>(set.getRangeCount()));
    for (int32_t i = 0; i < set.getRangeCount(); ++i) {
        out.emplace_back(static_cast<char32_t>(set.getRangeStart(i)), static_cast<char32_t>(set.getRangeEnd(i)));
    }
    return normalised(std::move(out));
}

CodePointSet shared_ranges(const icu::UnicodeSet& set) {
    return std::make_shared<const std::vector<CodePointRange>>(ranges_of(set));
}

ClassExpr class_of(const Found& found) {
    if (found.engine_name.empty() || static_cast<std::size_t>(found.set.getRangeCount()) <= MAX_EXPLICIT_RANGES) {
        return ClassExpr::of_set(shared_ranges(found.set));
    }
    if (!found.engine_negated) return engine_property(found.engine_name, shared_ranges(found.set));
    icu::UnicodeSet engine_set = found.set;
    engine_set.complement();
    return ClassExpr::complement_of(engine_property(found.engine_name, shared_ranges(engine_set)));
}

// ICU's name matching also skips tabs and line breaks, the dialect's does not: a name holding one names nothing.
bool has_skipped_space(const std::string& n) { return n.find_first_of("\t\n\v\f\r") != std::string::npos; }

// Resolves a bare name (or single letter): a binary property, else a general category, else a script. A name
// that is some other property ("Script", "Bidi_Class") is not a class on its own.
PropertyLookup lookup_name(const std::string& n, std::optional<Found>& found) {
    if (has_skipped_space(n)) return PropertyLookup::property_not_found;
    // "cf", "sc" and "lc" are property aliases too, but here they mean the general categories Cf, Sc and LC.
    if (n != "cf" && n != "sc" && n != "lc") {
        if (auto other = other_property_set(n)) {
            found = Found{*other, ""};
            return PropertyLookup::found;
        }
        UProperty property = u_getPropertyEnum(n.c_str());
        if (property != UCHAR_INVALID_CODE) {
            found = binary_property(property);
            return found ? PropertyLookup::found : PropertyLookup::property_not_found;
        }
    }
    if (PropertyLookup result = general_category(n, found); result != PropertyLookup::property_not_found) return result;
    return script(n, UCHAR_SCRIPT, found);
}

PropertyLookup lookup_value(const std::string& name, const std::string& value, std::optional<Found>& found) {
    if (other_property_set(name)) return PropertyLookup::value_not_found;
    if (has_skipped_space(name)) return PropertyLookup::property_not_found;
    UProperty property = u_getPropertyEnum(name.c_str());
    if (property == UCHAR_INVALID_CODE || std::find(ICU_ONLY.begin(), ICU_ONLY.end(), property) != ICU_ONLY.end()) {
        return PropertyLookup::property_not_found;
    }
    if (has_skipped_space(value)) return PropertyLookup::value_not_found;
    PropertyLookup result = PropertyLookup::value_not_found;
    switch (property) {
        case UCHAR_GENERAL_CATEGORY:
            result = general_category(value, found);
            break;
        case UCHAR_SCRIPT:
        case UCHAR_SCRIPT_EXTENSIONS:
            result = script(value, property, found);
            break;
        case UCHAR_AGE:
            if ((found = age(value))) result = PropertyLookup::found;
            break;
        case UCHAR_GRAPHEME_CLUSTER_BREAK:
        case UCHAR_SENTENCE_BREAK:
        case UCHAR_WORD_BREAK:
            result = break_value(property, value, found);
            break;
        default:
            break;
    }
    return result == PropertyLookup::found ? result : PropertyLookup::value_not_found;
}

}  // namespace

PropertyLookup property_class(std::string_view name, const std::optional<std::string_view>& value, bool not_equal,
                              bool case_insensitive, ClassExpr& out) {
    std::optional<Found> found;
    PropertyLookup result = value ? lookup_value(normalise_name(name), normalise_name(*value), found)
                                  : lookup_name(normalise_name(name), found);
    if (result != PropertyLookup::found) return result;
    out = class_of(*found);
    if (case_insensitive) out = case_closure(std::move(out));
    if (not_equal) out = ClassExpr::complement_of(std::move(out));
    return PropertyLookup::found;
}

ClassExpr case_closure(ClassExpr e) {
    CodePointSet members = code_points(e);
    std::vector<CodePointRange> closed = case_orbits().closure(*members);
    if (closed == *members) return e;
    // A class the engine names stays named, with the few variants it lacks listed beside it.
    std::vector<CodePointRange> extra = intersection_of(closed, complement_of(*members));
    if (e.kind != ClassExpr::Kind::ranges && extra.size() <= MAX_EXPLICIT_RANGES) {
        return ClassExpr::combine(ClassExpr::Kind::union_of, std::move(e), ClassExpr::of_ranges(std::move(extra)));
    }
    return ClassExpr::of_ranges(std::move(closed));
}

std::optional<std::vector<CodePointRange>> case_variants(char32_t c) {
    const std::vector<UChar32>* orbit = case_orbits().orbit(static_cast<UChar32>(c));
    if (orbit == nullptr) return std::nullopt;
    std::vector<CodePointRange> out;
    for (UChar32 member : *orbit) out.emplace_back(member, member);
    return normalised(std::move(out));
}

namespace {

CodePointSet property_members(UProperty property) {
    return std::make_shared<const std::vector<CodePointRange>>(ranges_of(int_property_set(property, 1)));
}

}  // namespace

ClassExpr word_class() {
    static const ClassExpr w = [] {
        // The ASCII members first: the engine answers them from a bitmap before it looks up any property.
        ClassExpr u = ClassExpr::of_ranges(ascii_word_ranges());
        for (std::string_view name : text::WORD_CHARACTER_PROPERTIES) {
            auto members = std::make_shared<const std::vector<CodePointRange>>(normalised(text::word_character_part(name)));
            u = ClassExpr::combine(ClassExpr::Kind::union_of, std::move(u),
                                   engine_property(std::string(name), std::move(members)));
        }
        return u;
    }();
    return w;
}

ClassExpr digit_class() {
    static const ClassExpr d = ClassExpr::of_set(shared_ranges(general_category_set(U_GC_ND_MASK)));
    return d;
}

std::vector<CodePointRange> ascii_word_ranges() {
    std::vector<CodePointRange> out;
    for (auto [first, last] : text::ASCII_WORD_RANGES) out.emplace_back(first, last);
    return normalised(std::move(out));
}

bool is_word_character(char32_t c, bool ascii) {
    return ascii ? text::is_ascii_word_character(c) : text::is_word_character(c);
}

WordRelation word_relation(const std::vector<CodePointRange>& ranges, bool ascii) {
    static const CodePointSet unicode_word = code_points(word_class());
    static const std::vector<CodePointRange> ascii_word = ascii_word_ranges();
    // Both sides are normalised, and so is their intersection: it equals `ranges` exactly when `ranges` lies inside.
    std::vector<CodePointRange> common = intersection_of(ranges, ascii ? ascii_word : *unicode_word);
    if (common == ranges) return WordRelation::inside;
    if (common.empty()) return WordRelation::outside;
    return WordRelation::mixed;
}

ClassExpr space_class() {
    static const ClassExpr s = ClassExpr::of_set(property_members(UCHAR_WHITE_SPACE));
    return s;
}

bool has_case_variants(char32_t c) { return case_orbits().has_variants(static_cast<UChar32>(c)); }

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

}  // namespace vexhold::regex::detail
