/*
 * Turns a parsed pattern into a compact automaton in three steps. NfaBuilder compiles each node
 * into pieces joined by patch calls, where the order of the calls on a union fixes the priority of
 * its alternatives. finish then skips empty pieces and single-alternative unions and numbers the
 * remaining pieces into Nfa's states, alternative lists and character sets. describe_start finally
 * walks what the start reaches without consuming a character, to learn whether every match is
 * anchored at the start of the text and which first bytes can begin one; CharSet supplies that
 * byte test and the membership test.
 */
#include "nfa.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "dialect_parser.hpp"
#include "text/utf8.hpp"

namespace vexhold::regex::detail {

// ASCII members go into a 128-bit map, bit c & 63 of word c >> 6 (for 'A', 0x41, word 1 bit 1);
// the part of each range at or above 0x80 is kept as a range, in the order of `members`, which
// may_start_with's binary search needs to be ascending.
CharSet::CharSet(const std::vector<CodePointRange>& members) {
    for (auto [lo, hi] : members) {
        for (char32_t c = lo; c <= std::min<char32_t>(hi, 0x7F); ++c) ascii_[c >> 6] |= std::uint64_t{1} << (c & 63);
        if (hi >= 0x80) beyond_ascii_.emplace_back(std::max<char32_t>(lo, 0x80), hi);
    }
}

// Whether some member's UTF-8 encoding can begin with `lead`: the lead fixes the top bits of the
// code point, so the candidates form one interval, and the answer is whether any range beyond
// ASCII overlaps it.
bool CharSet::may_start_with(unsigned char lead) const noexcept {
    if (lead < 0x80) return contains(lead);
    const std::size_t length = text::utf8::well_formed_length(lead);
    if (length == 0) return false;  // a continuation byte or a byte UTF-8 never uses
    // The lead's bits are the code point's highest; the continuation bytes may hold any of the lower ones.
    const std::size_t lower_bits = 6 * (length - 1);
    // For 0xC3, a two-byte lead, lower_bits is 6 and the interval is U+00C0..U+00FF.
    const char32_t first = text::utf8::lead_bits(lead, length) << lower_bits;
    const char32_t last = first + ((char32_t{1} << lower_bits) - 1);
    // upper_bound finds the first range starting after `last`; as the ranges are ascending, only
    // the range before it can still reach back to `first`.
    auto after = std::upper_bound(beyond_ascii_.begin(), beyond_ascii_.end(), last,
                                  [](char32_t value, const CodePointRange& r) { return value < r.first; });
    return after != beyond_ascii_.begin() && std::prev(after)->second >= first;
}

namespace {

// NONE marks a successor never patched and, in destinations, a piece not yet resolved.
constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

// The fewest characters a node can match; nullopt when it can match nothing at all.
std::optional<std::size_t> minimum_length(const Node& node) {
    switch (node.kind) {
        case Node::Kind::empty:
        case Node::Kind::assertion:
            return 0;
        case Node::Kind::literal:
            // A non-empty literal counts as 1 whatever its length; the only caller here asks just
            // whether the minimum is zero.
            return node.text.empty() ? 0 : 1;
        case Node::Kind::char_class:
            if (code_points(node.char_class)->empty()) return std::nullopt;
            return 1;
        case Node::Kind::repetition: {
            // Zero copies are allowed, so the operand's own minimum does not matter, even when the
            // operand can match nothing.
            if (node.min == 0) return 0;
            std::optional<std::size_t> one = minimum_length(node.children.front());
            if (!one) return std::nullopt;
            return *one * node.min;
        }
        case Node::Kind::group:
            return minimum_length(node.children.front());
        case Node::Kind::concat: {
            std::size_t total = 0;
            for (const Node& child : node.children) {
                std::optional<std::size_t> part = minimum_length(child);
                if (!part) return std::nullopt;
                total += *part;
            }
            return total;
        }
        case Node::Kind::alternation: {
            std::optional<std::size_t> least;
            for (const Node& child : node.children) {
                std::optional<std::size_t> part = minimum_length(child);
                // Branches that can match nothing are passed over; the alternation can match
                // nothing only if every branch can't.
                if (part && (!least || *part < *least)) least = part;
            }
            return least;
        }
    }
    return std::nullopt;
}

// Whether a node matches the empty string and nothing else, without a look or a group: a concatenation leaves it
// out, as the dialect's engine does before it builds, so that empty groups add no states.
bool adds_nothing(const Node& node) {
    switch (node.kind) {
        case Node::Kind::empty:
            return true;
        case Node::Kind::group:
            return !node.capturing && adds_nothing(node.children.front());
        case Node::Kind::repetition:
            // node.max == 0u holds only for a present bound of 0, as in e{0}; an unbounded
            // repetition compares false.
            return node.max == 0u || adds_nothing(node.children.front());
        case Node::Kind::concat:
            return std::all_of(node.children.begin(), node.children.end(), adds_nothing);
        default:
            return false;
    }
}

}  // namespace

// Builds the automaton as the dialect's engine does: states are added, then linked ("patched") in the order that
// fixes each union's priorities; empty states only join pieces and are dropped at the end.
class NfaBuilder {
public:
    explicit NfaBuilder(Nfa& nfa) : nfa_(nfa) {}

