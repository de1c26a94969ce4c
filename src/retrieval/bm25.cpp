#include "bm25.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "tokenizer.hpp"

namespace vexhold::retrieval {
namespace {

struct TermCount {
    std::string term;
    std::uint32_t count;
};

// The distinct terms of a document with their counts (in byte order), and its length in terms.
struct DocumentTerms {
    std::vector<TermCount> counts;
    std::uint32_t length = 0;
};

DocumentTerms count_terms(std::string_view text) {
    std::vector<std::string> terms;
    for_each_term(text, [&](std::string_view term) { terms.emplace_back(term); });
    // Sorting brings equal terms together without a map of the document's own; short terms need no allocation.
    std::sort(terms.begin(), terms.end());
    DocumentTerms out;
    out.length = static_cast<std::uint32_t>(terms.size());
    for (std::size_t i = 0; i < terms.size();) {
        std::size_t run = i + 1;
        while (run < terms.size() && terms[run] == terms[i]) ++run;
        out.counts.push_back({std::move(terms[i]), static_cast<std::uint32_t>(run - i)});
        i = run;
    }
    return out;
}

// One query's running document scores. Only the documents its postings reach are touched, so a query costs
// in proportion to the postings it reads, not to the size of the index; the arrays are reused by every query
// on the thread.
class ScoreBoard {
public:
    void start(std::size_t documents) {
        if (stamps_.size() < documents) {
            stamps_.resize(documents, 0);
            scores_.resize(documents);
        }
        touched_.clear();
        if (++round_ == 0) {
            // After 2^32 queries the stamps could collide with old rounds; clear them once.
            std::fill(stamps_.begin(), stamps_.end(), 0);
            round_ = 1;
        }
    }
    // Starts a document at 0.0 the first time it is reached, as a score over every document would.
    void add(std::uint32_t doc, double contribution) {
        if (stamps_[doc] != round_) {
            stamps_[doc] = round_;
            scores_[doc] = 0.0;
            touched_.push_back(doc);
        }
        scores_[doc] += contribution;
    }
    const std::vector<std::uint32_t>& touched() const noexcept { return touched_; }
    double score(std::uint32_t doc) const noexcept { return scores_[doc]; }

private:
    std::vector<std::uint32_t> stamps_;
    std::vector<double> scores_;
    std::vector<std::uint32_t> touched_;
    std::uint32_t round_ = 0;
};

struct Hit {
    double score;
    std::uint32_t doc;
};

// Best first; equal scores in document order. No NaN ever reaches here, so this is a strict weak order.
bool ranks_before(const Hit& a, const Hit& b) noexcept {
    return a.score > b.score || (a.score == b.score && a.doc < b.doc);
}

void keep_best(std::vector<Hit>& hits, std::uint64_t n_results) {
    if (n_results < hits.size()) {
        const auto end = hits.begin() + static_cast<std::ptrdiff_t>(n_results);
        std::nth_element(hits.begin(), end, hits.end(), ranks_before);
        hits.erase(end, hits.end());
    }
    std::sort(hits.begin(), hits.end(), ranks_before);
}

}  // namespace

std::uint32_t BM25Engine::Terms::intern(std::string&& term) {
    const auto next = static_cast<std::uint32_t>(postings.size());
    auto [it, added] = ids.try_emplace(std::move(term), next);
    if (added) {
        try {
            postings.emplace_back();
        } catch (...) {
            ids.erase(it);
            throw;
        }
    }
    return it->second;
}

void BM25Engine::add_document(std::string_view doc_id, std::string_view text) {
    DocumentTerms terms = count_terms(text);
    std::vector<std::uint32_t> posted;
    posted.reserve(terms.counts.size());

    std::unique_lock documents(documents_lock_);
    std::unique_lock term_index(terms_lock_);
    std::unique_lock total_length(total_length_lock_);
    if (documents_.ids.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("the index holds as many documents as its postings can number");
    }
    const auto doc = static_cast<std::uint32_t>(documents_.ids.size());
    documents_.ids.emplace_back(doc_id);
    try {
        documents_.lengths.push_back(terms.length);
        for (TermCount& entry : terms.counts) {
            const std::uint32_t id = terms_.intern(std::move(entry.term));
            terms_.postings[id].push_back({doc, entry.count});
            posted.push_back(id);
        }
    } catch (...) {
        // Out of memory half-way: withdraw what this document added, so the index stays as it was. A term
        // interned without postings matches nothing.
        for (std::uint32_t id : posted) terms_.postings[id].pop_back();
        documents_.lengths.resize(doc);
        documents_.ids.pop_back();
        throw;
    }
    total_length_ += terms.length;
}

std::vector<BM25Result> BM25Engine::query(std::string_view query_text, std::uint64_t n_results) const {
    std::vector<std::string> tokens;
    for_each_term(query_text, [&](std::string_view term) { tokens.emplace_back(term); });
    if (tokens.empty()) return {};

    std::shared_lock documents(documents_lock_);
    std::shared_lock term_index(terms_lock_);
    std::uint64_t total_length;
    {
        std::shared_lock lock(total_length_lock_);
        total_length = total_length_;
    }
    const std::size_t document_count = documents_.ids.size();
    if (document_count == 0) return {};

    const double n = static_cast<double>(document_count);
    const double average_length = static_cast<double>(total_length) / n;
    const std::vector<std::uint32_t>& lengths = documents_.lengths;
    thread_local ScoreBoard board;
    board.start(document_count);
    // Term by term in query order: each document's contributions are then added in the same order, from the
    // same 0.0, as a pass over every document would add them, so every score is the same float.
    for (const std::string& token : tokens) {
        const auto found = terms_.ids.find(token);
        if (found == terms_.ids.end()) continue;
        const std::vector<Posting>& postings = terms_.postings[found->second];
        const double df = static_cast<double>(postings.size());
        const double idf = std::log(((n - df) + 0.5) / (df + 0.5) + 1.0);
        for (const Posting& posting : postings) {
            const double tf = posting.term_frequency;
            const double length = lengths[posting.doc];
            board.add(posting.doc,
                      (((k1_ + 1.0) * tf) * idf) / (k1_ * ((1.0 - b_) + (b_ * length) / average_length) + tf));
        }
    }

    std::vector<Hit> hits;
    for (std::uint32_t doc : board.touched()) {
        if (board.score(doc) > 0.0) hits.push_back({board.score(doc), doc});
    }
    keep_best(hits, n_results);
    std::vector<BM25Result> results;
    results.reserve(hits.size());
    for (const Hit& hit : hits) results.push_back({documents_.ids[hit.doc], hit.score});
    return results;
}

std::uint64_t BM25Engine::count() const {
    std::shared_lock documents(documents_lock_);
    return documents_.ids.size();
}

void BM25Engine::clear() {
    // All three together, in the usual order: a document added between the steps of a piecemeal clear would
    // lose its frequencies and length while it stayed listed.
    std::unique_lock documents(documents_lock_);
    std::unique_lock term_index(terms_lock_);
    std::unique_lock total_length(total_length_lock_);
    documents_ = Documents{};
    terms_ = Terms{};
    total_length_ = 0;
}

}  // namespace vexhold::retrieval
