#include "bm25.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "tokenizer.hpp"

namespace vexhold::retrieval {
namespace {

// A document's distinct terms (ids of its own table), how often each occurs, and its length in terms.
struct DocumentTerms {
    TermTable terms;
    std::vector<std::uint32_t> hashes;
    std::vector<std::uint32_t> counts;
    std::uint32_t length = 0;
};

DocumentTerms count_terms(std::string_view text) {
    DocumentTerms out;
    std::size_t length = 0;
    for_each_term(text, [&](std::string_view term) {
        const std::uint32_t hash = TermTable::hash(term);
        const auto [id, added] = out.terms.intern(term, hash);
        if (added) {
            out.hashes.push_back(hash);
            out.counts.push_back(0);
        }
        ++out.counts[id];
        ++length;
    });
    // A document of 2^32 terms or more lies beyond the 32-bit lengths; it keeps the low bits, as a cast would.
    out.length = static_cast<std::uint32_t>(length);
    return out;
}

// One query term's contribution to a document's score: (((k1 + 1) tf) idf) / (norm + tf) with the length
// normalisation norm = k1 ((1 - b) + (b length) / avgdl), evaluated in exactly this grouping.
struct TermContribution {
    double k1;
    double b;
    double average_length;
    double idf;

    double operator()(std::uint32_t term_frequency, std::uint32_t length) const noexcept {
        const double tf = term_frequency;
        const double norm = k1 * ((1.0 - b) + (b * static_cast<double>(length)) / average_length);
        return (((k1 + 1.0) * tf) * idf) / (norm + tf);
    }
};

struct Hit {
    double score;
    std::uint32_t doc;
};

// Best first; equal scores in document order. No NaN ever reaches here, so this is a strict weak order.
bool ranks_before(const Hit& a, const Hit& b) noexcept {
    return a.score > b.score || (a.score == b.score && a.doc < b.doc);
}

// The `n_results` best documents scoring above 0, from documents offered one by one. Once full, the list keeps
// its worst member on top of a heap, and a document scoring below that member is turned away by one comparison;
// a list that never fills (a huge `n_results`) is never made a heap.
class TopHits {
public:
    explicit TopHits(std::uint64_t n_results) noexcept : n_results_(n_results) {}

    void offer(double score, std::uint32_t doc) {
        // Also turns away NaN.
        if (!(score > 0.0) || score < bar_ || n_results_ == 0) return;
        const Hit hit{score, doc};
        if (!full_) {
            hits_.push_back(hit);
            if (hits_.size() == n_results_) {
                std::make_heap(hits_.begin(), hits_.end(), ranks_before);
                full_ = true;
                bar_ = hits_.front().score;
            }
        } else if (ranks_before(hit, hits_.front())) {
            std::pop_heap(hits_.begin(), hits_.end(), ranks_before);
            hits_.back() = hit;
            std::push_heap(hits_.begin(), hits_.end(), ranks_before);
            bar_ = hits_.front().score;
        }
    }

    std::vector<Hit> take() {
        std::sort(hits_.begin(), hits_.end(), ranks_before);
        return std::move(hits_);
    }

private:
    std::uint64_t n_results_;
    std::vector<Hit> hits_;
    bool full_ = false;
    double bar_ = 0.0;  // once full, the worst kept score: a document scoring below it cannot enter
};

// One query's running document scores. Only the documents its postings reach are touched, so a query costs
// in proportion to the postings it reads, not to the size of the index; the arrays are reused by every query
// on the thread.
class ScoreBoard {
public:
    void start(std::size_t documents) {
        if (entries_.size() < documents) entries_.resize(documents, Entry{0.0, 0});
        touched_.clear();
        if (++round_ == 0) {
            // After 2^32 queries the stamps could collide with old rounds; clear them once.
            for (Entry& entry : entries_) entry.round = 0;
            round_ = 1;
        }
    }
    // Adds `contribution(posting)` to the score of each posting's document, which starts at 0.0 the first time
    // it is reached, as a score over every document would.
    template <class Contribution>
    void add(const std::vector<Posting>& postings, Contribution&& contribution) {
        Entry* entries = entries_.data();
        const std::uint32_t round = round_;
        for (const Posting& posting : postings) {
            Entry& entry = entries[posting.doc];
            if (entry.round != round) {
                entry = {0.0, round};
                touched_.push_back(posting.doc);
            }
            entry.score += contribution(posting);
        }
    }
    const std::vector<std::uint32_t>& touched() const noexcept { return touched_; }
    double score(std::uint32_t doc) const noexcept { return entries_[doc].score; }

private:
    struct Entry {
        double score;
        std::uint32_t round;  // the query that last set `score`
    };
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> touched_;
    std::uint32_t round_ = 0;
};

}  // namespace

void BM25Engine::add_document(std::string_view doc_id, std::string_view text) {
    const DocumentTerms document = count_terms(text);
    const std::size_t distinct = document.counts.size();
    std::vector<std::uint32_t> posted;
    posted.reserve(distinct);

    std::unique_lock documents(documents_lock_);
    std::unique_lock term_index(terms_lock_);
    std::unique_lock total_length(total_length_lock_);
    if (documents_.ids.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("the index holds as many documents as its postings can number");
    }
    const auto doc = static_cast<std::uint32_t>(documents_.ids.size());
    documents_.ids.emplace_back(doc_id);
    try {
        documents_.lengths.push_back(document.length);
        // Room for every new term's postings first, so that no term is ever interned without its list.
        const std::size_t needed = terms_.table.size() + distinct;
        if (needed > terms_.postings.capacity()) terms_.postings.reserve(std::max(needed, 2 * terms_.postings.capacity()));
        for (std::uint32_t local = 0; local < distinct; ++local) {
            const auto [id, added] = terms_.table.intern(document.terms.term(local), document.hashes[local]);
            if (added) terms_.postings.emplace_back();
            terms_.postings[id].push_back({doc, document.counts[local]});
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
    total_length_ += document.length;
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

    // Each query token's postings, in query order; a token no document holds adds nothing to any score.
    std::vector<const std::vector<Posting>*> lists;
    for (const std::string& token : tokens) {
        const std::uint32_t id = terms_.table.find(token, TermTable::hash(token));
        if (id == TermTable::ABSENT) continue;
        lists.push_back(&terms_.postings[id]);
    }

    const double n = static_cast<double>(document_count);
    const double average_length = static_cast<double>(total_length) / n;
    const std::vector<std::uint32_t>& lengths = documents_.lengths;
    thread_local ScoreBoard board;
    board.start(document_count);
    // List by list in query order: each document's contributions are then added in the same order, from the
    // same 0.0, as a pass over every document would add them, so every score is the same float.
    for (const std::vector<Posting>* postings : lists) {
        const double df = static_cast<double>(postings->size());
        const TermContribution contribution{k1_, b_, average_length, std::log(((n - df) + 0.5) / (df + 0.5) + 1.0)};
        board.add(*postings, [&](const Posting& posting) {
            return contribution(posting.term_frequency, lengths[posting.doc]);
        });
    }
    TopHits top(n_results);
    for (std::uint32_t doc : board.touched()) top.offer(board.score(doc), doc);

    const std::vector<Hit> hits = top.take();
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