    void build(const ParsedPattern& parsed) {
        // Each group, with group 0 standing for the whole match, has two slots: its start and its
        // end.
        nfa_.slot_count_ = 2 * (static_cast<std::size_t>(parsed.capture_count) + 1);
        // Group 0 wraps the root, and the match piece follows its closing capture.
        Ref whole = capture(0, parsed.root);
        std::uint32_t match = add(Kind::match);
        patch(whole.end, match);
        finish(whole.start);
    }

private:
    // union_reversed is a lazy quantifier's union: its alternatives are patched in greedy order
    // and reversed when finish writes them out.
    enum class Kind { empty, literal, char_set, union_of, union_reversed, capture, look, match, fail };
    struct Piece {
        Kind kind = Kind::empty;
        // next is the single successor of a non-union piece; a union lists its successors in
        // alternatives, the first one preferred.
        std::uint32_t next = NONE;
        std::vector<std::uint32_t> alternatives;
        char32_t literal = 0;
        std::uint32_t set = 0, slot = 0;
        Assertion look = Assertion::start_text;
        bool ascii_word = false;
    };
    struct Ref {
        std::uint32_t start, end;
    };

    std::uint32_t add(Kind kind) {
        // The dialect's size limit bounds every accepted pattern far below this; it guards the engine anyway.
        if (pieces_.size() >= MAX_STATES) refuse_size();
        Piece piece;
        piece.kind = kind;
        pieces_.push_back(std::move(piece));
        return static_cast<std::uint32_t>(pieces_.size() - 1);
    }
    std::uint32_t add_union(bool greedy) { return add(greedy ? Kind::union_of : Kind::union_reversed); }

    void patch(std::uint32_t from, std::uint32_t to) {
        Piece& piece = pieces_[from];
        // Successive patches on a union append alternatives, so an earlier patch is preferred; on
        // other pieces a later patch replaces next, and match and fail pieces keep no successor.
        if (piece.kind == Kind::union_of || piece.kind == Kind::union_reversed) piece.alternatives.push_back(to);
        else if (piece.kind != Kind::match && piece.kind != Kind::fail) piece.next = to;
    }

    Ref empty() {
        std::uint32_t e = add(Kind::empty);
        return {e, e};
    }

    Ref compile(const Node& node) {
        switch (node.kind) {
            case Node::Kind::empty:
                return empty();
            case Node::Kind::literal:
                return literal(node.text);
            case Node::Kind::char_class: {
                std::uint32_t s = add(Kind::char_set);
                pieces_[s].set = set_index(node);
                return {s, s};
            }
            case Node::Kind::assertion: {
                std::uint32_t s = add(Kind::look);
                pieces_[s].look = node.assertion;
                pieces_[s].ascii_word = node.ascii_word;
                return {s, s};
            }
            case Node::Kind::group:
                if (node.capturing) return capture(node.capture_index, node.children.front());
                return compile(node.children.front());
            case Node::Kind::concat: {
                std::optional<Ref> whole;
                for (const Node& child : node.children) {
                    // Children that can only match the empty string are not compiled; a
                    // concatenation of nothing but them becomes one empty piece.
                    if (!adds_nothing(child)) whole = chain(whole, compile(child));
                }
                return whole ? *whole : empty();
            }
            case Node::Kind::alternation:
                return alternation(node.children);
            case Node::Kind::repetition:
                return repetition(node);
        }
        return empty();
    }

    static Ref then(const std::optional<Ref>& before, Ref after) { return before ? Ref{before->start, after.end} : after; }

