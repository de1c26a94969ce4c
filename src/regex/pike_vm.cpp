#include "pike_vm.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "text/utf8.hpp"
#include "text/word_character.hpp"

namespace vexhold::regex::detail {

void ThreadList::resize(std::size_t states, std::size_t slots_per_thread) {
    if (dense_.size() != states) {
        dense_.assign(states, 0);
        sparse_.assign(states, 0);
    }
    slots_per_thread_ = slots_per_thread;
    if (slots_.size() != states * slots_per_thread) slots_.assign(states * slots_per_thread, 0);
    threads_.reserve(states);
    clear();
}

namespace {

constexpr std::size_t UNSET = std::string_view::npos;
// Stands for the character before the text's start or after its end: no character at all.
constexpr char32_t NO_CHARACTER = 0xFFFFFFFF;
constexpr std::uint32_t EXPLORE = 0xFFFFFFFF;

// The text around one position, as the assertions read it.
struct Position {
    std::size_t at;
    std::size_t size;  // of the text
    char32_t before, after;
};

bool is_word(char32_t c, bool ascii) {
    if (c == NO_CHARACTER) return false;
    if (ascii) return text::is_ascii_word_character(c);
    return text::WordCharacterTable::get().contains(c);
}

bool holds(Assertion a, bool ascii, const Position& p) {
    switch (a) {
        case Assertion::start_text: return p.at == 0;
        case Assertion::end_text: return p.at == p.size;
        case Assertion::start_line: return p.at == 0 || p.before == '\n';
        case Assertion::end_line: return p.at == p.size || p.after == '\n';
        case Assertion::start_line_crlf: return p.at == 0 || p.before == '\n' || (p.before == '\r' && p.after != '\n');
        case Assertion::end_line_crlf: return p.at == p.size || p.after == '\r' || (p.after == '\n' && p.before != '\r');
        default: break;
    }
    bool word_before = is_word(p.before, ascii), word_after = is_word(p.after, ascii);
    switch (a) {
        case Assertion::word_boundary: return word_before != word_after;
        case Assertion::not_word_boundary: return word_before == word_after;
        case Assertion::word_start: return !word_before && word_after;
        case Assertion::word_end: return word_before && !word_after;
        case Assertion::word_start_half: return !word_before;
        case Assertion::word_end_half: return !word_after;
        default: return false;
    }
}

void copy_slots(const std::size_t* from, std::size_t* to, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k) to[k] = from[k];  // two slots, most often: no call to memmove
}

// Adds `start` and every state it reaches without consuming a character to `list`, depth first in priority
// order, skipping states already in the list: the first thread to reach a state at a position owns it.
// `slots` holds the arriving thread's slots; captures passed on the way are recorded for the states reached.
void follow(const Nfa& nfa, ThreadList& list, std::uint32_t start, const Position& p, std::size_t* slots,
            std::size_t slot_count, std::vector<PikeScratch::Frame>& stack) {
    std::uint32_t id = start;
    while (true) {
        while (list.reach(id)) {
            const NfaState& s = nfa.state(id);
            if (s.kind == NfaState::Kind::union_of) {
                const std::uint32_t* alternatives = nfa.alternatives().data() + s.first_alternative;
                for (std::uint32_t k = s.alternative_count; k-- > 1;) stack.push_back({alternatives[k], EXPLORE, 0});
                id = alternatives[0];
            } else if (s.kind == NfaState::Kind::capture) {
                if (s.slot < slot_count) {
                    stack.push_back({0, s.slot, slots[s.slot]});
                    slots[s.slot] = p.at;
                }
                id = s.next;
            } else if (s.kind == NfaState::Kind::look) {
                if (!holds(s.look, s.ascii_word, p)) break;
                id = s.next;
            } else {
                if (s.kind != NfaState::Kind::fail) copy_slots(slots, list.add_thread(id), slot_count);
                break;
            }
        }
        // The next alternative waiting, after restoring the slots of the paths it returns from.
        while (true) {
            if (stack.empty()) return;
            const PikeScratch::Frame frame = stack.back();
            stack.pop_back();
            if (frame.restore_slot == EXPLORE) {
                id = frame.state;
                break;
            }
            slots[frame.restore_slot] = frame.value;
        }
    }
}

char32_t character_at(std::string_view text, std::size_t at, std::size_t& length) {
    if (at >= text.size()) {
        length = 0;
        return NO_CHARACTER;
    }
    std::size_t i = at;
    char32_t c = text::utf8::decode_valid(text, i);
    length = i - at;
    return c;
}

char32_t character_before(std::string_view text, std::size_t at) {
    if (at == 0) return NO_CHARACTER;
    std::size_t i = at;
    return text::utf8::decode_valid_backward(text, i);
}

// The first position from `at` on whose byte may start a match; the text's size when there is none.
std::size_t skip_to_start(const std::vector<bool>& start_bytes, std::string_view text, std::size_t at) {
    while (at < text.size() && !start_bytes[static_cast<unsigned char>(text[at])]) ++at;
    return at;
}

}  // namespace

