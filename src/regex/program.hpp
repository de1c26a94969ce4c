#pragma once
// One compiled PCRE2 pattern and the search primitive every query is built on: JIT-compiled code searched with a
// per-thread JIT stack that grows as needed, the interpreter as fallback when that stack still runs out, and a
// match budget on every search so that a backtracking blow-up ends in BudgetExceeded instead of running on.
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "regex.hpp"
#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

class Program {
public:
    // `pattern` comes from one of the translators. `syntax` says who wrote the original: a dialect pattern that the
    // engine cannot hold is the caller's error (InvalidArgument); a fixed pattern that fails is a module fault.
    Program(const Pcre2Pattern& pattern, Syntax syntax);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Searches `text` from byte `start` (text before it stays visible to look-behind). Fills `data` and returns true
    // on a match; false when there is none. Throws BudgetExceeded when the search exhausts its budget.
    bool search(std::string_view text, std::size_t start, pcre2_match_data* data) const;

    // Room for the offsets of every group, as captures need.
    pcre2_match_data* new_match_data() const;
    // The groups of the source pattern, group 0 included.
    std::size_t group_count() const noexcept { return groups_.size(); }
    // The offsets of every source group from the engine's offsets of a match (npos for a group that did not match).
    std::vector<std::size_t> group_offsets(pcre2_match_data* data) const;

private:
    static pcre2_code* compile(const std::string& text, std::uint32_t options, Syntax syntax);
    bool run(pcre2_code* code, std::string_view text, std::size_t start, pcre2_match_data* data) const;
    bool search_from_anchors(std::string_view text, std::size_t start, pcre2_match_data* data) const;
    bool may_precede_anchor(char32_t c) const;

    pcre2_code* code_ = nullptr;
    // With an anchor character (see Pcre2Pattern): the same pattern anchored at its start offset, and what may come
    // before the anchor.
    pcre2_code* anchored_ = nullptr;
    pcre2_code* from_anchor_ = nullptr;  // the part from the anchor on, anchored
    char anchor_ = 0;
    std::vector<CodePointRange> before_;
    std::vector<std::vector<std::uint32_t>> groups_;  // source group -> engine groups, earliest copy first
};

// Match data with room for the whole match only, enough to learn whether and where a pattern matches.
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;
MatchData whole_match_data();

// True when `text` is well-formed UTF-8. The engine is told not to check subjects itself, because it would re-check
// the rest of the text on every search of a match loop.
bool is_valid_utf8(std::string_view text) noexcept;

}  // namespace vexhold::regex::detail