    Ref literal(const std::string& text) {
        std::optional<Ref> whole;
        for (std::size_t i = 0; i < text.size();) {
            std::uint32_t s = add(Kind::literal);
            // decode_valid reads one code point and moves i past its bytes, so each code point
            // becomes its own literal piece.
            pieces_[s].literal = text::utf8::decode_valid(text, i);
            whole = chain(whole, Ref{s, s});
        }
        return whole ? *whole : empty();
    }

    Ref capture(std::uint32_t group, const Node& body) {
        std::uint32_t open = add(Kind::capture);
        // Group g records its start in slot 2g and its end in slot 2g + 1.
        pieces_[open].slot = 2 * group;
        Ref inner = compile(body);
        std::uint32_t close = add(Kind::capture);
        pieces_[close].slot = 2 * group + 1;
        patch(open, inner.start);
        patch(inner.end, close);
        return {open, close};
    }

    Ref chain(std::optional<Ref> whole, Ref next) {
        if (whole) patch(whole->end, next.start);
        return then(whole, next);
    }

    Ref alternation(const std::vector<Node>& branches) {
        if (branches.empty()) {
            // An alternation of no branches can never match, so it compiles to a fail piece.
            std::uint32_t f = add(Kind::fail);
            return {f, f};
        }
        if (branches.size() == 1) return compile(branches.front());
        // Branches are patched into the union in order, so the leftmost branch is preferred; every
        // branch rejoins at the shared empty end.
        std::uint32_t choice = add(Kind::union_of);
        std::uint32_t end = add(Kind::empty);
        for (const Node& branch : branches) {
            Ref compiled = compile(branch);
            patch(choice, compiled.start);
            patch(compiled.end, end);
        }
        return {choice, end};
    }

    Ref exactly(const Node& operand, std::uint32_t n) {
        std::optional<Ref> whole;
        for (std::uint32_t i = 0; i < n; ++i) whole = chain(whole, compile(operand));
        return whole ? *whole : empty();
    }

    Ref repetition(const Node& node) {
        const Node& operand = node.children.front();
        const bool greedy = node.greedy;
        if (node.min == 0 && node.max == 1u) {
            std::uint32_t choice = add_union(greedy);
            Ref compiled = compile(operand);
            std::uint32_t end = add(Kind::empty);
            patch(choice, compiled.start);
            patch(choice, end);
            patch(compiled.end, end);
            return {choice, end};
        }
        if (!node.max) return at_least(operand, node.min, greedy);
        if (*node.max == node.min) return exactly(operand, node.min);
        // e{n,m}: n copies, then each further copy optional inside the one before: e(e(e)?)?, which keeps the
        // number of paths linear.
        Ref prefix = exactly(operand, node.min);
        std::uint32_t end = add(Kind::empty);
        std::uint32_t previous_end = prefix.end;
        for (std::uint32_t i = node.min; i < *node.max; ++i) {
            std::uint32_t choice = add_union(greedy);
            Ref compiled = compile(operand);
            patch(previous_end, choice);
            patch(choice, compiled.start);
            patch(choice, end);
            previous_end = compiled.end;
        }
        // The last optional copy leads straight to the end.
        patch(previous_end, end);
        return {prefix.start, end};
    }

    Ref at_least(const Node& operand, std::uint32_t n, bool greedy) {
        if (n == 0) {
            std::optional<std::size_t> least = minimum_length(operand);
            // An operand that always consumes loops directly: the union enters the operand and is
            // returned as the end, so the caller's later patch adds leaving as its second
            // alternative.
            if (least && *least > 0) {
                std::uint32_t loop = add_union(greedy);
                Ref compiled = compile(operand);
                patch(loop, compiled.start);
                patch(compiled.end, loop);
                return {loop, loop};
            }
            // An operand that can match nothing loops as (e+)?: a plain loop would rank an empty pass of the operand
            // above leaving the loop, where the dialect ranks them the other way.
            Ref compiled = compile(operand);
            std::uint32_t plus = add_union(greedy);
            patch(compiled.end, plus);
            patch(plus, compiled.start);
            std::uint32_t question = add_union(greedy);
            std::uint32_t end = add(Kind::empty);
            patch(question, compiled.start);
            patch(question, end);
            patch(plus, end);
            return {question, end};
        }
        if (n == 1) {
            // e+: the operand once, then a union that loops back to it; the caller's patch gives
            // that union its exit.
            Ref compiled = compile(operand);
            std::uint32_t loop = add_union(greedy);
            patch(compiled.end, loop);
            patch(loop, compiled.start);
            return {compiled.start, loop};
        }
        // e{n,}: n - 1 plain copies, then a last copy that the loop returns to, so e{3,} is built
        // as e e e+.
        Ref prefix = exactly(operand, n - 1);
        Ref last = compile(operand);
        std::uint32_t loop = add_union(greedy);
        patch(prefix.end, last.start);
        patch(last.end, loop);
        patch(loop, last.start);
        return {prefix.start, loop};
    }

