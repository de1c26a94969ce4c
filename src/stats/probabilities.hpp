#pragma once
// Row-wise conversions of a batch of NLI model outputs, given as one flat row-major list with `cols` values
// per row. A partial trailing row is ignored; no value is validated, so NaN and infinities flow through.
#include <cstdint>
#include <span>
#include <vector>

namespace vexhold::stats {

// Softmax of each whole row; the result has the input's length and positions outside whole rows are 0.0.
std::vector<double> softmax(std::span<const double> logits, std::uint64_t cols);

// One minus the entropy of each row divided by ln(cols), clamped to [0, 1].
std::vector<double> probs_to_confidence(std::span<const double> probs, std::uint64_t cols);

// The contradiction probability plus half the neutral probability of each row; an index at or beyond `cols`
// contributes nothing. Two-column rows are read as (not entailed, entailed) and give 1 - row[1].
std::vector<double> probs_to_divergence(std::span<const double> probs, std::uint64_t cols,
                                        std::uint64_t contradiction_idx, std::uint64_t neutral_idx);

}  // namespace vexhold::stats
