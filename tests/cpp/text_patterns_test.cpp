// The linear-time rewrites of the text checks' fixed patterns against the patterns as first written, compiled in
// the dialect: on many random texts built from the pieces each pattern cares about (its keywords, digits, commas,
// points, line breaks, runs of whitespace, digits of another script), every match of both, with every group, and
// the split pieces must be the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "heuristics/claim_patterns.hpp"
#include "heuristics/reasoning_steps.hpp"
#include "regex/regex.hpp"

namespace {

using vexhold::testing::check;

struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

// Every match with all its groups, as (start, end) pairs; an unset group is (npos, npos).
std::vector<std::size_t> all_groups(const vexhold::regex::Regex& re, std::string_view text) {
    std::vector<std::size_t> out;
    re.for_each_captures(text, [&](const vexhold::regex::Captures& groups) {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            auto m = groups.get(g);
            out.push_back(m ? m->start : std::string_view::npos);
            out.push_back(m ? m->end : std::string_view::npos);
        }
    });
    return out;
}

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

void compare(const char* name, std::string_view as_written, const vexhold::regex::Regex& rewrite,
             const std::vector<std::string_view>& pieces, std::size_t rounds) {
    const vexhold::regex::Regex original(as_written);
    Random random;
    std::size_t matched = 0;
    for (std::size_t round = 0; round < rounds; ++round) {
        std::string text;
        const std::size_t length = random.below(32);
        for (std::size_t i = 0; i < length; ++i) text += pieces[random.below(pieces.size())];
        const auto expected = all_groups(original, text);
        const bool same = all_groups(rewrite, text) == expected && rewrite.split(text) == original.split(text);
        matched += expected.empty() ? 0 : 1;
        if (!same) std::fprintf(stderr, "%s differs on \"%s\"\n", name, printable(text).c_str());
        check(same, name);
        if (!same) return;
    }
    std::printf("%s: %zu of %zu texts match\n", name, matched, rounds);
    // The pieces must make matches common, or the comparison proves little.
    check(matched * 4 > rounds, name);
}

}  // namespace

int main() {
    namespace claims = vexhold::heuristics::claim_patterns;
    namespace steps = vexhold::heuristics::step_patterns;
    constexpr std::size_t rounds = 40000;

    compare("percent change", claims::PERCENT_CHANGE_AS_WRITTEN, claims::percent_change(),
            {"grew ", "Rose by ", "by ", "5", "12.5", "%", " % ", "of ", " from ", "$", "1,000", "1,1,1", "2.5",
             ",", ".", " ", "  ", "\n", " to ", "to", "tomato ", " million", "K", "m ", "thousand ", "x",
             "\u0663", "grew 5% from 1 to 2", " from 10 ", "to 12"},
            rounds);
    compare("earth population", claims::EARTH_POPULATION_AS_WRITTEN, claims::earth_population(),
            {"earth", "EARTH ", "population", "Population ", " ", "  ", "\n", "\t", "1", "23", "8", ".", ",", "x",
             " billion", "million", "MILLION", "bill", "\u0663", "\u00e9", "earth population 9", "earth ",
             " population ", "5 billion", "7.5 million"},
            rounds);
    compare("speed of light", claims::SPEED_OF_LIGHT_AS_WRITTEN, claims::speed_of_light(),
            {"speed", "Speed", " of ", "of", " light", "light ", "speed of light ", "speed\nof light ", " ", "\n",
             "\t", "1", "29", ",", ".", "x", " km/s", "m/s", "KM/S", "k", "\u0663", "speed of light 1",
             "speed of light ", "3 km/s", "1,5 m/s"},
            rounds);
    compare("numbered step", steps::STEP_NUMBER_AS_WRITTEN, steps::step_number(),
            {"\n", "\n", " ", "\t", "\u00a0", "Step", "Step ", "step ", "1", "12", ".", ")", ":", "x", "\u0663",
             "\n1.", "\n\n"},
            rounds);
    compare("bullet step", steps::STEP_BULLET_AS_WRITTEN, steps::step_bullet(),
            {"\n", "\n", " ", "\t", "\u00a0", "-", "*", "\u2022", "x", "ab", "- ", "\n- ", "\n\n", "\u2028"},
            rounds);
    return vexhold::testing::finish("text_patterns_test");
}
