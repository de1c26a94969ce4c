#pragma once
// Scoring one query over the index's postings: the documents with the best Okapi BM25 scores, every score the
// same float, and the hits in the same order, as a pass over every document in query-token order would give.
#include <cstdint>
#include <span>
#include <vector>

#include "bm25.hpp"

namespace vexhold::retrieval {

struct Hit {
    double score;
    std::uint32_t doc;
};

// What one query is scored with: the index's state, read under its locks, and the query's postings.
struct QueryScoring {
    double k1;
    double b;
    double average_length;
    std::span<const std::uint32_t> lengths;  // by document, in the order of addition: N of them
    std::uint32_t longest;                   // the greatest of `lengths`
    // For each query token in query order, the postings of its term; tokens no document holds are left out.
    std::span<const std::vector<Posting>* const> lists;
};

// The `n_results` best documents scoring above 0 (NaN never does, +inf does), best first, equal scores in
// document order.
std::vector<Hit> best_documents(const QueryScoring& query, std::uint64_t n_results);

}  // namespace vexhold::retrieval
