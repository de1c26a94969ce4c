#pragma once
// An in-memory Okapi BM25 index over short texts: documents are added under the caller's ids and queried for
// the best-scoring ones. Every term that occurs in a document adds a positive amount, since the inverse
// document frequency takes the plus-one form ln((N - df + 0.5) / (df + 0.5) + 1).
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "text/word_set.hpp"

namespace vexhold::retrieval {

// A document that holds a term (its index in the order of addition), and how often it holds it.
struct Posting {
    std::uint32_t doc;
    std::uint32_t term_frequency;
};

struct BM25Result {
    std::string doc_id;
    double score;
};

// Safe to share between threads: its state sits behind three reader-writer locks, always taken in the order
// documents, terms, total length, so callers need no lock of their own, even to add or clear.
class BM25Engine {
public:
    // `k1` (term-frequency saturation) and `b` (length normalisation) are used as given, whatever their value.
    BM25Engine(double k1, double b) noexcept : k1_(k1), b_(b) {}

    // Appends a document. Ids are not keys: the same id twice makes two documents, and a text without terms
    // still counts as a document of length 0.
    void add_document(std::string_view doc_id, std::string_view text);

    // The `n_results` best documents whose score is above 0 (NaN never is, +inf is), best first, equal scores
    // in the order the documents were added. A document's score sums its terms' contributions in query order,
    // a repeated query term counting again.
    std::vector<BM25Result> query(std::string_view query_text, std::uint64_t n_results) const;

    std::uint64_t count() const;

    // Removes every document; `k1` and `b` stay.
    void clear();

private:
    struct Documents {
        std::vector<std::string> ids;
        std::vector<std::uint32_t> lengths;
        std::uint32_t longest = 0;  // the greatest of `lengths`
    };
    // Each term's postings list the documents that hold it in the order they were added; a term's document
    // frequency is the length of its list.
    struct Terms {
        // A term's id is its position in the table; a term costs its bytes and about 64 to 96 more (its key, its
        // view and two to four slots).
        text::WordSet table;
        std::vector<std::vector<Posting>> postings;  // by term id
    };

    double k1_;
    double b_;
    mutable std::shared_mutex documents_lock_;
    Documents documents_;
    mutable std::shared_mutex terms_lock_;
    Terms terms_;
    mutable std::shared_mutex total_length_lock_;
    std::uint64_t total_length_ = 0;
};

}  // namespace vexhold::retrieval
