// The compiled-size limit where the host cannot see it: a pattern compiled on its own that is an alternation of at
// least 3000 literals is searched without an automaton, so no size limit applies to it, while a set of patterns
// always builds one (PiiScanner compiles its patterns as a set too, so the host only ever sees the set's answer).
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

}  // namespace

int main() {
    std::string words = long_words(3000), fewer = long_words(2999);
    check(!refused([&] { Regex re(words); }), "3000 literals: searched without an automaton");
    check(refused([&] { Regex re(fewer); }), "2999 literals: an automaton over the limit");
    check(refused([&] { Regex re("x(?:" + words + ")"); }), "literals after a prefix build the automaton");
    std::string_view set[] = {words};
    check(refused([&] { RegexSet s(set); }), "a set builds its automaton even for 3000 literals");
    return vexhold::testing::finish("compiled_size_test");
}
