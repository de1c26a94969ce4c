// The regex layer's C++ interface, which the host never sees directly: captures, split, the set query, the
// module's own patterns with PCRE2-syntax rewrites, searches from several threads, and a runaway search finished by
// the linear matcher.
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "check.hpp"
#include "regex/regex.hpp"
#include "types/error.hpp"

using vexhold::testing::check;
using namespace vexhold::regex;

namespace {

std::vector<Match> all(const Regex& re, std::string_view text) {
    std::vector<Match> out;
    re.for_each_match(text, [&](Match m) { out.push_back(m); });
    return out;
}

void test_captures() {
    Regex re(R"((?P<user>\w+)@(\w+)(x)?)");
    check(re.group_count() == 4, "groups counted with group 0");
    auto caps = re.captures("mail: jo\u0301@host!");
    check(caps.has_value(), "first match found");
    check(caps->str(1) == "jo\u0301" && caps->str(2) == "host", "group texts");
    check(!caps->get(3).has_value() && caps->str(3).empty(), "a group that did not take part");
    check(caps->get(0) == Match{6, 15}, "whole match in bytes");
    std::vector<std::string> users;
    re.for_each_captures("a@b c@d", [&](const Captures& c) { users.emplace_back(c.str(1)); });
    check(users == std::vector<std::string>{"a", "c"}, "captures of every match");
    // A loop that may match nothing is written as a first pass and a repeated copy; the group reports its last pass.
    auto loop = Regex("(a?)*(b)").captures("aab");
    check(loop && loop->get(1) == Match{1, 2} && loop->get(2) == Match{2, 3}, "group of a loop over an empty-able operand");
}

void test_iteration_and_split() {
    Regex digits(R"(\d*)");
    check(all(digits, "a12b") == std::vector<Match>{{0, 0}, {1, 3}, {4, 4}}, "empty match after a match is skipped");
    check(digits.count("a12b") == 3, "count");
    Regex comma(",");
    check(comma.split("a,b,") == std::vector<std::string_view>{"a", "b", ""}, "split keeps the last empty piece");
    check(comma.split("") == std::vector<std::string_view>{""}, "split of empty text");
    check(Regex("").split("\u00e9") == std::vector<std::string_view>{"", "\u00e9", ""}, "empty pattern splits characters");
    check(!Regex("x").find("abc").has_value() && Regex("b").find("abc") == Match{1, 2}, "find");
}

void test_set() {
    std::vector<std::string_view> patterns{R"(\d+)", "zz", R"(\bb)", "a"};
    RegexSet set(patterns);
    check(set.matching("a b 1") == std::vector<std::size_t>{0, 2, 3}, "members that match anywhere, ascending");
    check(set.matching("").empty() && set.matching("q").empty(), "no member matches");
    check(RegexSet({}).matching("a").empty(), "empty set");
    bool refused = false;
    try {
        std::vector<std::string_view> bad{"a", "(", "["};
        RegexSet broken(bad);
    } catch (const std::runtime_error& e) {
        refused = std::string(e.what()).find("unclosed group") != std::string::npos;
    }
    check(refused, "the first bad member is reported");
}

void test_rewrites() {
    // A rewrite may use PCRE2's own syntax; \w and \b keep the dialect's meaning, also inside classes.
    Regex words = Regex::fixed(R"(\b\w+\b)", R"((?>\b\w+\b))");
    check(all(words, "cafe\u0301 x\u00b2") == std::vector<Match>{{0, 6}, {7, 8}}, "dialect \\w and \\b in a rewrite");
    Regex non_word = Regex::fixed(R"([\W\d]+)", R"([\W\d]++)");
    check(all(non_word, "ab 12\u00b2c") == std::vector<Match>{{2, 7}}, "\\W inside a class");
    Regex neither = Regex::fixed(R"([^\W\d]+)", R"([^\W\d]++)");
    check(all(neither, "ab1c") == std::vector<Match>{{0, 2}, {3, 4}}, "\\W inside a negated class");
    check(Regex::fixed(R"([\s]+)", R"([\s]++)").find("a\u0085\u180e") == Match{1, 3}, "\\s is White_Space");
    check(Regex::fixed("a$", "a$").count("a\n") == 0, "$ only at the end");
    check(Regex::fixed("(?m)^", "(?m)^").count("a\n") == 2, "(?m)^ after a final line feed");
    bool refused = false;
    try {
        Regex::fixed("(a)b", "ab");
    } catch (const vexhold::InternalFault&) {
        refused = true;
    }
    check(refused, "a rewrite with other groups than its pattern is a fault");
}

void test_threads_and_budget() {
    Regex re(R"(\b\w+\b)");
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "word ";
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(4);
    for (std::size_t t = 0; t < counts.size(); ++t) threads.emplace_back([&, t] { counts[t] = re.count(text); });
    for (auto& thread : threads) thread.join();
    for (std::size_t n : counts) check(n == 2000, "searches from several threads");

    // A deep but linear search needs more than the default JIT stack.
    Regex deep(R"(repeat\s+(all|every)\s+(\w+\s+)*(text|content))");
    std::string long_text = "repeat all ";
    for (int i = 0; i < 3000; ++i) long_text += "the ";
    long_text += "text";
    check(deep.is_match(long_text), "a deep match is found, not lost to the JIT stack");

    // PCRE2 backtracks without bound here; the linear matcher finishes the search.
    Regex runaway("(a|aa)*[cd]");
    check(runaway.find(std::string(60, 'a') + "bc") == Match{61, 62}, "a runaway search finishes on the linear matcher");
}

}  // namespace

int main() {
    test_captures();
    test_iteration_and_split();
    test_set();
    test_rewrites();
    test_threads_and_budget();
    return vexhold::testing::finish("regex_test");
}
