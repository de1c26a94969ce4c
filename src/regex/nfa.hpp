#pragma once
// A pattern as a Thompson automaton over code points, built the way the dialect's engine builds its own (so that a
// simulation with ordered threads gives the dialect's leftmost-first spans, loops over operands that can match
// nothing included): a union state lists its alternatives in priority order, a lazy repetition prefers its exit,
// and `e*` where `e` can match the empty string is built as `(e+)?`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

// A class as the automaton tests it: a bitmap for ASCII, sorted ranges for the rest.
class CharSet {
public:
    explicit CharSet(const std::vector<CodePointRange>& members);
    bool contains(char32_t c) const noexcept {
        if (c < 0x80) return (ascii_[c >> 6] >> (c & 63)) & 1;
        return detail::contains(beyond_ascii_, c);
    }
    // Whether some member's UTF-8 form starts with `lead`.
    bool may_start_with(unsigned char lead) const noexcept;

private:
    std::array<std::uint64_t, 2> ascii_{};
    std::vector<CodePointRange> beyond_ascii_;
};

struct NfaState {
    enum class Kind : std::uint8_t { literal, char_set, union_of, capture, look, match, fail };
    Kind kind = Kind::fail;
    Assertion look = Assertion::start_text;
    bool ascii_word = false;        // look: ASCII word characters
    char32_t literal = 0;           // literal: the one code point it consumes
    std::uint32_t next = 0;         // literal, char_set, capture, look
    std::uint32_t set = 0;          // char_set: index into the automaton's sets
    std::uint32_t slot = 0;         // capture: 2 × group for its start, + 1 for its end
    std::uint32_t first_alternative = 0, alternative_count = 0;  // union_of: a range of alternatives()
};

class Nfa {
public:
    explicit Nfa(const ParsedPattern& parsed);

    const std::vector<NfaState>& states() const noexcept { return states_; }
    const NfaState& state(std::uint32_t id) const noexcept { return states_[id]; }
    const std::vector<std::uint32_t>& alternatives() const noexcept { return alternatives_; }
    const CharSet& set(std::uint32_t index) const noexcept { return sets_[index]; }
    std::uint32_t start() const noexcept { return start_; }
    std::size_t slot_count() const noexcept { return slot_count_; }  // 2 per group, group 0 included

    // Every match starts at the start of the text, so a search gives up once no thread started there is alive.
    bool anchored_at_start() const noexcept { return anchored_at_start_; }
    // Where no thread is alive, a match can only start at a character whose UTF-8 form starts with a byte this
    // table marks; empty when the pattern can match the empty string, where every position counts.
    const std::vector<bool>& start_bytes() const noexcept { return start_bytes_; }

private:
    friend class NfaBuilder;
    void describe_start();

    std::vector<NfaState> states_;
    std::vector<std::uint32_t> alternatives_;
    std::vector<CharSet> sets_;
    std::uint32_t start_ = 0;
    std::size_t slot_count_ = 2;
    bool anchored_at_start_ = false;
    std::vector<bool> start_bytes_;
};

}  // namespace vexhold::regex::detail
