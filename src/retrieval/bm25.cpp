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

// The length normalisation k1 ((1 - b) + (b length) / avgdl) of one query, by document length. It is the
// same for every term of the query, so the lengths up to `tabled` are worked out once, in exactly this
// grouping, and looked up; a longer document (beyond the index's usual lengths) gets it worked out on the spot.
class LengthNorms {
public:
    LengthNorms(double k1, double b, double average_length, std::uint32_t tabled)
        : k1_(k1), b_(b), average_length_(average_length) {
        thread_local std::vector<double> table;
        table.resize(tabled);
        for (std::uint32_t length = 0; length < tabled; ++length) table[length] = norm(length);
        table_ = table.data();
        tabled_ = tabled;
    }

    double operator()(std::uint32_t length) const noexcept {
        return length < tabled_ ? table_[length] : norm(length);
    }

private:
    double norm(std::uint32_t length) const noexcept {
        return k1_ * ((1.0 - b_) + (b_ * static_cast<double>(length)) / average_length_);
    }

    double k1_;
    double b_;
    double average_length_;
    const double* table_;
    std::uint32_t tabled_;
};

// One query term's contribution to the score of a document that holds it: (((k1 + 1) tf) idf) / (norm + tf),
// in exactly this grouping, with the document's length normalisation `norm`.
struct TermContribution {
    double k1;
    double idf;

    double operator()(std::uint32_t term_frequency, double norm) const noexcept {
        const double tf = term_frequency;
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
        // One comparison turns away nearly every document; it also turns away NaN.
        if (!(score >= bar_) || n_results_ == 0) return;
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

    double bar() const noexcept { return bar_; }

    std::vector<Hit> take() {
        std::sort(hits_.begin(), hits_.end(), ranks_before);
        return std::move(hits_);
    }

private:
    std::uint64_t n_results_;
    std::vector<Hit> hits_;
    bool full_ = false;
    // The least score that can enter: the least double above 0 until the list is full, then its worst score.
    double bar_ = std::numeric_limits<double>::denorm_min();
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
    void offer_all(TopHits& top) const {
        const Entry* entries = entries_.data();
        for (std::uint32_t doc : touched_) top.offer(entries[doc].score, doc);
    }

private:
    struct Entry {
        double score;
        std::uint32_t round;  // the query that last set `score`
    };
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> touched_;
    std::uint32_t round_ = 0;
};

// One query's running document scores when its postings reach much of the index: a score for every document,
// all from 0.0, so a posting costs one addition and no bookkeeping. A document no posting reaches keeps 0.0,
// which is no hit.
class DenseScores {
public:
    void start(std::size_t documents) { scores_.assign(documents, 0.0); }
    template <class Contribution>
    void add(const std::vector<Posting>& postings, Contribution&& contribution) {
        double* scores = scores_.data();
        for (const Posting& posting : postings) scores[posting.doc] += contribution(posting);
    }
    void offer_all(TopHits& top) const {
        const double* scores = scores_.data();
        const std::size_t documents = scores_.size();
        // Eight scores at a time are checked against the bar together; nearly every group falls below it.
        constexpr std::size_t GROUP = 8;
        std::size_t doc = 0;
        for (; doc + GROUP <= documents; doc += GROUP) {
            using Pair = double __attribute__((vector_size(16), aligned(8)));
            const Pair bar = {top.bar(), top.bar()};
            const Pair* group = reinterpret_cast<const Pair*>(scores + doc);
            const auto reaches = (group[0] >= bar) | (group[1] >= bar) | (group[2] >= bar) | (group[3] >= bar);
            if (!(reaches[0] | reaches[1])) continue;
            for (std::size_t i = doc; i < doc + GROUP; ++i) top.offer(scores[i], static_cast<std::uint32_t>(i));
        }
        for (; doc < documents; ++doc) top.offer(scores[doc], static_cast<std::uint32_t>(doc));
    }

private:
    std::vector<double> scores_;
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
    documents_.longest = std::max(documents_.longest, document.length);
    total_length_ += document.length;
}

std::vector<BM25Result> BM25Engine::query(std::string_view query_text, std::uint64_t n_results) const {
    std::vector<std::string> tokens;
    for_each_term(query_text, [&](std::string_view term) { tokens.emplace_back(term); });
    if (tokens.empty() || n_results == 0) return {};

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
    std::size_t posting_count = 0;
    for (const std::string& token : tokens) {
        const std::uint32_t id = terms_.table.find(token, TermTable::hash(token));
        if (id == TermTable::ABSENT) continue;
        lists.push_back(&terms_.postings[id]);
        posting_count += terms_.postings[id].size();
    }

    const double n = static_cast<double>(document_count);
    const double average_length = static_cast<double>(total_length) / n;
    // A table of norms pays when the postings outnumber the lengths it covers.
    const auto tabled = static_cast<std::uint32_t>(std::min<std::uint64_t>(documents_.longest + 1ull, posting_count));
    const LengthNorms norms(k1_, b_, average_length, tabled);
    TopHits top(n_results);
    // List by list in query order: each document's contributions are then added in the same order, from the
    // same 0.0, as a pass over every document would add them, so every score is the same float.
    const auto score = [&](auto& board) {
        board.start(document_count);
        const std::uint32_t* lengths = documents_.lengths.data();
        for (const std::vector<Posting>* postings : lists) {
            const double df = static_cast<double>(postings->size());
            const TermContribution contribution{k1_, std::log(((n - df) + 0.5) / (df + 0.5) + 1.0)};
            board.add(*postings, [&](const Posting& posting) {
                return contribution(posting.term_frequency, norms(lengths[posting.doc]));
            });
        }
        board.offer_all(top);
    };
    if (posting_count >= document_count / 8) {
        thread_local DenseScores board;
        score(board);
    } else {
        thread_local ScoreBoard board;
        score(board);
    }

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
