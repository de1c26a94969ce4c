/*
 * Builds a VexholdError's message from an error kind and a detail. A local helper puts a fixed
 * label for each kind in front of the detail. The constructor passes that text to InvalidArgument
 * and keeps the kind alongside it.
 */
#include "error.hpp"

namespace vexhold {
namespace {

std::string display(ErrorKind kind, const std::string& detail) {
    switch (kind) {
        case ErrorKind::Coherence: return "coherence error: " + detail;
        case ErrorKind::KernelHalt: return "kernel halt: " + detail;
        case ErrorKind::Generator: return "generator error: " + detail;
        case ErrorKind::Validation: return "validation error: " + detail;
        case ErrorKind::Nli: return "NLI error: " + detail;
        case ErrorKind::KnowledgeStore: return "knowledge store error: " + detail;
        case ErrorKind::Timeout: return "timeout: scoring exceeded " + detail + "ms deadline";
        case ErrorKind::Config: return "config error: " + detail;
        case ErrorKind::Numerical: return "numerical error: " + detail;
    }
    return detail;
}

}  // namespace

VexholdError::VexholdError(ErrorKind kind, const std::string& detail)
    : InvalidArgument(display(kind, detail)), kind_(kind) {}

// The deadline becomes the detail, so timeout(250) gives "timeout: scoring exceeded 250ms
// deadline".
VexholdError VexholdError::timeout(std::uint64_t deadline_ms) {
    return VexholdError(ErrorKind::Timeout, std::to_string(deadline_ms));
}

}  // namespace vexhold
