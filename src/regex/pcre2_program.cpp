#include "pcre2_program.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/utf8.hpp"
#include "types/error.hpp"

namespace vexhold::regex::detail {
namespace {

// PCRE2 counts one unit of its match limit per backtracking step, per start position: this bounds the backtracking
// one start position can do (some tens of microseconds), so that the governor, which reads its clock only every
// so many starts, never lets many of them pass unseen.
constexpr std::uint32_t MATCH_LIMIT_PER_START = 10'000;
// The module's own rewrites are written to run in time linear in the text on PCRE2, and one start of theirs may
// rightly run to the end of a long text (a possessive loop over every word of it, a few units per byte). Their
// limit is only a safety net far above any such search: it grows with the text left, and the governor does not
// watch them.
constexpr std::uint64_t FIXED_MATCH_UNITS = 10'000'000;
constexpr std::uint64_t FIXED_MATCH_UNITS_PER_BYTE = 1'000;
// The longest run before an anchor character whose starts are tried one by one, each try covering the rest of
// the run: at most this many bytes tried this many times.
constexpr std::size_t RUN_TRIED_BY_POSITION = 64;
// The interpreter (used only where JIT is not available) keeps its backtracking frames on the heap.
constexpr std::uint32_t INTERPRETER_HEAP_KIB = 64 * 1024;
// The JIT stack is reserved at this size per thread but only touched, page by page, as deep as a search goes.
constexpr std::size_t JIT_STACK_START = 64 * 1024;
constexpr std::size_t JIT_STACK_MAX = 16 * 1024 * 1024;
// Translations add groups around the dialect's own (which are limited to a depth of 250).
constexpr std::uint32_t PARENS_NEST_LIMIT = 4000;
// What heads each program. PCRE2 10.42's JIT remembers where a repetition near the start of a pattern failed and
// fails later starts that reach it no further on ("early fail"), which misses matches when a group of several
// lengths comes before the repetition: (?:a|)x*a over "a" finds nothing. Any item the JIT does not look through
// ends that analysis: a callout, or an empty look-ahead, which costs nothing.
constexpr std::string_view START_BARRIER = "(?=)";
// A caller's pattern calls out to the governor at each start position PCRE2 tries, once the assertions that begin
// the pattern hold there: a start they fail costs a look at one character or two, which the budget per byte
// covers many times over, and on text where they fail at most starts (a word boundary inside a run of digits)
// calling out at every start would cost more than the search itself.
constexpr std::string_view START_CALLOUT = "(?C1)";

std::string program_text(const Pcre2Pattern& pattern, bool fixed) {
    // Wrapped in a group, so that what heads it heads every alternative. A fixed rewrite that places the empty
    // look-ahead itself, after an opening that the JIT may analyse, is compiled as written.
    if (fixed) {
        if (pattern.text.find(START_BARRIER) != std::string::npos) return pattern.text;
        return std::string(START_BARRIER) + "(?:" + pattern.text + ")";
    }
    if (pattern.lead == 0) return std::string(START_CALLOUT) + "(?:" + pattern.text + ")";
    const std::string_view text = pattern.text;
    return std::string(START_BARRIER) + "(?:" + std::string(text.substr(0, pattern.lead)) + std::string(START_CALLOUT) +
           std::string(text.substr(pattern.lead)) + ")";
}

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

int at_start(pcre2_callout_block* block, void* governor) {
    return static_cast<Governor*>(governor)->affordable(block->start_match) ? 0 : PCRE2_ERROR_CALLOUT;
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

// The match context of the calling thread, holding its JIT stack, and the match data its searches fill. Searches
// on one thread never overlap, and a search's offsets are read before the next one starts, so both are reused by
// each of them.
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
        pcre2_set_depth_limit(context_, MATCH_LIMIT_PER_START);
        pcre2_set_heap_limit(context_, INTERPRETER_HEAP_KIB);
    }
    ~ThreadMatchContext() { release(); }
    ThreadMatchContext(const ThreadMatchContext&) = delete;
    ThreadMatchContext& operator=(const ThreadMatchContext&) = delete;

    pcre2_match_context* governed_by(Governor& governor, std::uint32_t match_limit) {
        pcre2_set_callout(context_, at_start, &governor);
        pcre2_set_match_limit(context_, match_limit);
        return context_;
    }

    // Room for `groups` pairs of offsets at least.
    pcre2_match_data* data(std::size_t groups) {
        if (groups > data_groups_) {
            data_.reset(pcre2_match_data_create(static_cast<std::uint32_t>(groups), nullptr));
            if (data_ == nullptr) {
                data_groups_ = 0;
                throw std::bad_alloc();
            }
            data_groups_ = groups;
        }
        return data_.get();
    }

private:
    void release() noexcept {
        if (stack_ != nullptr) pcre2_jit_stack_free(stack_);
        if (context_ != nullptr) pcre2_match_context_free(context_);
    }
    pcre2_match_context* context_ = nullptr;
    pcre2_jit_stack* stack_ = nullptr;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
    std::size_t data_groups_ = 0;
};

ThreadMatchContext& thread_match_context() {
    thread_local ThreadMatchContext context;
    return context;
}

// The whole match and every group of `data` as start and end offsets, npos for a group that did not take part.
void read_groups(pcre2_match_data* data, std::span<std::size_t> slots) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    const std::size_t available = 2 * static_cast<std::size_t>(pcre2_get_ovector_count(data));
    for (std::size_t k = 0; k < slots.size(); ++k) {
        slots[k] = k < available && ovector[k] != PCRE2_UNSET ? ovector[k] : std::string_view::npos;
    }
}

