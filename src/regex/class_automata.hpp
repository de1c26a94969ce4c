#pragma once
// The states the dialect's engine adds for a class with characters beyond ASCII, from the class's UTF-8 sequences.
//
// Forward, the sequences stream into a trie whose suffixes are shared: each finished trie node becomes a byte-class
// state unless an identical one (same ranges to the same states) is found in a cache of 10,000 slots indexed by an
// FNV-1a hash of its transitions. In reverse, each sequence becomes a chain of byte-range states built from its far
// end, and chains share a state when a cache of 1,000 slots, indexed by the hash of (next state, byte range), holds
// it. A slot holds the last key hashed to it, so colliding keys evict each other and the same node may be built
// twice: which keys collide depends on the state numbers, so the tally follows the engine state by state. Both
// caches start empty for each class.
#include <cstdint>
#include <vector>

#include "automaton_tally.hpp"
#include "utf8_sequences.hpp"

namespace vexhold::regex::detail {

class ClassAutomata {
public:
    void add_forward(const std::vector<Utf8Sequence>& sequences, AutomatonTally& tally);
    void add_reverse(const std::vector<Utf8Sequence>& sequences, AutomatonTally& tally);

private:
    struct Transition {
        std::uint8_t start, end;
        std::uint32_t next;
        friend bool operator==(const Transition&, const Transition&) = default;
    };
    // A trie node still open to more sequences: its finished transitions, and the last one, whose target is not
    // known until the sequences after it leave its branch.
    struct OpenNode {
        std::vector<Transition> transitions;
        bool has_last = false;
        ByteRange last;
    };
    struct NodeSlot {
        std::uint64_t generation = 0;
        std::vector<Transition> key;
        std::uint32_t state = 0;
    };
    struct ChainSlot {
        std::uint64_t generation = 0;
        std::uint32_t next = 0;
        ByteRange range;
        std::uint32_t state = 0;
    };

    void add_sequence(const Utf8Sequence& sequence, AutomatonTally& tally);
    void close_from(std::size_t depth, AutomatonTally& tally);
    std::uint32_t node_state(std::vector<Transition> transitions, AutomatonTally& tally);

    std::vector<OpenNode> open_;
    std::uint32_t target_ = 0;
    std::vector<NodeSlot> nodes_;
    std::vector<ChainSlot> chains_;
    // Starting a class makes every slot filled for an earlier class stale.
    std::uint64_t generation_ = 0;
};

}  // namespace vexhold::regex::detail
