// The hand-written word scanners and the fast lowercasing against what they stand in for, on generated text full
// of the characters where the rules differ: the two fixed word patterns compiled by the regex layer, ICU's own
// lowercase mapping and a plain White_Space split. The module shows none of these spans, only sets built from
// them. Also the UTF-8 readers against ICU's, on bytes no host string holds. Exits non-zero when any check fails.
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "regex/regex.hpp"
#include "types/error.hpp"
#include "text/text_word_sets.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"
#include "text/utf8_text.hpp"
#include "text/utf8_validation.hpp"
#include "text/word_character.hpp"
#include "text/word_scan.hpp"

namespace {

using vexhold::testing::check;
using namespace vexhold;
using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
using text::utf8::encoded;

// The regex engine knows Unicode 14; characters assigned later would differ for that reason alone.
bool known_to_both(char32_t c) {
    if (c >= 0xD800 && c < 0xE000) return false;
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(c), age);
    return age[0] != 0 && (age[0] < 14 || (age[0] == 14 && age[1] == 0));
}

// Characters where words, phrases, whitespace or lowercasing take a turn, mixed with random ones of any plane.
class TextMaker {
public:
    explicit TextMaker(std::uint64_t seed) : random_(seed) {
        for (char c : std::string_view("aAzZbcNYM09_ '.-,;:\t\n\r\x0b\x0c")) pool_.push_back(static_cast<unsigned char>(c));
        pool_.insert(pool_.end(), {
            0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0x180E, 0x200B,  // spaces
            0x301, 0x903, 0x20DD, 0x200C, 0x200D, 0x203F, 0xFF3F, 0x2D, 0xB2, 0xBD, 0x216B, 0x24D0,  // word edges
            0xE9, 0xC9, 0x915, 0x93E, 0x4E2D, 0x3A3, 0x3C3, 0x3C2, 0x391, 0x130, 0x131, 0x23A, 0x1E9E, 0xDF,  // case
            0x212A, 0x17F, 0x1D400, 0x10400, 0x1F600, 0x2019, 0xB7, 0x345,
        });
    }

    std::string text(std::size_t characters) {
        std::string out;
        for (std::size_t i = 0; i < characters; ++i) out += encoded(next_character());
        return out;
    }

    // Runs of ASCII word characters in any case, up to three times as long as the scanners' eight-byte step,
    // each followed by one character of the pool.
    std::string words(std::size_t count) {
        static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
        std::string out;
        for (std::size_t w = 0; w < count; ++w) {
            const bool capitalised = random_() % 2 == 0;
            for (std::size_t i = 0, n = 1 + random_() % 24; i < n; ++i) {
                // Mostly small letters after a capital, so that many runs form phrases.
                if (capitalised && i == 0) out += static_cast<char>('A' + random_() % 26);
                else if (capitalised && random_() % 16 != 0) out += static_cast<char>('a' + random_() % 26);
                else out += letters[random_() % letters.size()];
            }
            out += encoded(pool_[random_() % pool_.size()]);
        }
        return out;
    }

private:
    char32_t next_character() {
        if (random_() % 4 != 0) return pool_[random_() % pool_.size()];
        for (;;) {
            auto c = static_cast<char32_t>(random_() % 0x30000);
            if (known_to_both(c)) return c;
        }
    }

    std::mt19937_64 random_;
    std::vector<char32_t> pool_;
};

Spans regex_spans(const regex::Regex& re, std::string_view text) {
    Spans spans;
    re.for_each_match(text, [&](regex::Match m) { spans.emplace_back(m.start, m.end); });
    return spans;
}

// Calls `visit(phrase)` for every capitalised phrase of `text`, left to right, as TextWordSets finds them: its word
// runs joined by a PhraseChain.
template <class Visit>
void for_each_capitalised_phrase(std::string_view text, Visit&& visit) {
    text::PhraseChain chain(text);
    text::for_each_word_run(text, [&](const text::WordRun& run) { chain.add(run, visit); });
    chain.finish(visit);
}

template <class ForEach>
Spans scanner_spans(std::string_view text, ForEach for_each) {
    Spans spans;
    for_each(text, [&](std::string_view piece) {
        auto start = static_cast<std::size_t>(piece.data() - text.data());
        spans.emplace_back(start, start + piece.size());
    });
    return spans;
}

