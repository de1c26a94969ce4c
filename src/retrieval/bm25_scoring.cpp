#include "bm25_scoring.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace vexhold::retrieval {
namespace {

// The length normalisation k1 ((1 - b) + (b length) / avgdl) of one query, by document length. It is the
// same for every term of the query, so the lengths up to `tabled` are worked out once, in exactly this
// grouping, and looked up; a longer document (beyond the index's usual lengths) gets it worked out on the spot.
// The table is written into `storage`, which the caller owns and reuses across queries: it must outlive the
// object and serve no other table meanwhile.
class LengthNorms {
public:
    LengthNorms(double k1, double b, double average_length, std::uint32_t tabled, std::vector<double>& storage)
        : k1_(k1), b_(b), average_length_(average_length) {
        storage.resize(tabled);
        for (std::uint32_t length = 0; length < tabled; ++length) storage[length] = norm(length);
        table_ = storage.data();
        tabled_ = tabled;
    }

    double operator()(std::uint32_t length) const noexcept {
        return length < tabled_ ? table_[length] : norm(length);
    }
    std::uint32_t tabled() const noexcept { return tabled_; }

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

// A query term's contribution by term frequency and document length. A term whose postings far outnumber the
// (frequency, length) pairs of a table gets one: each pair's contribution is worked out once, the same float as
// every time, and a posting then costs a lookup instead of a division. `table` is the storage, reused.
class TermScorer {
public:
    TermScorer(TermContribution contribution, const LengthNorms& norms, std::size_t postings,
               std::vector<double>& table)
        : contribution_(contribution), norms_(norms) {
        const std::size_t lengths = norms.tabled();
        if (lengths == 0) return;
        const std::size_t frequencies =
            std::min<std::size_t>(MAX_TABLED_FREQUENCY, postings / (lengths * POSTINGS_PER_CELL));
        if (frequencies == 0) return;
        table.resize(frequencies * lengths);
        for (std::size_t row = 0; row < frequencies; ++row) {
            for (std::uint32_t length = 0; length < lengths; ++length) {
                table[row * lengths + length] = contribution(static_cast<std::uint32_t>(row + 1), norms(length));
            }
        }
        table_ = table.data();
        frequencies_ = static_cast<std::uint32_t>(frequencies);
        lengths_ = static_cast<std::uint32_t>(lengths);
    }

    double operator()(std::uint32_t term_frequency, std::uint32_t length) const noexcept {
        const std::uint32_t row = term_frequency - 1;  // a posting's frequency is at least 1
        if (row < frequencies_ && length < lengths_) return table_[static_cast<std::size_t>(row) * lengths_ + length];
        return contribution_(term_frequency, norms_(length));
    }

private:
    // A table has a row per frequency from 1 up to at most MAX_TABLED_FREQUENCY, and at least
    // POSTINGS_PER_CELL postings to every cell.
    static constexpr std::size_t MAX_TABLED_FREQUENCY = 32;
    static constexpr std::size_t POSTINGS_PER_CELL = 4;

    TermContribution contribution_;
    const LengthNorms& norms_;
    const double* table_ = nullptr;
    std::uint32_t frequencies_ = 0;
    std::uint32_t lengths_ = 0;
};

// Best first; equal scores in document order. No NaN ever reaches here, so this is a strict weak order.
// A function object, so that the sorts and heaps using it inline it.
constexpr auto ranks_before = [](const Hit& a, const Hit& b) noexcept {
    return a.score > b.score || (a.score == b.score && a.doc < b.doc);
};

// The `n_results` best documents scoring above 0, from documents offered one by one. Once full, the list keeps
// its worst member on top of a heap, and a document scoring below that member is turned away by one comparison;
// a list that never fills (a huge `n_results`) is never made a heap.
class TopHits {
public:
    // `n_results` is at least 1: best_documents answers a request for none before any list is kept.
    explicit TopHits(std::uint64_t n_results) noexcept : n_results_(n_results) {}

