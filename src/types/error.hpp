#pragma once
// The library's failures as plain C++ values, and what the host sees of each:
//
// - InvalidArgument: an operation's own refusal of its input; ValueError carrying exactly the message.
// - VexholdError: the scoring kernel's configuration error, an InvalidArgument whose message starts with
//   "config error: " (so also a ValueError).
// - InternalFault: a broken invariant, or a limit that the host must respect and did not; PanicException
//   carrying the message. Code that meets such a state throws this type and no other.
//
// The binding layer decides the rest once for all: std::bad_alloc, and std::length_error from a container asked
// to hold more than it can, are memory that cannot be had (MemoryError); any other exception is a fault that
// nobody named (PanicException).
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

// Only the configuration kind of the scoring kernel's error ever occurs.
class VexholdError : public InvalidArgument {
public:
    static VexholdError config(const std::string& detail) { return VexholdError("config error: " + detail); }

private:
    explicit VexholdError(std::string message) : InvalidArgument(std::move(message)) {}
};

class InternalFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace vexhold
