// Runs the regex layer for the Python tests, which compare it with the dialect's own engine: one JSON request per
// line on stdin, {"pattern", "text", "engine": "auto" | "pcre2" | "linear"}, one JSON reply per line on stdout,
// {"spans": [[start, end], ...], "pcre2": whether the pattern has a PCRE2 form} or {"error": the refusal's text}.
// Forcing an engine lets the tests hold each engine to the same answers. With "repeat": n, the search runs n times
// and the reply adds "seconds", the fastest run, for the benchmarks.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "regex/compiled_pattern.hpp"
#include "regex/dialect_parser.hpp"
#include "regex/regex.hpp"

namespace {

using namespace vexhold::regex;

nlohmann::json answer(const nlohmann::json& request) {
    const std::string pattern = request.at("pattern");
    const std::string text = request.at("text");
    const std::string engine = request.value("engine", "auto");
    detail::force_engine(engine == "pcre2" ? detail::Engine::pcre2
                         : engine == "linear" ? detail::Engine::linear
                                              : detail::Engine::automatic);
    try {
        auto compiled = detail::compile(detail::parse_dialect(pattern));
        const Utf8Text checked(text);
        nlohmann::json spans;
        double fastest = 0;
        for (int run = 0; run < request.value("repeat", 1); ++run) {
            const auto start = std::chrono::steady_clock::now();
            spans = nlohmann::json::array();
            detail::MatchCursor cursor(*compiled, checked, false);
            while (cursor.next()) spans.push_back({cursor.match().start, cursor.match().end});
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            fastest = run == 0 ? seconds : std::min(fastest, seconds);
        }
        nlohmann::json reply{{"spans", spans}, {"pcre2", compiled->fast != nullptr}};
        if (request.contains("repeat")) reply["seconds"] = fastest;
        return reply;
    } catch (const std::exception& e) {
        return {{"error", e.what()}};
    }
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << answer(nlohmann::json::parse(line)).dump() << std::endl;
    }
}
