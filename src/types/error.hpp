#pragma once
// The library's failures as plain C++ values.
//
// InvalidArgument is an operation's own refusal of its input: the host sees it as ValueError carrying exactly
// the message. VexholdError is the scoring kernel's error type; it is shown by its display form. Any other
// exception that leaves an operation is an internal fault, which the binding layer reports as PanicException.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vexhold {

class InvalidArgument : public std::runtime_error {
public:
    explicit InvalidArgument(std::string message) : std::runtime_error(message), message_(std::move(message)) {}

    // The whole message: a quote of the caller's input may hold a NUL, at which what() would stop.
    std::string_view message() const noexcept { return message_; }

private:
    std::string message_;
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