    std::uint32_t set_index(const Node& node) {
        // Keyed by the node's address: a node compiled several times by exactly or a loop gets the
        // same index, so each distinct class node adds exactly one CharSet.
        auto [known, added] = set_of_node_.try_emplace(&node, static_cast<std::uint32_t>(nfa_.sets_.size()));
        if (added) nfa_.sets_.emplace_back(*code_points(node.char_class));
        return known->second;
    }

    // The piece an empty piece, or a union with one alternative, passes on to; NONE for any other piece.
    std::uint32_t passed_on_to(std::uint32_t id) const {
        const Piece& piece = pieces_[id];
        // An empty piece never patched has next NONE and passes on nowhere; it stays a piece of
        // its own and finish turns it into a fail state.
        if (piece.kind == Kind::empty) return piece.next;
        bool one_way = (piece.kind == Kind::union_of || piece.kind == Kind::union_reversed) && piece.alternatives.size() == 1;
        return one_way ? piece.alternatives.front() : NONE;
    }

    // Where each piece really leads, past the pieces that only pass on. Each chain of them is walked once and all
    // its pieces learn where it ends, so long chains (e{0} repeated, many empty groups) cost linear time.
    std::vector<std::uint32_t> destinations() const {
        // ON_PATH marks the pieces on the chain being walked, so meeting one again reveals a
        // cycle.
        constexpr std::uint32_t ON_PATH = NONE - 1;
        std::vector<std::uint32_t> to(pieces_.size(), NONE);
        std::vector<std::uint32_t> path;
        for (std::uint32_t id = 0; id < pieces_.size(); ++id) {
            std::uint32_t at = id;
            // Follows the chain until a piece that does not pass on, one already resolved, or one
            // on the current path; for empty 3 → empty 4 → literal 5, starting at 3 sets to[5] = 5
            // and then to[3] = to[4] = 5.
            while (to[at] == NONE) {
                std::uint32_t next = passed_on_to(at);
                if (next == NONE) {
                    to[at] = at;
                    break;
                }
                to[at] = ON_PATH;
                path.push_back(at);
                at = next;
            }
            // A cycle of pieces that only pass on matches nothing new; the piece where it closed stands for it.
            std::uint32_t end = to[at] == ON_PATH ? at : to[at];
            for (std::uint32_t passed : path) to[passed] = end;
            path.clear();
        }
        return to;
    }

    void finish(std::uint32_t start) {
        const std::vector<std::uint32_t> to = destinations();
        std::vector<std::uint32_t> final_id(pieces_.size(), NONE);
        for (std::uint32_t id = 0; id < pieces_.size(); ++id) {
            // Only pieces that are their own destination survive, numbered in piece order, so
            // state ids are dense.
            if (to[id] == id) {
                final_id[id] = static_cast<std::uint32_t>(nfa_.states_.size());
                nfa_.states_.emplace_back();
            }
        }
        // target resolves any piece id to the state that finally stands for it.
        auto target = [&](std::uint32_t id) { return final_id[to[id]]; };
        for (std::uint32_t id = 0; id < pieces_.size(); ++id) {
            if (final_id[id] == NONE) continue;
            const Piece& piece = pieces_[id];
            NfaState& state = nfa_.states_[final_id[id]];
            switch (piece.kind) {
                case Kind::literal: state.kind = NfaState::Kind::literal; break;
                case Kind::char_set: state.kind = NfaState::Kind::char_set; break;
                case Kind::capture: state.kind = NfaState::Kind::capture; break;
                case Kind::look: state.kind = NfaState::Kind::look; break;
                case Kind::match: state.kind = NfaState::Kind::match; break;
                case Kind::union_of:
                case Kind::union_reversed: state.kind = NfaState::Kind::union_of; break;
                case Kind::empty:  // an empty piece that leads nowhere, or a union without alternatives
                case Kind::fail: state.kind = NfaState::Kind::fail; break;
            }
            if (piece.kind == Kind::union_of || piece.kind == Kind::union_reversed) {
                if (piece.alternatives.empty()) {
                    state.kind = NfaState::Kind::fail;
                    continue;
                }
                // Each union's alternatives take one contiguous run of alternatives_, named by its
                // first index and count.
                state.first_alternative = static_cast<std::uint32_t>(nfa_.alternatives_.size());
                state.alternative_count = static_cast<std::uint32_t>(piece.alternatives.size());
                for (std::uint32_t alternative : piece.alternatives) nfa_.alternatives_.push_back(target(alternative));
                if (piece.kind == Kind::union_reversed) {
                    // A lazy union was patched greedy-first, so its run is reversed here to prefer
                    // the shorter path.
                    std::reverse(nfa_.alternatives_.end() - piece.alternatives.size(), nfa_.alternatives_.end());
                }
                continue;
            }
            // Fail and match states have no successor; for the other kinds every field is copied,
            // and fields that do not belong to the kind keep the Piece defaults.
            if (state.kind == NfaState::Kind::fail || state.kind == NfaState::Kind::match) continue;
            state.next = target(piece.next);
            state.literal = piece.literal;
            state.set = piece.set;
            state.slot = piece.slot;
            state.look = piece.look;
            state.ascii_word = piece.ascii_word;
        }
        // The start may itself be an empty piece or a one-way union; it resolves to the first real
        // state.
        nfa_.start_ = target(start);
    }

