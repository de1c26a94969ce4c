#pragma once
// What a pattern is compiled into: the automaton the linear matcher runs, and where PCRE2 can read the pattern as
// the dialect does, the PCRE2 program that serves as the fast path.
#include <cstddef>
#include <memory>
#include <vector>

#include "nfa.hpp"
#include "pcre2_program.hpp"
#include "required_byte.hpp"

namespace vexhold::regex::detail {

struct CompiledPattern {
    Nfa nfa;
    std::unique_ptr<const Pcre2Program> fast;  // null: the linear matcher only
    std::vector<RequiredByte> required;        // bytes every match holds
    std::size_t group_count() const noexcept { return nfa.slot_count() / 2; }
};

std::shared_ptr<const CompiledPattern> compile(const ParsedPattern& parsed);

// Which engine searches run on. Outside the regex layer's own tests it stays automatic.
enum class Engine { automatic, pcre2, linear };
void force_engine(Engine engine) noexcept;

}  // namespace vexhold::regex::detail
