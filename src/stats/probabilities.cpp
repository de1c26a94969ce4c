/*
 * Converts each whole row of a flat batch into softmax probabilities, an entropy-based confidence
 * or a divergence score; whole_rows and row slice the batch, so every conversion walks the same
 * rows and ignores a trailing partial row.
 */
#include "stats/probabilities.hpp"

#include <cmath>

#include "numeric/rules.hpp"

namespace vexhold::stats {
namespace {

// The whole rows of a flat batch; an empty batch or zero width has none.
std::size_t whole_rows(std::span<const double> flat, std::uint64_t cols) noexcept {
    // Integer division drops a partial trailing row: 7 values at cols 3 give 2 rows.
    return cols == 0 ? 0 : flat.size() / cols;
}

std::span<const double> row(std::span<const double> flat, std::size_t r, std::uint64_t cols) noexcept {
    return flat.subspan(r * cols, cols);
}

}  // namespace

std::vector<double> softmax(std::span<const double> logits, std::uint64_t cols) {
    // Sized to the whole input so that positions past the last whole row stay 0.0; with cols 0
    // there are no rows and the result is empty.
    std::vector<double> out(cols == 0 ? 0 : logits.size(), 0.0);
    const std::size_t rows = whole_rows(logits, cols);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::span<const double> x = row(logits, r, cols);
        double* e = out.data() + r * cols;
        // Subtracting the row maximum keeps exp from overflowing on large logits.
        const double m = numeric::max_of(x);
        double s = 0.0;
        for (std::size_t j = 0; j < cols; ++j) {
            e[j] = std::exp(x[j] - m);
            s += e[j];
        }
        // A row whose sum is 0, negative or NaN keeps its unnormalised terms.
        if (s > 0.0) {
            for (std::size_t j = 0; j < cols; ++j) e[j] /= s;
        }
    }
    return out;
}

std::vector<double> probs_to_confidence(std::span<const double> probs, std::uint64_t cols) {
    const std::size_t rows = whole_rows(probs, cols);
    std::vector<double> out;
    out.reserve(rows);
    // ln(cols) is the entropy of a uniform row; with one column it is 0, so each row is reported
    // as fully confident.
    const double max_entropy = std::log(static_cast<double>(cols));
    for (std::size_t r = 0; r < rows; ++r) {
        if (!(max_entropy > 0.0)) {
            out.push_back(1.0);
            continue;
        }
        double entropy = -0.0;
        for (double p : row(probs, r, cols)) {
            // Skipping tiny probabilities keeps 0 * log(0) from turning into NaN; row (0.5, 0.5)
            // gives entropy ln 2 and confidence 0, row (1, 0) gives confidence 1.
            if (p > 1e-12) entropy -= p * std::log(p);
        }
        const double c = 1.0 - entropy / max_entropy;
        out.push_back(numeric::clamp(c, 0.0, 1.0));
    }
    return out;
}

std::vector<double> probs_to_divergence(std::span<const double> probs, std::uint64_t cols,
                                        std::uint64_t contradiction_idx, std::uint64_t neutral_idx) {
    const std::size_t rows = whole_rows(probs, cols);
    std::vector<double> out;
    out.reserve(rows);
    const bool contradiction = contradiction_idx < cols;
    const bool neutral = neutral_idx < cols;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::span<const double> p = row(probs, r, cols);
        // The two-column rule wins over both indices. With contradiction 0 and neutral 1, row
        // (0.2, 0.5, 0.3) gives 0.2 + 0.25 = 0.45.
        if (cols == 2) out.push_back(1.0 - p[1]);
        else if (contradiction && neutral) out.push_back(p[contradiction_idx] + p[neutral_idx] * 0.5);
        // Adding +0.0 turns a -0.0 probability into +0.0, as the two-term form does.
        else if (contradiction) out.push_back(p[contradiction_idx] + 0.0);
        else if (neutral) out.push_back(p[neutral_idx] * 0.5 + 0.0);
        else out.push_back(0.0);
    }
    return out;
}

}  // namespace vexhold::stats