constexpr std::uint32_t OPTIONS = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX | PCRE2_NEVER_BACKSLASH_C;

// Null when PCRE2 refuses the text. A fixed pattern of the module must compile: its failure is a fault.
Code compile_text(const std::string& text, std::uint32_t options, bool fixed) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &error, &offset,
                            compile_context()));
    if (code == nullptr) {
        if (error == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
        if (fixed) {
            throw InternalFault("regex translation does not compile: " + error_text(error) + " at offset " +
                                std::to_string(offset));
        }
        return nullptr;
    }
    // Without JIT (an unsupported platform, or no executable memory) the interpreter runs the same code.
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
}

}  // namespace

std::unique_ptr<const Pcre2Program> Pcre2Program::compile(const Pcre2Pattern& pattern, Use use) {
    const bool fixed = use == Use::fixed;
    std::unique_ptr<Pcre2Program> program(new Pcre2Program());
    program->code_ = compile_text(program_text(pattern, fixed), OPTIONS, fixed);
    if (program->code_ == nullptr) return nullptr;
    program->fixed_ = fixed;
    // The programs anchored at one position are compiled without start optimisations, early fail included. (A
    // fixed pattern is searched whole and has no anchor character.)
    if (pattern.anchor) {
        // One call per candidate position: PCRE2's scan ahead for a required character would cover the rest of the
        // text on every call.
        const std::uint32_t anchored = OPTIONS | PCRE2_ANCHORED | PCRE2_NO_START_OPTIMIZE;
        program->anchored_ = compile_text(pattern.text, anchored, false);
        program->from_anchor_ = compile_text(pattern.from_anchor, anchored, false);
        if (program->anchored_ == nullptr || program->from_anchor_ == nullptr) return nullptr;
        program->anchor_ = *pattern.anchor;
        program->before_ = pattern.before;
    }
    std::uint32_t captures = 0;
    pcre2_pattern_info(program->code_.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    program->group_count_ = static_cast<std::size_t>(captures) + 1;
    return program;
}

Pcre2Program::Outcome Pcre2Program::search(std::string_view text, std::size_t start, std::span<std::size_t> slots,
                                           Governor& governor) const {
    if (!fixed_ && !governor.affordable(start)) return Outcome::gave_up;
    std::size_t run_start = start;
    const Outcome outcome = anchored_ != nullptr ? search_from_anchors(text, start, run_start, governor)
                                                 : run(code_.get(), text, start, governor);
    if (outcome == Outcome::found) read_groups(thread_match_context().data(group_count_), slots);
    if (outcome == Outcome::long_run) slots[0] = run_start;
    return outcome;
}

// A match holds the anchor character, and all it matches before the anchor's first occurrence may precede the
// anchor. So a match that holds a given occurrence starts inside the run of such characters that ends there, and
// none starts before that run unless it holds an earlier occurrence. The part from the anchor on is tried once per
// occurrence; only when it matches is the run tried position by position. Each of those tries may cover the rest
// of the run again, so only a short run is tried so: a long one is left to the linear matcher, which passes it once.
Pcre2Program::Outcome Pcre2Program::search_from_anchors(std::string_view text, std::size_t start,
                                                        std::size_t& run_start, Governor& governor) const {
    std::size_t from = start;
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, anchor_, text.size() - from);
        if (hit == nullptr) return Outcome::none;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (!governor.affordable(at)) return Outcome::gave_up;
        Outcome rest = run(from_anchor_.get(), text, at, governor);
        if (rest == Outcome::gave_up) return rest;
        if (rest == Outcome::none) {
            from = at + 1;
            continue;
        }
        std::size_t first = at;
        while (first > from) {
            std::size_t lead = first;
            if (!contains(before_, text::utf8::decode_valid_backward(text, lead))) break;
            first = lead;
        }
        if (at - first > RUN_TRIED_BY_POSITION) {
            run_start = first;
            return Outcome::long_run;
        }
        for (std::size_t p = first; p <= at;) {
            if (!governor.affordable(p)) return Outcome::gave_up;
            Outcome whole = run(anchored_.get(), text, p, governor);
            if (whole != Outcome::none) return whole;
            p += text::utf8::sequence_length(text[p]);
        }
        from = at + 1;
    }
    return Outcome::none;
}

Pcre2Program::Outcome Pcre2Program::run(const pcre2_code* code, std::string_view text, std::size_t start,
                                        Governor& governor) const {
    // The text is checked once before its searches (text::utf8::is_valid): PCRE2's own check would cover the rest of
    // the text again on every search of a match loop.
    std::uint32_t match_limit = MATCH_LIMIT_PER_START;
    if (fixed_) {
        const std::uint64_t grown = FIXED_MATCH_UNITS + FIXED_MATCH_UNITS_PER_BYTE * (text.size() - start);
        match_limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, UINT32_MAX));
    }
    ThreadMatchContext& context = thread_match_context();
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, PCRE2_NO_UTF_CHECK,
                         context.data(group_count_), context.governed_by(governor, match_limit));
    if (rc >= 0) return Outcome::found;
    if (rc == PCRE2_ERROR_NOMATCH) return Outcome::none;
    // The governor, a limit, or any failure of PCRE2's own (its memory included): the linear matcher, which
    // decides the answer anyway, takes over.
    return Outcome::gave_up;
}

}  // namespace vexhold::regex::detail
