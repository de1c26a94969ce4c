// The BM25 index under threads, which the module never shows (it keeps the interpreter lock): documents added,
// queried and cleared at once must leave an index whose every listed document can still be found. Exits
// non-zero when any check fails.
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "check.hpp"
#include "retrieval/bm25.hpp"

namespace {

using vexhold::testing::check;

constexpr auto all_hits = std::numeric_limits<std::uint64_t>::max();
constexpr double k1 = 1.2;
constexpr double b = 0.75;

// Every document holds x once and is named by its length ("1" for "x", "2" for "x y"), so the hits of a query
// for x tell what a consistent index must score them: N = df = the number of hits, the average length from the
// names. A document listed without its postings, or postings of a document no longer listed, breaks this.
bool scores_are_consistent(const std::vector<vexhold::retrieval::BM25Result>& hits) {
    if (hits.empty()) return true;
    double total_length = 0.0;
    for (const auto& hit : hits) total_length += hit.doc_id == "2" ? 2.0 : 1.0;
    const double n = static_cast<double>(hits.size());
    const double average_length = total_length / n;
    const double idf = std::log(((n - n) + 0.5) / (n + 0.5) + 1.0);
    for (const auto& hit : hits) {
        const double length = hit.doc_id == "2" ? 2.0 : 1.0;
        const double expected = (((k1 + 1.0) * 1.0) * idf) / (k1 * ((1.0 - b) + (b * length) / average_length) + 1.0);
        if (hit.score != expected) return false;
    }
    return true;
}

void adding_querying_and_clearing_at_once() {
    vexhold::retrieval::BM25Engine engine(k1, b);
    std::atomic<bool> stop = false;
    std::atomic<bool> torn = false;
    std::thread adder([&] {
        for (int i = 0; i < 20000; ++i) {
            if (i % 3 == 0) engine.add_document("2", "x y");
            else engine.add_document("1", "x");
        }
        stop = true;
    });
    std::thread clearer([&] {
        while (!stop) {
            engine.clear();
            std::this_thread::yield();
        }
    });
    std::thread reader([&] {
        while (!stop) {
            if (!scores_are_consistent(engine.query("x", all_hits))) torn = true;
        }
    });
    adder.join();
    clearer.join();
    reader.join();
    check(!torn, "every query sees whole documents");
    check(engine.query("x", all_hits).size() == engine.count(), "every document left is found");
    engine.add_document("1", "x");
    const auto hits = engine.query("x", all_hits);
    check(hits.size() == engine.count() && scores_are_consistent(hits), "later documents are found too");
}

}  // namespace

int main() {
    adding_querying_and_clearing_at_once();
    return vexhold::testing::finish("retrieval_test");
}
