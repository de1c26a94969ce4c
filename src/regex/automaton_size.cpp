#include "automaton_size.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "automaton_tally.hpp"
#include "class_automata.hpp"
#include "utf8_sequences.hpp"

namespace vexhold::regex::detail {
namespace {

using Kind = ReducedNode::Kind;

// States and heap bytes of a part whose construction does not depend on the numbers of its states.
struct Cost {
    std::uint64_t states = 0, heap = 0;
};

constexpr std::uint64_t COST_CAP = std::uint64_t{1} << 40;

std::uint64_t capped(std::uint64_t n) { return std::min(n, COST_CAP); }

Cost operator+(Cost a, Cost b) { return {capped(a.states + b.states), capped(a.heap + b.heap)}; }

Cost times(std::uint64_t n, Cost c) {
    auto mul = [&](std::uint64_t x) { return x != 0 && n > COST_CAP / x ? COST_CAP : capped(n * x); };
    return {mul(c.states), mul(c.heap)};
}

// A choice state with `alternatives` branches.
Cost choice(std::uint64_t alternatives) { return {1, alternatives * ALTERNATIVE_BYTES}; }
constexpr Cost ONE_STATE{1, 0};

bool all_literals(const ReducedNode& n) {
    return std::all_of(n.children.begin(), n.children.end(), [](const ReducedNode& c) { return c.kind == Kind::literal; });
}

// An alternation of literals compiles as a trie of them (read backwards for the reverse automaton): each trie node
// with transitions is a choice among its runs of transitions, split wherever a shorter literal ends there (that
// match comes first, as the earlier alternative), each run a byte-range state, or a byte-class state when it has
// several; the ends of all literals lead to one empty state.
Cost literal_trie(const ReducedNode& n, Direction direction) {
    struct TrieNode {
        std::vector<std::pair<std::uint8_t, std::size_t>> transitions;  // sorted within the open run
        std::vector<std::size_t> run_ends;  // where each closed run ends: a literal ends here after it
    };
    std::vector<TrieNode> trie(1);
    for (const ReducedNode& branch : n.children) {
        std::size_t at = 0;
        auto step = [&](std::uint8_t byte) {
            TrieNode& node = trie[at];
            std::size_t open = node.run_ends.empty() ? 0 : node.run_ends.back();
            auto first = node.transitions.begin() + static_cast<std::ptrdiff_t>(open);
            auto found = std::lower_bound(first, node.transitions.end(), byte,
                                          [](const auto& t, std::uint8_t b) { return t.first < b; });
            if (found != node.transitions.end() && found->first == byte) {
                at = found->second;
                return;
            }
            std::size_t next = trie.size();
            node.transitions.insert(found, {byte, next});
            trie.emplace_back();
            at = next;
        };
        if (direction == Direction::forward) {
            for (char c : branch.bytes) step(static_cast<std::uint8_t>(c));
        } else {
            for (auto c = branch.bytes.rbegin(); c != branch.bytes.rend(); ++c) step(static_cast<std::uint8_t>(*c));
        }
        TrieNode& end = trie[at];
        // A literal ending where another already ended adds nothing.
        if (!(end.transitions.empty() && !end.run_ends.empty())) end.run_ends.push_back(end.transitions.size());
    }
    Cost cost = ONE_STATE;  // where every literal ends
    for (const TrieNode& node : trie) {
        if (node.transitions.empty()) continue;  // a leaf: its transition leads straight to the end
        std::uint64_t alternatives = 0;
        std::size_t from = 0;
        for (std::size_t run = 0; run <= node.run_ends.size(); ++run) {
            std::size_t to = run < node.run_ends.size() ? node.run_ends[run] : node.transitions.size();
            if (run > 0) ++alternatives;  // the match between two runs
            if (to > from) {
                ++alternatives;
                std::size_t length = to - from;
                cost = cost + Cost{1, length > 1 ? length * TRANSITION_BYTES : 0};
            }
            from = to;
        }
        cost = cost + choice(alternatives);
    }
    return cost;
}

class Construction {
public:
    Construction(AutomatonPlan plan, std::size_t limit) : plan_(plan), tally_(limit) {}

    std::size_t run(std::span<const ReducedNode* const> patterns) {
        bool forward = plan_.direction == Direction::forward;
        bool anchored = std::all_of(patterns.begin(), patterns.end(), [&](const ReducedNode* p) {
            return forward ? p->anchored_start : p->anchored_end;
        });
        // Unless every match is anchored, a lazy loop over any byte (a byte-class state of one range) leads in.
        add(anchored ? ONE_STATE : choice(2) + Cost{2, TRANSITION_BYTES});
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if (plan_.captures) add(ONE_STATE);
            emit(*patterns[i]);
            if (plan_.captures) add(ONE_STATE);
            add(ONE_STATE);  // the pattern's match state
            // The choice among several patterns, and its unused end, come after the first two.
            if (i == 1) add(choice(patterns.size()) + ONE_STATE);
        }
        return tally_.bytes();
    }

private:
    void add(Cost c) { tally_.add(c.states, c.heap); }

