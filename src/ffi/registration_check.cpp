/*
 * Compares the registration table with the defined names and builds one message naming every
 * disagreement: registration_mismatch sorts names into three lists, and report appends each
 * non-empty one after a shared prefix, separated by semicolons.
 */
#include "registration_check.hpp"

#include <set>
#include <vector>

namespace vexhold::ffi {
namespace {

void report(std::string& out, const char* what, std::span<const std::string_view> names) {
    if (names.empty()) return;
    // The prefix goes only before the first non-empty list.
    out += out.empty() ? "the registration table and the definitions disagree: " : "; ";
    out += what;
    out += ": ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) out += ", ";
        out += names[i];
    }
}

}  // namespace

std::string registration_mismatch(std::span<const std::string_view> order, std::span<const std::string_view> defined) {
    const std::set<std::string_view> definitions(defined.begin(), defined.end());
    std::set<std::string_view> registered;
    std::vector<std::string_view> undefined, twice, unregistered;
    for (std::string_view name : order) {
        // A repeat lands in twice only; order {a, a} with nothing defined gives undefined a, twice
        // a.
        if (!registered.insert(name).second) twice.push_back(name);
        else if (!definitions.contains(name)) undefined.push_back(name);
    }
    for (std::string_view name : defined) {
        if (!registered.contains(name)) unregistered.push_back(name);
    }
    std::string out;
    report(out, "registered but never defined", undefined);
    report(out, "defined but never registered", unregistered);
    report(out, "registered twice", twice);
    return out;
}

}  // namespace vexhold::ffi