    void offer(double score, std::uint32_t doc) {
        // One comparison turns away nearly every document; it also turns away NaN.
        if (!(score >= bar_)) return;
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
    bool full() const noexcept { return full_; }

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
            // Two scores at a time, read in place: the array is only 8-byte aligned, and the pairs alias it.
            using Pair = double __attribute__((vector_size(16), aligned(8), may_alias));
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

double inverse_document_frequency(std::size_t documents, std::size_t holding) noexcept {
    const double n = static_cast<double>(documents);
    const double df = static_cast<double>(holding);
    return std::log(((n - df) + 0.5) / (df + 0.5) + 1.0);
}

// Every posting of every query token, list by list in query order: each document's contributions are then
// added in the same order, from the same 0.0, as a pass over every document would add them.
std::vector<Hit> score_every_posting(const QueryScoring& query, const LengthNorms& norms, std::size_t posting_count,
                                     std::uint64_t n_results) {
    const std::size_t documents = query.lengths.size();
    TopHits top(n_results);
    const auto score = [&](auto& board) {
        board.start(documents);
        const std::uint32_t* lengths = query.lengths.data();
        thread_local std::vector<double> table;
        for (const std::vector<Posting>* postings : query.lists) {
            const TermContribution contribution{query.k1, inverse_document_frequency(documents, postings->size())};
            const TermScorer scorer(contribution, norms, postings->size(), table);
            board.add(*postings, [&](const Posting& posting) {
                return scorer(posting.term_frequency, lengths[posting.doc]);
            });
        }
        board.offer_all(top);
    };
    // Past an eighth of the index, clearing and scanning a score per document costs less than stamping each.
    if (posting_count >= documents / 8) {
        thread_local DenseScores board;
        score(board);
    } else {
        thread_local ScoreBoard board;
        score(board);
    }
    return top.take();
}

// A distinct term of a query.
struct QueryTerm {
    const std::vector<Posting>* postings;
    TermContribution contribution;
    double repeats;  // how many query tokens name the term
    // At least what the term's occurrences in the query add to any one document's score: each adds at most
    // (k1 + 1) idf, since tf / (norm + tf) <= 1 for a length normalisation that is never negative.
    double bound;
};

// Pruning bounds hold only for k1 above 0 and b within [0, 1] (so the length normalisation is never negative),
// and for numerators ((k1 + 1) tf) idf that stay finite: tf < 2^32 and idf < 64 for any index.
bool bounds_hold(double k1, double b) noexcept {
    return k1 > 0.0 && std::isfinite((k1 + 1.0) * 4294967296.0 * 64.0) && b >= 0.0 && b <= 1.0;
}

// The most query tokens a pruned search takes. It bounds the terms a document is looked up in, and keeps the
// rounding of a score (a sum of at most this many contributions, each a few units in the last place off) far
// below BOUND_SLACK.
constexpr std::size_t MAX_PRUNED_TOKENS = 64;
// A pruned search is given up when its first lists hold more than 1 / FIRST_SHARE of the query's postings, or
// the lists it needs more than 1 / NEEDED_SHARE; when it would read more than MAX_READ_TERMS lists (it merges
// them one by one); and when the documents to score in full would take more than reading every posting, a
// search in a term's postings costing about SEARCH_COST postings read.
constexpr std::size_t FIRST_SHARE = 32;
constexpr std::size_t NEEDED_SHARE = 8;
constexpr std::size_t MAX_READ_TERMS = 8;
constexpr std::size_t SEARCH_COST = 16;
// Relative room a sum of bounds is given before it is compared with a score, for the rounding of both.
constexpr double BOUND_SLACK = 1e-9;

// The frequency of a term in `doc`, 0 if the document lacks it, from the term's postings. Documents spread over
// the index about evenly, so the search starts where `doc` would sit if they did and widens by doubling steps
// from there: a long list is read near one place instead of across the log of its length.
std::uint32_t term_frequency(const std::vector<Posting>& postings, std::uint32_t doc, std::size_t documents) noexcept {
    const std::size_t size = postings.size();
    if (size == 0) return 0;
    const std::size_t guess = std::min<std::size_t>(size - 1, static_cast<std::uint64_t>(doc) * size / documents);
    // The first posting whose document is not below `doc` lies in [low, high].
    std::size_t low = 0;
    std::size_t high = size;
    if (postings[guess].doc < doc) {
        low = guess + 1;
        for (std::size_t step = 1; low + step - 1 < size; step *= 2) {
            const std::size_t probe = low + step - 1;
            if (postings[probe].doc >= doc) {
                high = probe;
                break;
            }
            low = probe + 1;
        }
    } else {
        high = guess;
        for (std::size_t step = 1; step <= high; step *= 2) {
            const std::size_t probe = high - step;
            if (postings[probe].doc < doc) {
                low = probe + 1;
                break;
            }
            high = probe;
        }
    }
    const auto found = std::lower_bound(postings.begin() + static_cast<std::ptrdiff_t>(low),
                                        postings.begin() + static_cast<std::ptrdiff_t>(high), doc,
                                        [](const Posting& posting, std::uint32_t d) { return posting.doc < d; });
    return found != postings.end() && found->doc == doc ? found->term_frequency : 0;
}

// A search that reads only the postings of the query's rarer terms. Documents are scored in full only where a
// bound says they could still reach the list, and then exactly as the pass over every posting scores them.
class PrunedSearch {
public:
    PrunedSearch(const QueryScoring& query, const LengthNorms& norms) : query_(query), norms_(norms) {
        // Group the tokens by term; the order of the terms among themselves does not matter.
        std::vector<std::pair<const std::vector<Posting>*, std::uint32_t>> by_list;
        by_list.reserve(query.lists.size());
        for (std::uint32_t token = 0; token < query.lists.size(); ++token) {
            by_list.emplace_back(query.lists[token], token);
        }
        std::sort(by_list.begin(), by_list.end(), [](const auto& a, const auto& b) {
            return std::less<>{}(a.first, b.first) || (a.first == b.first && a.second < b.second);
        });
        token_terms_.resize(query.lists.size());
        for (std::size_t i = 0; i < by_list.size();) {
            const std::vector<Posting>* postings = by_list[i].first;
            double repeats = 0.0;
            for (; i < by_list.size() && by_list[i].first == postings; ++i) {
                token_terms_[by_list[i].second] = static_cast<std::uint32_t>(terms_.size());
                repeats += 1.0;
            }
            const double idf = inverse_document_frequency(query.lengths.size(), postings->size());
            terms_.push_back({postings, {query.k1, idf}, repeats, ((query.k1 + 1.0) * idf) * repeats});
        }
        by_bound_.resize(terms_.size());
        std::iota(by_bound_.begin(), by_bound_.end(), 0u);
        std::stable_sort(by_bound_.begin(), by_bound_.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return terms_[a].bound > terms_[b].bound; });
    }

    // The best documents, or nothing where pruning does not pay: the pass over every posting is then the way.
    // The postings of the terms with the highest bounds, enough of them to fill the list, give each document
    // they reach a partial sum; the documents with the best partial sums, scored in full, put a floor under the
    // final list. A document holding only terms whose bounds sum below the floor cannot reach it, so only the
    // postings of the other terms are read too, and of the documents they reach, only those whose partial sum
    // and the bounds of the unread terms reach the floor (or the list's worst hit, once the list is full) are
    // scored in full.
    std::optional<std::vector<Hit>> run(std::size_t posting_count, std::uint64_t n_results) const {
        if (terms_.size() < 2) return std::nullopt;
        std::size_t read = 0;
        std::size_t read_postings = 0;
        while (read < terms_.size() && read_postings < n_results) {
            read_postings += terms_[by_bound_[read++]].postings->size();
        }
        // Past the first test, `n_results` is at most the postings read, so the product cannot overflow.
        if (read_postings < n_results || read == terms_.size() || read > MAX_READ_TERMS ||
            read_postings > posting_count / FIRST_SHARE || n_results * terms_.size() * SEARCH_COST > posting_count) {
            return std::nullopt;
        }
        std::vector<Hit> sums;
        add_partial_sums(sums, 0, read);
        const std::optional<double> floor = floor_from_best_partial_sums(sums, n_results);
        if (!floor) return std::nullopt;

        // The terms of highest bound that must be read so that the bounds of the others sum below the floor.
        std::size_t needed = terms_.size();
        while (needed > 0 && below(bound_of_rest(needed - 1), *floor)) --needed;
        if (needed > read) {
            std::size_t needed_postings = read_postings;
            for (std::size_t i = read; i < needed; ++i) needed_postings += terms_[by_bound_[i]].postings->size();
            if (needed == terms_.size() || needed > MAX_READ_TERMS || needed_postings > posting_count / NEEDED_SHARE) {
                return std::nullopt;
            }
            add_partial_sums(sums, read, needed);
            read = needed;
            read_postings = needed_postings;
        }
        const double rest = bound_of_rest(read);
        std::vector<Hit> survivors;
        for (const Hit& sum : sums) {
            if (!below(sum.score + rest, *floor)) survivors.push_back(sum);
        }
        if (survivors.size() * terms_.size() * SEARCH_COST > posting_count - read_postings) return std::nullopt;
        TopHits top(n_results);
        for (const Hit& survivor : survivors) {
            if (top.full() && below(survivor.score + rest, top.bar())) continue;
            top.offer(score(survivor.doc), survivor.doc);
        }
        return top.take();
    }

private:
    // Whether a document whose terms' contributions are at most `bound` in all scores below `bar`.
    static bool below(double bound, double bar) noexcept { return bound * (1.0 + BOUND_SLACK) < bar; }

    // The sum of the bounds of the terms after the first `read` by bound.
    double bound_of_rest(std::size_t read) const noexcept {
        double sum = 0.0;
        for (std::size_t i = terms_.size(); i > read; --i) sum += terms_[by_bound_[i - 1]].bound;
        return sum;
    }

    // Adds the contributions of the terms [from, to) by bound, as many times as the query names each, to
    // `sums`: the partial sums (as `score`) of the documents holding them, ascending by document. Each list is
    // merged in, so memory is read in order. A partial sum serves only as a bound, never as a score, so the
    // order of its additions does not matter.
    void add_partial_sums(std::vector<Hit>& sums, std::size_t from, std::size_t to) const {
        const std::uint32_t* lengths = query_.lengths.data();
        std::vector<Hit> merged;
        thread_local std::vector<double> table;
        for (std::size_t t = from; t < to; ++t) {
            const QueryTerm& term = terms_[by_bound_[t]];
            const TermScorer scorer(term.contribution, norms_, term.postings->size(), table);
            merged.clear();
            merged.reserve(sums.size() + term.postings->size());
            std::size_t i = 0;
            for (const Posting& posting : *term.postings) {
                while (i < sums.size() && sums[i].doc < posting.doc) merged.push_back(sums[i++]);
                double sum = scorer(posting.term_frequency, lengths[posting.doc]) * term.repeats;
                if (i < sums.size() && sums[i].doc == posting.doc) sum += sums[i++].score;
                merged.push_back({sum, posting.doc});
            }
            merged.insert(merged.end(), sums.begin() + static_cast<std::ptrdiff_t>(i), sums.end());
            sums.swap(merged);
        }
    }

    // The worst score among the `n_results` documents of best partial sum, each scored in full: the final list
    // holds `n_results` documents scoring at least that. Nothing if fewer documents have a partial sum.
    std::optional<double> floor_from_best_partial_sums(const std::vector<Hit>& sums, std::uint64_t n_results) const {
        if (sums.size() < n_results) return std::nullopt;
        std::vector<Hit> best(sums);
        const auto best_end = best.begin() + static_cast<std::ptrdiff_t>(n_results);
        std::nth_element(best.begin(), best_end - 1, best.end(), ranks_before);
        TopHits scored(n_results);
        for (auto hit = best.begin(); hit != best_end; ++hit) scored.offer(score(hit->doc), hit->doc);
        if (!scored.full()) return std::nullopt;
        return scored.bar();
    }

    // A document's score, its contributions added in query order from 0.0 with the same norm and term
    // constants, so that it is the float the pass over every posting gives it.
    double score(std::uint32_t doc) const {
        std::array<std::uint32_t, MAX_PRUNED_TOKENS> frequencies;
        for (std::size_t t = 0; t < terms_.size(); ++t) {
            frequencies[t] = term_frequency(*terms_[t].postings, doc, query_.lengths.size());
        }
        const double norm = norms_(query_.lengths[doc]);
        double sum = 0.0;
        for (std::uint32_t t : token_terms_) {
            if (frequencies[t] != 0) sum += terms_[t].contribution(frequencies[t], norm);
        }
        return sum;
    }

    const QueryScoring& query_;
    const LengthNorms& norms_;
    std::vector<QueryTerm> terms_;
    std::vector<std::uint32_t> token_terms_;  // for each query token, its term in `terms_`
    std::vector<std::uint32_t> by_bound_;     // `terms_` by bound, highest first
};

}  // namespace

std::vector<Hit> best_documents(const QueryScoring& query, std::uint64_t n_results) {
    if (query.lists.empty() || n_results == 0) return {};
    std::size_t posting_count = 0;
    for (const std::vector<Posting>* postings : query.lists) posting_count += postings->size();
    // A table of norms pays when the postings outnumber the lengths it covers.
    const auto tabled = static_cast<std::uint32_t>(std::min<std::uint64_t>(query.longest + 1ull, posting_count));
    // One table per thread, reused by its queries, so that a query allocates nothing for it once warm.
    thread_local std::vector<double> norm_storage;
    const LengthNorms norms(query.k1, query.b, query.average_length, tabled, norm_storage);
    if (query.lists.size() <= MAX_PRUNED_TOKENS && bounds_hold(query.k1, query.b)) {
        if (std::optional<std::vector<Hit>> hits = PrunedSearch(query, norms).run(posting_count, n_results)) {
            return std::move(*hits);
        }
    }
    return score_every_posting(query, norms, posting_count, n_results);
}

}  // namespace vexhold::retrieval