std::set<std::string> as_set(const text::WordViewSet& words) { return {words.begin(), words.end()}; }

std::set<std::string> regex_set(const regex::Regex& re, std::string_view text) {
    std::set<std::string> found;
    re.for_each_match(text, [&](regex::Match m) { found.emplace(text.substr(m.start, m.end - m.start)); });
    return found;
}

std::string icu_lowercase(std::string_view text) {
    std::string out(text.size() * 2 + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t size = icu::CaseMap::utf8ToLower("", 0, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                             static_cast<int32_t>(out.size()), nullptr, status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(size) : 0);
    return out;
}

std::vector<std::string_view> white_space_split(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = std::string_view::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t at = i;
        bool space = u_isUWhiteSpace(static_cast<UChar32>(text::utf8::decode(text, i))) != 0;
        if (!space && start == std::string_view::npos) start = at;
        if (space && start != std::string_view::npos) {
            pieces.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        }
    }
    if (start != std::string_view::npos) pieces.push_back(text.substr(start));
    return pieces;
}

void report(bool same, const char* what, std::string_view text) {
    check(same, what);
    if (same) return;
    std::fprintf(stderr, "  text:");
    for (unsigned char c : text) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
}

void scanners_find_what_the_patterns_find() {
    const regex::Regex words(R"(\b\w+\b)");
    const regex::Regex phrases(R"(\b[A-Z][a-z]+(?:\s+[A-Z][a-z]+)*\b)");
    TextMaker maker(12);
    // One object reads every text in turn, as a batch does, beside a fresh one per text.
    text::TextWordSets reused;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = round % 2 == 0 ? maker.text(1 + round % 40) : maker.words(1 + round % 12);
        report(scanner_spans(text, [](std::string_view t, auto&& visit) {
                   text::for_each_word_run(t, [&](const text::WordRun& run) { visit(run.text); });
               }) == regex_spans(words, text),
               "word runs are the matches of \\b\\w+\\b", text);
        report(scanner_spans(text, [](std::string_view t, auto&& visit) {
                   for_each_capitalised_phrase(t, visit);
               }) == regex_spans(phrases, text),
               "capitalised phrases are the matches of the phrase pattern", text);

        const text::TextWordSets sets(text);
        const std::string lowered = icu_lowercase(text);
        report(as_set(sets.regex_word_set()) == regex_set(words, lowered), "one-pass words of the lowercased text",
               text);
        report(as_set(sets.entity_phrase_set()) == regex_set(phrases, text), "one-pass phrases", text);
        reused.read(text);
        report(as_set(reused.regex_word_set()) == as_set(sets.regex_word_set()) &&
                   as_set(reused.entity_phrase_set()) == as_set(sets.entity_phrase_set()),
               "a reused reader gives the sets of a fresh one", text);
    }
}

void lowercasing_matches_icu() {
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string one = encoded(c);
        const std::string lowered = text::to_lowercase(one);
        if (lowered != icu_lowercase(one)) report(false, "each character lowercases as ICU maps it", one);
        // Lowercasing never makes a word character of a non-word character or the reverse.
        bool word = text::is_word_character(c);
        std::size_t i = 0;
        while (i < lowered.size()) {
            if (text::is_word_character(text::utf8::decode(lowered, i)) != word) {
                report(false, "lowercasing keeps each character's standing as a word character", one);
            }
        }
    }
    TextMaker maker(34);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = maker.text(1 + round % 60);
        report(text::to_lowercase(text) == icu_lowercase(text), "texts lowercase as ICU maps them", text);
    }
    // The capital sigma among cased letters, case-ignorable ones (apostrophes, points, marks, the soft hyphen,
    // U+0345 which is both) and others: its final form depends on what lies around it.
    const char32_t around_sigma[] = {0x3A3, 0x3A3, 0x391, 0x3B1, 0x27, 0x2E, 0x3A, 0x301, 0x345, 0xAD, 0x2019,
                                     0x20, 0x78, 0x31, 0x130, 0x1D400, 0x2C, 0x5F};
    std::mt19937_64 random(78);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (std::size_t i = 0, n = 1 + random() % 12; i < n; ++i) {
            text += encoded(around_sigma[random() % std::size(around_sigma)]);
        }
        report(text::to_lowercase(text) == icu_lowercase(text), "the capital sigma lowercases as ICU maps it", text);
    }
}

