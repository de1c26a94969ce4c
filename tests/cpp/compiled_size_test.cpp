// The compiled-size limit where the host cannot see it: a pattern compiled on its own may be searched with literal
// searchers alone, building no automaton, so that no size limit applies to it; a set of patterns always builds one
// (PiiScanner compiles its patterns as a set too, so the host only ever sees the set's answer). Every answer below
// is the reference engine's.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "regex/regex.hpp"
#include "types/error.hpp"

using vexhold::testing::check;
using namespace vexhold::regex;

namespace {

// Words of 60 random letters: their trie shares almost nothing, so 2999 of them make an automaton over 10 MiB.
std::string long_words(std::size_t count) {
    std::uint64_t state = 42;
    std::string out;
    for (std::size_t w = 0; w < count; ++w) {
        if (w > 0) out += '|';
        for (int i = 0; i < 60; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            out += static_cast<char>('a' + (state >> 33) % 26);
        }
    }
    return out;
}

bool refused(auto build) {
    try {
        build();
    } catch (const vexhold::InvalidArgument&) {
        return true;
    }
    return false;
}

void test_alternation_of_literals() {
    std::string words = long_words(3000), fewer = long_words(2999);
    check(!refused([&] { Regex re(words); }), "3000 literals: searched without an automaton");
    check(refused([&] { Regex re(fewer); }), "2999 literals: an automaton over the limit");
    check(refused([&] { Regex re("x(?:" + words + ")"); }), "literals after a prefix build the automaton");
    std::string_view set[] = {words};
    check(refused([&] { RegexSet s(set); }), "a set builds its automaton even for 3000 literals");
}

// \w{1000} alone passes the limit; each pattern is accepted exactly when its other branches make its matches a
// known list of literals.
void test_exact_literal_prefixes() {
    struct Case {
        std::string_view pattern;
        bool accepted;
    } cases[] = {
        {R"(foo|bar|foo\w{1000})", true},          // foo is preferred wherever the last branch could match
        {R"(x??y|y\w{1000})", true},               // y, preferred over xy
        {R"(x|(?:[a&&b]y){200000})", true},        // the second branch never matches
        {R"([abc][123]|a1\w{1000})", true},
        {R"(x?y|y\w{1000})", false},               // xy, then y: y\w... is only partly known
        {R"(a|a\w{1000})", false},                 // a as a match and as a beginning: only a beginning
        {R"(foobar1|foobar2|foobar1\w{1000})", false},  // searched as their common prefix
        {R"(Qa|Qb|Qa\w{1000})", false},            // a short prefix with a rare first byte is searched alone
        {R"(ab|ac|ab\w{1000})", true},             // a common first byte is not
        {R"((foo)|bar|foo\w{1000})", false},       // a group needs the automaton
        {R"(\bfoo|bar|foo\w{1000})", false},       // so does a look
    };
    for (const Case& c : cases) {
        check(refused([&] { Regex re(c.pattern); }) != c.accepted, c.pattern);
    }
}

}  // namespace

int main() {
    test_alternation_of_literals();
    test_exact_literal_prefixes();
    return vexhold::testing::finish("compiled_size_test");
}