bool pike_search(const Nfa& nfa, std::string_view text, std::size_t start, std::span<std::size_t> found,
                 PikeScratch& scratch) {
    const std::size_t slot_count = found.size();
    const std::size_t n = text.size();
    scratch.current.resize(nfa.states().size(), slot_count);
    scratch.following.resize(nfa.states().size(), slot_count);
    scratch.slots.resize(slot_count);
    ThreadList* current = &scratch.current;
    ThreadList* following = &scratch.following;
    const std::vector<bool>& start_bytes = nfa.start_bytes();

    bool matched = false;
    std::size_t at = start, length = 0;
    char32_t before = character_before(text, at);
    char32_t here = character_at(text, at, length);
    while (true) {
        if (current->empty()) {
            if (matched || (nfa.anchored_at_start() && at > start)) break;
            if (!start_bytes.empty()) {
                std::size_t next = skip_to_start(start_bytes, text, at);
                if (next == n) break;  // no match can start, and none is empty
                if (next != at) {
                    // The states reached at the old position (an assertion that failed there, say) say nothing
                    // about the new one.
                    current->clear();
                    at = next;
                    before = character_before(text, at);
                    here = character_at(text, at, length);
                }
            }
        }
        if (!matched) {
            std::fill(scratch.slots.begin(), scratch.slots.end(), UNSET);
            follow(nfa, *current, nfa.start(), Position{at, n, before, here}, scratch.slots.data(), slot_count,
                   scratch.stack);
        }
        const std::size_t after = at + length;
        std::size_t next_length = 0;
        char32_t next = NO_CHARACTER;
        bool next_read = false;
        for (const std::uint32_t id : current->threads()) {
            const NfaState& s = nfa.state(id);
            if (s.kind == NfaState::Kind::match) {
                // A match drops every thread of lower priority; those of higher priority run on and may end later.
                copy_slots(current->slots(id), found.data(), slot_count);
                matched = true;
                break;
            }
            if (here == NO_CHARACTER) continue;
            const bool takes = s.kind == NfaState::Kind::literal ? s.literal == here
                             : s.kind == NfaState::Kind::char_set && nfa.set(s.set).contains(here);
            if (!takes) continue;
            if (!next_read) {
                next = character_at(text, after, next_length);
                next_read = true;
            }
            copy_slots(current->slots(id), scratch.slots.data(), slot_count);
            follow(nfa, *following, s.next, Position{after, n, here, next}, scratch.slots.data(), slot_count,
                   scratch.stack);
        }
        if (at >= n) break;
        std::swap(current, following);
        following->clear();
        if (!next_read) next = character_at(text, after, next_length);
        at = after;
        before = here;
        here = next;
        length = next_length;
    }
    return matched;
}

}  // namespace vexhold::regex::detail