    static constexpr std::size_t MAX_STATES = SIZE_LIMIT / 4;

    Nfa& nfa_;
    std::vector<Piece> pieces_;
    std::unordered_map<const Node*, std::uint32_t> set_of_node_;
};

Nfa::Nfa(const ParsedPattern& parsed) {
    NfaBuilder(*this).build(parsed);
    // describe_start reads the finished states, so it must run after build.
    describe_start();
}

void Nfa::describe_start() {
    // Walks the states the start reaches without consuming a character.
    std::vector<std::uint8_t> seen(states_.size());  // bit 1: reached freely, bit 2: behind a start-of-text assertion
    // Each entry carries whether a start-of-text assertion lies on the way to it.
    std::vector<std::pair<std::uint32_t, bool>> stack{{start_, false}};
    bool anchored = true, skippable = true;
    std::vector<std::uint32_t> first_consumers;
    while (!stack.empty()) {
        auto [id, behind_anchor] = stack.back();
        stack.pop_back();
        const std::uint8_t way = behind_anchor ? 2 : 1;
        // A state is expanded at most once for each way, so one reached both freely and behind the
        // anchor is walked twice and no more, and loops between states end here.
        if (seen[id] & way) continue;
        seen[id] |= way;
        const NfaState& s = states_[id];
        switch (s.kind) {
            case NfaState::Kind::union_of:
                for (std::uint32_t k = 0; k < s.alternative_count; ++k) {
                    stack.emplace_back(alternatives_[s.first_alternative + k], behind_anchor);
                }
                break;
            case NfaState::Kind::capture:
                stack.emplace_back(s.next, behind_anchor);
                break;
            case NfaState::Kind::look:
                // Every look is passed through; only start_text marks what follows as anchored.
                stack.emplace_back(s.next, behind_anchor || s.look == Assertion::start_text);
                break;
            case NfaState::Kind::match:
                // A match reachable without consuming allows an empty match at any position, so no
                // first byte can be required.
                skippable = false;
                // anchored stays true only if the match and every consuming state are reached only
                // behind start-of-text; a branch that lacks the assertion clears it.
                anchored = anchored && behind_anchor;
                break;
            case NfaState::Kind::literal:
            case NfaState::Kind::char_set:
                anchored = anchored && behind_anchor;
                first_consumers.push_back(id);
                break;
            case NfaState::Kind::fail:
                break;
        }
    }
    anchored_at_start_ = anchored;
    // When an empty match is possible, start_bytes_ is left empty.
    if (!skippable) return;
    // With no consuming state reachable, every byte stays false.
    start_bytes_.assign(256, false);
    for (std::uint32_t id : first_consumers) {
        const NfaState& s = states_[id];
        for (unsigned b = 0; b < 256; ++b) {
            // A byte already allowed by an earlier state is not tested again.
            if (start_bytes_[b]) continue;
            if (s.kind == NfaState::Kind::literal) {
                char first[4];
                text::utf8::encode(first, s.literal);
                // A literal allows only the first byte of its UTF-8 encoding: 'é', U+00E9, allows
                // only 0xC3.
                start_bytes_[b] = static_cast<unsigned char>(first[0]) == b;
            } else {
                start_bytes_[b] = sets_[s.set].may_start_with(static_cast<unsigned char>(b));
            }
        }
    }
}

}  // namespace vexhold::regex::detail
