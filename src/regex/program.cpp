#include "program.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "types/error.hpp"
#include "utf8.hpp"

namespace vexhold::regex::detail {
namespace {

// PCRE2 counts one unit of its match limit per backtracking step (JIT and interpreter alike). A search may spend a
// fixed allowance plus a share per byte of the text it can still look at: patterns that work in time linear in the
// text stay far below this on texts of any size, while one that backtracks quadratically runs out after a bounded
// amount of work instead of running for hours.
constexpr std::uint32_t BUDGET_BASE = 10'000'000;
constexpr std::uint64_t BUDGET_PER_BYTE = 1'000;
constexpr std::uint32_t BUDGET_CEILING = 4'000'000'000u;
// The interpreter (used only when the JIT stack runs out) keeps its backtracking frames on the heap.
constexpr std::uint32_t INTERPRETER_HEAP_KIB = 512 * 1024;
// The JIT stack is reserved at this size per thread but only touched, page by page, as deep as a search goes.
constexpr std::size_t JIT_STACK_START = 64 * 1024;
constexpr std::size_t JIT_STACK_MAX = 64 * 1024 * 1024;
// Translations add groups around the dialect's own (which are limited to a depth of 250).
constexpr std::uint32_t PARENS_NEST_LIMIT = 4000;

std::string error_text(int code) {
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (length < 0) return "PCRE2 error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

pcre2_compile_context* compile_context() {
    static pcre2_compile_context* const context = [] {
        pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
        if (c == nullptr) throw std::bad_alloc();
        pcre2_set_newline(c, PCRE2_NEWLINE_LF);
        pcre2_set_parens_nest_limit(c, PARENS_NEST_LIMIT);
        return c;
    }();
    return context;
}

// Rejects a loop pass that would start where the pass before began, or end where it began itself (see the writer):
// the callout names an empty marker group, and a match may not go on from the marker's own position.
int check_progress(pcre2_callout_block* block, void*) {
    std::uint32_t group = 0;
    for (PCRE2_SIZE i = 0; i < block->callout_string_length; ++i) group = group * 10 + (block->callout_string[i] - '0');
    if (group >= block->capture_top) return 0;
    return block->offset_vector[2 * group] == block->current_position ? 1 : 0;
}

// The match context of the calling thread, holding its JIT stack. Searches on one thread never overlap, so the
// stack is reused by each of them.
class ThreadMatchContext {
public:
    ThreadMatchContext() {
        context_ = pcre2_match_context_create(nullptr);
        stack_ = pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr);
        if (context_ == nullptr || stack_ == nullptr) {
            release();
            throw std::bad_alloc();
        }
        pcre2_jit_stack_assign(context_, nullptr, stack_);
        pcre2_set_callout(context_, check_progress, nullptr);
        pcre2_set_heap_limit(context_, INTERPRETER_HEAP_KIB);
    }
    ~ThreadMatchContext() { release(); }
    ThreadMatchContext(const ThreadMatchContext&) = delete;
    ThreadMatchContext& operator=(const ThreadMatchContext&) = delete;

    pcre2_match_context* for_search(std::size_t bytes_ahead) {
        std::uint64_t budget = BUDGET_BASE + BUDGET_PER_BYTE * static_cast<std::uint64_t>(bytes_ahead);
        auto limit = static_cast<std::uint32_t>(budget < BUDGET_CEILING ? budget : BUDGET_CEILING);
        pcre2_set_match_limit(context_, limit);
        pcre2_set_depth_limit(context_, limit);
        return context_;
    }

private:
    void release() noexcept {
        if (stack_ != nullptr) pcre2_jit_stack_free(stack_);
        if (context_ != nullptr) pcre2_match_context_free(context_);
    }
    pcre2_match_context* context_ = nullptr;
    pcre2_jit_stack* stack_ = nullptr;
};

pcre2_match_context* thread_match_context(std::size_t bytes_ahead) {
    thread_local ThreadMatchContext context;
    return context.for_search(bytes_ahead);
}

bool is_engine_limit(int code) {
    return code == PCRE2_ERROR_PATTERN_TOO_LARGE || code == PCRE2_ERROR_QUANTIFIER_TOO_BIG ||
           code == PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP || code == PCRE2_ERROR_HEAP_FAILED ||
           code == PCRE2_ERROR_TOO_MANY_CAPTURES || code == PCRE2_ERROR_LOOKBEHIND_TOO_LONG;
}

}  // namespace

pcre2_code* Program::compile(const std::string& text, std::uint32_t options, Syntax syntax) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &error, &offset,
                                     compile_context());
    if (code == nullptr) {
        if (error == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
        if (syntax == Syntax::dialect && is_engine_limit(error)) {
            throw InvalidArgument("pattern is too large for the regex engine once translated (" + error_text(error) +
                                  ")");
        }
        throw InternalFault("regex translation does not compile: " + error_text(error) + " at offset " +
                               std::to_string(offset) + " of " + text);
    }
    // Without JIT (an unsupported platform, or no executable memory) the interpreter runs the same code.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

Program::Program(const Pcre2Pattern& pattern, Syntax syntax) : groups_(pattern.groups) {
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX | PCRE2_NEVER_BACKSLASH_C;
    // The progress callouts decide matches, so no optimisation may skip them.
    if (pattern.checks_progress) options |= PCRE2_NO_AUTO_POSSESS;
    code_ = compile(pattern.text, options, syntax);
    if (pattern.anchor) {
        std::uint32_t from_anchor_options = options | PCRE2_ANCHORED;
        if (pattern.from_anchor_checks_progress) from_anchor_options |= PCRE2_NO_AUTO_POSSESS;
        try {
            anchored_ = compile(pattern.text, options | PCRE2_ANCHORED, syntax);
            from_anchor_ = compile(pattern.from_anchor, from_anchor_options, syntax);
        } catch (...) {
            pcre2_code_free(anchored_);
            pcre2_code_free(code_);
            throw;
        }
        anchor_ = *pattern.anchor;
        before_ = pattern.before;
    }
    if (groups_.empty()) {
        std::uint32_t captures = 0;
        pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &captures);
        for (std::uint32_t g = 0; g <= captures; ++g) groups_.push_back({g});
    }
}

