/*
 * Counts, through an AutomatonTally, the states and bytes that a class's UTF-8 sequences add to
 * the forward and reverse automata, without building either automaton. add_forward streams the
 * sequences through open_, a stack of trie nodes, finishing a node once later sequences leave its
 * branch and looking each finished node up in nodes_. add_reverse links each sequence's ranges
 * into a chain and looks each link up in chains_. Each call bumps generation_ before it starts.
 */
#include "class_automata.hpp"

#include <utility>

namespace vexhold::regex::detail {
namespace {

constexpr std::size_t NODE_SLOTS = 10'000;
constexpr std::size_t CHAIN_SLOTS = 1'000;

constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

// One FNV-1a step over a whole value rather than a byte; callers chain it over the fields of a
// key.
std::uint64_t fnv_step(std::uint64_t h, std::uint64_t value) { return (h ^ value) * FNV_PRIME; }

}  // namespace

void ClassAutomata::add_forward(const std::vector<Utf8Sequence>& sequences, AutomatonTally& tally) {
    // Every sequence's last range leads to this state, which is counted before any trie node.
    target_ = tally.add_state();
    ++generation_;
    if (nodes_.empty()) nodes_.resize(NODE_SLOTS);
    open_.assign(1, OpenNode{});
    for (const Utf8Sequence& sequence : sequences) add_sequence(sequence, tally);
    close_from(0, tally);
    node_state(std::move(open_.front().transitions), tally);
}

// The sequence shares the open nodes whose pending range it repeats; the nodes below that are finished first.
void ClassAutomata::add_sequence(const Utf8Sequence& sequence, AutomatonTally& tally) {
    // Example: with open ranges r0 r1 r2 left by the last sequence, r0 t1 u2 shares one node.
    // close_from(1) turns depth 2 into state S, with r2 leading to the target. Depth 1 gains r1 →
    // S and takes t1 as its pending range, and a new node holds u2.
    std::size_t shared = 0;
    while (shared < sequence.length && shared < open_.size() && open_[shared].has_last &&
           open_[shared].last == sequence.ranges[shared]) {
        ++shared;
    }
    close_from(shared, tally);
    open_.back().has_last = true;
    open_.back().last = sequence.ranges[shared];
    for (std::size_t i = shared + 1; i < sequence.length; ++i) {
        OpenNode node;
        node.has_last = true;
        node.last = sequence.ranges[i];
        open_.push_back(std::move(node));
    }
}

// Finishes the open nodes deeper than `depth`, deepest first, each pending range leading to the node finished
// before it (the deepest to the class's target).
void ClassAutomata::close_from(std::size_t depth, AutomatonTally& tally) {
    std::uint32_t next = target_;
    while (depth + 1 < open_.size()) {
        OpenNode node = std::move(open_.back());
        open_.pop_back();
        if (node.has_last) node.transitions.push_back({node.last.start, node.last.end, next});
        next = node_state(std::move(node.transitions), tally);
    }
    OpenNode& top = open_.back();
    if (top.has_last) top.transitions.push_back({top.last.start, top.last.end, next});
    top.has_last = false;
}

// Identical transitions built earlier for this class reuse their state. Otherwise a new state
// costing TRANSITION_BYTES per transition is counted and evicts whatever the slot held.
std::uint32_t ClassAutomata::node_state(std::vector<Transition> transitions, AutomatonTally& tally) {
    std::uint64_t h = FNV_OFFSET;
    for (const Transition& t : transitions) h = fnv_step(fnv_step(fnv_step(h, t.start), t.end), t.next);
    NodeSlot& slot = nodes_[h % NODE_SLOTS];
    if (slot.generation == generation_ && slot.key == transitions) return slot.state;
    std::uint32_t state = tally.add_state(transitions.size() * TRANSITION_BYTES);
    slot = {generation_, std::move(transitions), state};
    return state;
}

void ClassAutomata::add_reverse(const std::vector<Utf8Sequence>& sequences, AutomatonTally& tally) {
    tally.add_state();  // the choice among the sequences
    std::uint32_t end = tally.add_state();
    ++generation_;
    if (chains_.empty()) chains_.resize(CHAIN_SLOTS);
    for (const Utf8Sequence& sequence : sequences) {
        // The state for ranges[0] leads to end, and each later range's state leads to the one
        // before it.
        std::uint32_t next = end;
        for (std::size_t i = 0; i < sequence.length; ++i) {
            ByteRange range = sequence.ranges[i];
            std::uint64_t h = fnv_step(fnv_step(fnv_step(FNV_OFFSET, next), range.start), range.end);
            ChainSlot& slot = chains_[h % CHAIN_SLOTS];
            if (slot.generation == generation_ && slot.next == next && slot.range == range) {
                next = slot.state;
                continue;
            }
            std::uint32_t state = tally.add_state();
            slot = {generation_, next, range, state};
            next = state;
        }
        // Each sequence adds one alternative to the choice, which costs bytes but no state.
        tally.add(0, ALTERNATIVE_BYTES);
    }
}

}  // namespace vexhold::regex::detail
