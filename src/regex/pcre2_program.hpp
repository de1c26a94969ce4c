#pragma once
// One pattern compiled for PCRE2, the fast path of searches: JIT-compiled code searched with a per-thread JIT
// stack that grows as needed. Every start position a search tries is bounded by a match limit, and the search as a
// whole by the caller's governor; a search that meets either gives up instead of running on, and the caller
// finishes on the linear matcher.
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "governor.hpp"
#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

struct CodeDeleter {
    void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

class Pcre2Program {
public:
    // A caller's pattern answers to the governor: a callout heads it, so that the governor sees every start
    // position. A fixed pattern of the module runs in linear time on PCRE2 and answers to none.
    enum class Use { caller, fixed };
    // Null when PCRE2 cannot hold a caller's pattern (too large, or beyond one of its limits): the pattern then
    // runs on the linear matcher only. For a fixed pattern, such a failure is a fault.
    static std::unique_ptr<const Pcre2Program> compile(const Pcre2Pattern& pattern, Use use);

    enum class Outcome { found, none, gave_up, long_run };
    // Searches `text` from byte `start` (text before it stays visible to look-behind); on `found`, `slots` receives
    // the match's first slots.size() group offsets, start and end each, npos for a group that did not take part.
    // `gave_up` when the governor, a limit or a failure of PCRE2 stopped the search: nothing is known about a match
    // then. `long_run` when no match starts before `slots[0]`, but from there on the search would try every start
    // of a long run of text, each to the run's end: the linear matcher, which passes the run once, should decide it.
    Outcome search(std::string_view text, std::size_t start, std::span<std::size_t> slots, Governor& governor) const;

    std::size_t group_count() const noexcept { return group_count_; }  // group 0 included

private:
    Pcre2Program() = default;
    Outcome run(const pcre2_code* code, std::string_view text, std::size_t start, Governor& governor) const;
    Outcome search_from_anchors(std::string_view text, std::size_t start, std::size_t& run_start,
                                Governor& governor) const;

    Code code_;
    // With an anchor character (see Pcre2Pattern): the same pattern anchored at its start offset, the part from the
    // anchor on, anchored, and what may come before the anchor.
    Code anchored_;
    Code from_anchor_;
    char anchor_ = 0;
    std::vector<CodePointRange> before_;
    std::size_t group_count_ = 1;
    bool fixed_ = false;
};

}  // namespace vexhold::regex::detail
