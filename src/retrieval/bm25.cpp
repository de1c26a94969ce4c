#include "bm25.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "bm25_scoring.hpp"
#include "tokenizer.hpp"

namespace vexhold::retrieval {
namespace {

// Term ids are 32-bit, as the postings' document numbers are.
constexpr std::size_t MAX_TERMS = std::numeric_limits<std::uint32_t>::max() - 1;

// A document's distinct terms (in the order of first occurrence, with the keys the index's table looks them up
// by), how often each occurs, and its length in terms.
struct DocumentTerms {
    text::WordSet terms;
    std::vector<std::uint32_t> counts;
    std::uint32_t length = 0;
};

DocumentTerms count_terms(std::string_view text) {
    DocumentTerms out;
    std::size_t length = 0;
    for_each_term(text, [&](std::string_view term) {
        const auto [id, added] = out.terms.intern(term, text::WordViewSet::key_of(term));
        if (added) out.counts.push_back(0);
        ++out.counts[id];
        ++length;
    });
    // A document of 2^32 terms or more lies beyond the 32-bit lengths; it keeps the low bits, as a cast would.
    out.length = static_cast<std::uint32_t>(length);
    return out;
}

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
        std::size_t local = 0;
        document.terms.views().for_each_keyed([&](std::string_view term, const text::WordViewSet::Key& key) {
            if (terms_.table.size() >= MAX_TERMS && terms_.table.index_of(term, key) == text::WordViewSet::NOT_FOUND) {
                throw std::length_error("too many distinct terms");
            }
            const auto [id, added] = terms_.table.intern(term, key);
            if (added) terms_.postings.emplace_back();
            terms_.postings[id].push_back({doc, document.counts[local++]});
            posted.push_back(static_cast<std::uint32_t>(id));
        });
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
    for (const std::string& token : tokens) {
        const std::size_t id = terms_.table.index_of(token, text::WordViewSet::key_of(token));
        if (id != text::WordViewSet::NOT_FOUND) lists.push_back(&terms_.postings[id]);
    }
    const QueryScoring scoring{k1_, b_, static_cast<double>(total_length) / static_cast<double>(document_count),
                               documents_.lengths, documents_.longest, lists};
    const std::vector<Hit> hits = best_documents(scoring, n_results);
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