void word_splitting_matches_white_space() {
    TextMaker maker(56);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = maker.text(1 + round % 40);
        std::vector<std::string_view> pieces;
        text::for_each_word(text, [&](std::string_view piece) { pieces.push_back(piece); });
        report(pieces == white_space_split(text), "words are the pieces between White_Space", text);
    }
}

// Every scalar value encodes as ICU writes it, and decodes back forward and backward, read as well-formed text and
// as text of any bytes.
void utf8_round_trips_every_scalar() {
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        char bytes[4];
        const std::string_view one(bytes, static_cast<std::size_t>(text::utf8::encode(bytes, c) - bytes));
        std::uint8_t icu[4];
        int32_t icu_size = 0;
        UBool error = false;
        U8_APPEND(icu, icu_size, 4, static_cast<UChar32>(c), error);
        std::size_t forward = 0, valid_forward = 0, backward = one.size(), valid_backward = one.size();
        const std::string_view icu_bytes(reinterpret_cast<const char*>(icu), static_cast<std::size_t>(icu_size));
        const bool same = !error && one == icu_bytes && text::utf8::encoded_length(c) == one.size() &&
                          text::utf8::sequence_length(one[0]) == one.size() &&
                          text::utf8::decode(one, forward) == c && forward == one.size() &&
                          text::utf8::decode_valid(one, valid_forward) == c && valid_forward == one.size() &&
                          text::utf8::decode_backward(one, backward) == c && backward == 0 &&
                          text::utf8::decode_valid_backward(one, valid_backward) == c && valid_backward == 0 &&
                          text::utf8::is_valid(one);
        if (!same) report(false, "each scalar value encodes as ICU writes it and decodes back", one);
    }
}

// Whether ICU reads `bytes` as well-formed UTF-8 (its U8_NEXT refuses overlong forms, surrogates and values beyond
// U+10FFFF).
bool icu_well_formed(std::string_view bytes) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Byte strings made of the bytes where well-formedness turns (the limits of continuation bytes, the leads of overlong
// forms, of surrogates and of values beyond U+10FFFF), with runs of ASCII long enough for the eight-byte skip.
void utf8_reads_any_bytes() {
    const unsigned char turning[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                     0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937_64 random(90);
    for (int round = 0; round < 200000; ++round) {
        std::string bytes;
        for (std::size_t i = 0, n = 1 + random() % 12; i < n; ++i) {
            if (random() % 4 == 0) bytes.append(random() % 12, 'a');
            bytes += static_cast<char>(turning[random() % std::size(turning)]);
        }
        const bool valid = text::utf8::is_valid(bytes);
        report(valid == icu_well_formed(bytes), "UTF-8 is well-formed exactly where ICU reads it so", bytes);
        // Read forward and backward, the characters of any bytes are the same, replacements included.
        std::vector<char32_t> forward, backward, valid_forward;
        for (std::size_t i = 0; i < bytes.size();) forward.push_back(text::utf8::decode(bytes, i));
        for (std::size_t i = bytes.size(); i > 0;) backward.push_back(text::utf8::decode_backward(bytes, i));
        std::reverse(backward.begin(), backward.end());
        report(forward == backward, "any bytes decode alike forward and backward", bytes);
        if (!valid) continue;
        for (std::size_t i = 0; i < bytes.size();) valid_forward.push_back(text::utf8::decode_valid(bytes, i));
        report(valid_forward == forward, "well-formed text decodes alike in both readers", bytes);
    }
}

// Well-formed characters of each length, at the limits of each lead's continuation range.
constexpr std::string_view WELL_FORMED[] = {
    "a", "\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xE1\x80\x80", "\xEC\xBF\xBF", "\xED\x9F\xBF",
    "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF3\xBF\xBF\xBF", "\xF4\x8F\xBF\xBF",
};

// Byte runs that make text ill-formed wherever they stand between two characters, or at its end.
constexpr std::string_view ILL_FORMED[] = {
    "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF",  // overlong
    "\xED\xA0\x80", "\xED\xBF\xBF",                                                          // surrogates
    "\xF4\x90\x80\x80", "\xF4\xBF\xBF\xBF", "\xF5\x80\x80\x80", "\xF7\xBF\xBF\xBF",                   // > U+10FFFF
    "\xC2", "\xDF", "\xE0\xA0", "\xED\x9F", "\xE1", "\xF0\x90\x80", "\xF4\x8F", "\xF1",           // cut short
    "\x80", "\xBF", "\xC2\x80\x80", "\xE2\x82\xAC\xBF", "\xF0\x90\x80\x80\x80",                 // stray continuation
    "\xC0", "\xC1", "\xF5", "\xF8", "\xFC", "\xFE", "\xFF", "\xF8\x88\x80\x80\x80", "\xFF\x80",    // bad leads
};

// Well-formed text of `count` characters drawn from WELL_FORMED, mostly ASCII when `ascii_heavy`.
std::vector<std::string_view> characters(std::mt19937_64& random, std::size_t count, bool ascii_heavy) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(ascii_heavy && random() % 4 != 0 ? WELL_FORMED[0] : WELL_FORMED[random() % std::size(WELL_FORMED)]);
    }
    return out;
}

