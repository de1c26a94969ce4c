#pragma once
// The library's failures as plain C++ values.
//
// InvalidArgument is an operation's own refusal of its input: the host sees it as ValueError carrying exactly
// the message. VexholdError is the scoring kernel's error type; it is shown by its display form. Any other
// exception that leaves an operation is an internal fault, which the binding layer reports as PanicException.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vexhold {

struct InvalidArgument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class ErrorKind {
    Coherence,
    KernelHalt,
    Generator,
    Validation,
    Nli,
    KnowledgeStore,
    Timeout,
    Config,
    Numerical,
};

class VexholdError : public InvalidArgument {
public:
    VexholdError(ErrorKind kind, const std::string& detail);
    static VexholdError timeout(std::uint64_t deadline_ms);
    static VexholdError config(const std::string& detail) { return {ErrorKind::Config, detail}; }

    ErrorKind kind() const noexcept { return kind_; }

private:
    ErrorKind kind_;
};

}  // namespace vexhold
