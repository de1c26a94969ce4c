/*
 * Exposes BM25 retrieval and PII scanning to the host. A BM25 hit becomes a (doc_id, score) tuple,
 * and a PII scan becomes a list of (category, start, end) tuples in the scan's match order.
 * define_retrieval registers both classes with their factories and argument names.
 */
#include <tuple>
#include <vector>

#include "bindings.hpp"
#include "retrieval/bm25.hpp"
#include "retrieval/pii_scanner.hpp"

namespace vexhold::ffi {

template <>
struct Caster<retrieval::BM25Result> {
    static PyObject* cast(const retrieval::BM25Result& hit) {
        // The tuple holds a const reference and a double, so no std::string copy is made before
        // conversion.
        return to_python(std::tuple<const std::string&, double>(hit.doc_id, hit.score));
    }
};

// A list of (category, start, end). Every match of a pattern shares one str of its category, made at the pattern's
// first match: a long category with many matches is then held once.
template <>
struct Caster<retrieval::PiiScan> {
    static PyObject* cast(const retrieval::PiiScan& scan) {
        // There is one empty slot per pattern, indexed by a match's pattern number, and a slot is
        // filled the first time that pattern matches.
        std::vector<Ref> categories(scan.categories.size());
        // The list is sized to the match count up front, and the loop below fills each index once,
        // in match order.
        Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(scan.matches.size())));
        Py_ssize_t index = 0;
        for (const retrieval::PiiMatch& m : scan.matches) {
            Ref& category = categories[m.pattern];
            if (!category) category = Ref::checked(to_python(scan.categories[m.pattern]));
            using Row = std::tuple<Ref, std::uint64_t, std::uint64_t>;
            // PyList_SetItem takes over the new tuple's reference, while each row's tuple holds
            // its own reference to the shared category str.
            PyList_SetItem(list.get(), index++, to_python(Row(category, m.start, m.end)));
        }
        return list.release();
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {
namespace {

using retrieval::BM25Engine;
using retrieval::PiiScanner;

BM25Engine make_bm25(double k1, double b) { return BM25Engine(k1, b); }

PiiScanner make_pii_scanner(std::vector<std::pair<std::string, std::string>> patterns) { return PiiScanner(patterns); }

constexpr const char* PII_SCANNER_DOC =
    "Host-side wrapper of the core PII scanner.\n\n"
    "Built from a sequence of ``(category, pattern)`` tuples. Every pattern is compiled once, here, so a bad\n"
    "pattern raises ``ValueError`` with the pattern library's message and never a scan. ``scan`` returns\n"
    "``(category, start, end)`` tuples with UTF-8 byte offsets, grouped by pattern in the given order.";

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

    // The class docstring comes from PII_SCANNER_DOC, and len() on a host scanner calls size.
    d.add_class<PiiScanner>("PiiScanner", PII_SCANNER_DOC)
        .constructor<make_pii_scanner>({arg("patterns")})
        .method<&PiiScanner::scan>("scan", {arg("text")},
                                   "Scan ``text`` and return a list of ``(category, start, end)``\n"
                                   "tuples. Byte offsets; empty list on empty input.")
        .len<&PiiScanner::size>();
}

}  // namespace vexhold::bindings
