#pragma once
// Host callables behind the scoring kernel's interfaces: the NLI and knowledge adapters the scorer keeps, and
// the per-token adapter both token kernels score with.
#include <optional>
#include <string>
#include <string_view>

#include "core/backends.hpp"
#include "core/kernels.hpp"
#include "python.hpp"

namespace vexhold::ffi {

// Calls `nli_callback(premise, hypothesis)` and reads a float from its result. An exception or a result that
// is no number gives 0.5; any number passes unchanged (the scorer sanitises it). A PanicException raised by
// the callback is reported and propagates out of the scorer.
class ExternalNli final : public core::NliBackend {
public:
    explicit ExternalNli(Ref callback) : callback_(std::move(callback)) {}
    double score(std::string_view premise, std::string_view hypothesis) const override;
    PyObject* callback() const noexcept { return callback_.get(); }

private:
    Ref callback_;
};

// Calls `knowledge_callback(query)`: a str is the context (the empty one included); None, another type or an
// exception gives no context. A PanicException propagates as for ExternalNli.
class ExternalKnowledge final : public core::GroundTruthStore {
public:
    explicit ExternalKnowledge(Ref callback) : callback_(std::move(callback)) {}
    std::optional<std::string> retrieve_context(std::string_view query) const override;
    PyObject* callback() const noexcept { return callback_.get(); }

private:
    Ref callback_;
};

// Scores a token by `coherence_callback(token)`. Nothing escapes: an exception, a non-number or a fault in the
// adapter gives 0.0, and a PanicException from the callback is reported on stderr and scored 0.0 as well.
double invoke_coherence_callback(PyObject* callback, std::string_view token) noexcept;

// The kernels' scoring function around a host callback that lives for the call.
core::TokenScore coherence_callback(PyObject* callback);

}  // namespace vexhold::ffi