    void emit(const ReducedNode& n) {
        if (!n.has_wide_class) {
            auto [known, fresh] = costs_.try_emplace(&n);
            if (fresh) known->second = cost(n);
            add(known->second);
            return;
        }
        switch (n.kind) {
            case Kind::char_class:
                if (plan_.direction == Direction::forward) classes_.add_forward(sequences(n), tally_);
                else classes_.add_reverse(sequences(n), tally_);
                return;
            case Kind::capture:
                if (plan_.captures) add(ONE_STATE);
                emit(n.children.front());
                if (plan_.captures) add(ONE_STATE);
                return;
            case Kind::concat:
                // The reverse automaton reads a concatenation from its end.
                if (plan_.direction == Direction::forward) {
                    for (const auto& part : n.children) emit(part);
                } else {
                    for (auto part = n.children.rbegin(); part != n.children.rend(); ++part) emit(*part);
                }
                return;
            case Kind::alternation:
                for (std::size_t i = 0; i < n.children.size(); ++i) {
                    emit(n.children[i]);
                    if (i == 1) add(choice(n.children.size()) + ONE_STATE);
                }
                return;
            case Kind::repetition:
                emit_repetition(n);
                return;
            default:
                return;  // literals, looks and empty nodes hold no class
        }
    }

    void emit_copies(const ReducedNode& sub, std::uint64_t n) {
        if (n == 0) add(ONE_STATE);
        for (std::uint64_t i = 0; i < n; ++i) emit(sub);
    }

    // Mirrors `cost` below step by step, in the order the engine adds the states.
    void emit_repetition(const ReducedNode& n) {
        const ReducedNode& sub = n.children.front();
        if (n.min == 0 && n.max == 1u) {
            add(choice(2));
            emit(sub);
            add(ONE_STATE);
        } else if (!n.max) {
            if (n.min == 0 && sub.min_len.value_or(0) > 0) {
                add(choice(2));
                emit(sub);
            } else if (n.min == 0) {
                emit(sub);
                add(choice(2) + choice(2) + ONE_STATE);
            } else {
                emit_copies(sub, n.min);
                add(choice(2));
            }
        } else {
            emit_copies(sub, n.min);
            if (*n.max == n.min) return;
            add(ONE_STATE);
            for (std::uint64_t i = n.min; i < *n.max; ++i) {
                add(choice(2));
                emit(sub);
            }
        }
    }

    // The engine's construction of each node:
    // - a literal is one byte-range state per byte; an ASCII class an empty state and a byte-class state;
    // - a group adds a state where it begins and one where it ends (forward only); a look is one state;
    // - an alternation is a choice among its branches plus an empty state where they meet;
    // - e? is a choice, e and an empty state; e{n} is n copies of e; e{n,} is n copies, the last looping back
    //   through a choice; e* is a choice looping through e, or, when e may match the empty string, (e+)? written
    //   out as e, a choice back, a choice to skip and an empty state; e{n,m} is n copies (an empty state if none),
    //   an empty state where all exits meet, and m-n times a choice to stop or go on into one more copy.
    Cost cost(const ReducedNode& n) {
        switch (n.kind) {
            case Kind::empty:
            case Kind::look:
                return ONE_STATE;
            case Kind::literal:
                return {n.bytes.size(), 0};
            case Kind::char_class:
                return {2, n.members->size() * TRANSITION_BYTES};
            case Kind::capture:
                return cost(n.children.front()) + (plan_.captures ? Cost{2, 0} : Cost{});
            case Kind::concat: {
                Cost sum;
                for (const auto& part : n.children) sum = sum + cost(part);
                return sum;
            }
            case Kind::alternation: {
                if (all_literals(n)) return literal_trie(n, plan_.direction);
                Cost sum = choice(n.children.size()) + ONE_STATE;
                for (const auto& branch : n.children) sum = sum + cost(branch);
                return sum;
            }
            case Kind::repetition: {
                const ReducedNode& sub = n.children.front();
                Cost one = cost(sub);
                auto copies = [&](std::uint64_t k) { return k == 0 ? ONE_STATE : times(k, one); };
                if (n.min == 0 && n.max == 1u) return choice(2) + one + ONE_STATE;
                if (!n.max) {
                    if (n.min == 0 && sub.min_len.value_or(0) > 0) return choice(2) + one;
                    if (n.min == 0) return one + choice(2) + choice(2) + ONE_STATE;
                    return copies(n.min) + choice(2);
                }
                Cost fixed = copies(n.min);
                if (*n.max == n.min) return fixed;
                return fixed + ONE_STATE + times(*n.max - n.min, choice(2) + one);
            }
        }
        return {};
    }

    const std::vector<Utf8Sequence>& sequences(const ReducedNode& n) {
        auto [known, fresh] = sequences_.try_emplace(n.members.get());
        if (fresh) known->second = utf8_sequences(*n.members);
        return known->second;
    }

    AutomatonPlan plan_;
    AutomatonTally tally_;
    ClassAutomata classes_;
    std::unordered_map<const ReducedNode*, Cost> costs_;
    std::unordered_map<const std::vector<CodePointRange>*, std::vector<Utf8Sequence>> sequences_;
};

}  // namespace

std::optional<std::size_t> automaton_size(std::span<const ReducedNode* const> patterns, AutomatonPlan plan,
                                          std::size_t limit) {
    try {
        return Construction(plan, limit).run(patterns);
    } catch (const LimitPassed&) {
        return std::nullopt;
    }
}

}  // namespace vexhold::regex::detail