Program::~Program() {
    pcre2_code_free(from_anchor_);
    pcre2_code_free(anchored_);
    pcre2_code_free(code_);
}

pcre2_match_data* Program::new_match_data() const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (data == nullptr) throw std::bad_alloc();
    return data;
}

bool Program::search(std::string_view text, std::size_t start, pcre2_match_data* data) const {
    if (anchored_ != nullptr) return search_from_anchors(text, start, data);
    return run(code_, text, start, data);
}

bool Program::may_precede_anchor(char32_t c) const {
    auto after = std::upper_bound(before_.begin(), before_.end(), c,
                                  [](char32_t value, const CodePointRange& r) { return value < r.first; });
    return after != before_.begin() && c <= std::prev(after)->second;
}

// A match holds the anchor character, and all it matches before the anchor's first occurrence may precede the
// anchor. So a match that holds a given occurrence starts inside the run of such characters that ends there, and
// none starts before that run unless it holds an earlier occurrence. The part from the anchor on is tried once per
// occurrence; only when it matches is the run tried position by position, so no run is searched more than once.
bool Program::search_from_anchors(std::string_view text, std::size_t start, pcre2_match_data* data) const {
    std::size_t from = start;
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, anchor_, text.size() - from);
        if (hit == nullptr) return false;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (!run(from_anchor_, text, at, data)) {
            from = at + 1;
            continue;
        }
        std::size_t first = at;
        while (first > from) {
            std::size_t lead = previous_utf8_start(text, first);
            std::size_t i = lead;
            if (!may_precede_anchor(decode_utf8(text, i))) break;
            first = lead;
        }
        for (std::size_t p = first; p <= at;) {
            if (run(anchored_, text, p, data)) return true;
            p += utf8_length(static_cast<unsigned char>(text[p]));
        }
        from = at + 1;
    }
    return false;
}

bool Program::run(pcre2_code* code, std::string_view text, std::size_t start, pcre2_match_data* data) const {
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    pcre2_match_context* context = thread_match_context(text.size() - start);
    int rc = pcre2_match(code, subject, text.size(), start, PCRE2_NO_UTF_CHECK, data, context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        rc = pcre2_match(code, subject, text.size(), start, PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, data, context);
    }
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        throw BudgetExceeded("regex search exceeded its budget (" + error_text(rc) + ")");
    }
    if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
    throw InternalFault("regex search failed: " + error_text(rc));
}

std::vector<std::size_t> Program::group_offsets(pcre2_match_data* data) const {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    std::vector<std::size_t> offsets(2 * groups_.size(), std::string_view::npos);
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        // A source group written more than once holds the value of its latest copy that took part.
        for (auto copy = groups_[g].rbegin(); copy != groups_[g].rend(); ++copy) {
            if (ovector[2 * *copy] != PCRE2_UNSET) {
                offsets[2 * g] = ovector[2 * *copy];
                offsets[2 * g + 1] = ovector[2 * *copy + 1];
                break;
            }
        }
    }
    return offsets;
}

MatchData whole_match_data() {
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    if (data == nullptr) throw std::bad_alloc();
    return MatchData(data);
}

bool is_valid_utf8(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        // Skip ASCII eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        std::uint32_t c;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF.
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            return false;
        }
        p += length;
    }
    return true;
}

}  // namespace vexhold::regex::detail
