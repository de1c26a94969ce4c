#pragma once
// The two pluggable sources of the coherence scorer: an NLI backend for the logical divergence and a store of
// ground truth that supplies context for the factual divergence. Each has a built-in implementation here; the
// binding layer adds adapters around host callables.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexhold::core {

// Divergence of a hypothesis from a premise: low when it agrees, high when it contradicts.
class NliBackend {
public:
    virtual ~NliBackend() = default;
    virtual double score(std::string_view premise, std::string_view hypothesis) const = 0;
};

// Context text for a query, or nullopt when the store knows nothing relevant.
class GroundTruthStore {
public:
    virtual ~GroundTruthStore() = default;
    virtual std::optional<std::string> retrieve_context(std::string_view query) const = 0;
};

// Phrase verdicts first, then the share of premise words that the hypothesis repeats: 0.5 for none, 0.2 for all.
class HeuristicNli final : public NliBackend {
public:
    double score(std::string_view premise, std::string_view hypothesis) const override;
};

// A small fixed set of facts, matched by the words of their keys.
class InMemoryKnowledge final : public GroundTruthStore {
public:
    // The four default facts.
    InMemoryKnowledge();
    explicit InMemoryKnowledge(std::vector<std::pair<std::string, std::string>> facts);

    std::optional<std::string> retrieve_context(std::string_view query) const override;

private:
    // Kept in insertion order so that the joined context is the same in every process.
    std::vector<std::pair<std::string, std::string>> facts_;
};

}  // namespace vexhold::core