// The vector validator, which reads blocks of 16 or 32 bytes, against the scalar one (held to ICU above): each
// ill-formed run and each well-formed character put between any two characters of the first few blocks, with text
// of several lengths after it, so that every error falls at every place in a block, across block boundaries and in
// the padded last block; every cut of well-formed text; and bytes drawn at random.
void vector_validation_matches_scalar() {
    namespace validation = text::utf8::validation;
    auto agree = [](std::string_view bytes, bool expected, const char* what) {
        report(validation::vectorised(bytes) == expected && validation::scalar(bytes) == expected, what, bytes);
    };
    std::mt19937_64 random(71);
    for (bool ascii_heavy : {true, false}) {
        for (int round = 0; round < 3; ++round) {
            const std::vector<std::string_view> before = characters(random, 110, ascii_heavy);
            const std::vector<std::string_view> after = characters(random, 40, ascii_heavy);
            std::string prefix;
            for (std::string_view c : before) {
                if (prefix.size() > 100) break;
                for (std::size_t tail : {0, 1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 40}) {
                    std::string rest;
                    for (std::size_t i = 0; i < tail && i < after.size(); ++i) rest += after[i];
                    for (std::string_view bad : ILL_FORMED) {
                        agree(prefix + std::string(bad) + rest, false, "an ill-formed run is found wherever it stands");
                    }
                    for (std::string_view good : WELL_FORMED) {
                        agree(prefix + std::string(good) + rest, true, "well-formed text passes");
                    }
                }
                prefix += c;
            }
            std::string whole;
            std::vector<bool> boundary{true};
            for (std::string_view c : before) {
                whole += c;
                boundary.resize(whole.size(), false);
                boundary.push_back(true);
            }
            for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
                agree(std::string_view(whole).substr(0, cut), boundary[cut], "text cut inside a character fails");
            }
        }
    }
    const unsigned char turning[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                     0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 100000; ++round) {
        std::string bytes;
        for (std::size_t n = random() % 100; bytes.size() < n;) {
            const auto roll = random() % 8;
            if (roll == 0) bytes += static_cast<char>(turning[random() % std::size(turning)]);
            else if (roll == 1) bytes.append(random() % 40, 'a');
            else bytes += WELL_FORMED[random() % std::size(WELL_FORMED)];
        }
        agree(bytes, validation::scalar(bytes), "the validators agree on any bytes");
    }
}

// Text of unknown origin is checked when it becomes a Utf8Text, and a regex search of a plain view checks it.
void unchecked_text_is_checked_once() {
    auto refused = [](auto&& make) {
        try {
            make();
        } catch (const vexhold::InternalFault&) {
            return true;
        }
        return false;
    };
    const std::string long_text = std::string(100, 'a') + "\xED\xA0\x80";
    check(refused([&] { text::Utf8Text checked(long_text); }), "ill-formed text is no Utf8Text");
    check(refused([&] { regex::Regex("a").count(long_text); }), "a search of ill-formed text is a fault");
    check(text::Utf8Text(std::string_view(long_text).substr(0, 100)).view().size() == 100, "well-formed text is one");
}

}  // namespace

int main() {
    scanners_find_what_the_patterns_find();
    lowercasing_matches_icu();
    word_splitting_matches_white_space();
    utf8_round_trips_every_scalar();
    utf8_reads_any_bytes();
    vector_validation_matches_scalar();
    unchecked_text_is_checked_once();
    return vexhold::testing::finish("text_test");
}
