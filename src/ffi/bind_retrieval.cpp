#include <tuple>

#include "bindings.hpp"
#include "retrieval/bm25.hpp"

namespace vexhold::ffi {

template <>
struct Caster<retrieval::BM25Result> {
    static PyObject* cast(const retrieval::BM25Result& hit) {
        return to_python(std::tuple<const std::string&, double>(hit.doc_id, hit.score));
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {
namespace {

using retrieval::BM25Engine;

BM25Engine make_bm25(double k1, double b) { return BM25Engine(k1, b); }

}  // namespace

void define_retrieval(ffi::Definitions& d) {
    using ffi::arg;
    using ffi::Hold;
    // Every method takes a shared hold, even those that change the index: the engine locks its own state.
    d.add_class<BM25Engine>("RustBM25", "Rust-accelerated BM25 sparse retrieval engine.")
        .constructor<make_bm25>({arg("k1") = 1.2, arg("b") = 0.75})
        .method<&BM25Engine::add_document, Hold::shared>("add_document", {arg("doc_id"), arg("text")},
                                                         "Add a document to the BM25 index.")
        .method<&BM25Engine::query, Hold::shared>("query", {arg("query_text"), arg("n_results")},
                                                  "Query the index, returning list of (doc_id, score) tuples.")
        .method<&BM25Engine::count, Hold::shared>("count", {}, "Number of indexed documents.")
        .method<&BM25Engine::clear, Hold::shared>("clear", {}, "Clear all documents.");
}

}  // namespace vexhold::bindings
