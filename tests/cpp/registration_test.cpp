// The check that guards the module's import: a registration table that has fallen out of step with the
// definitions names every difference. Exits non-zero when any check fails.
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "ffi/registration_check.hpp"

namespace {

using vexhold::ffi::registration_mismatch;
using vexhold::testing::check;
using Names = std::vector<std::string_view>;

// Every case's table is compared with these four names, and each expected text lists the
// differences from this set.
const Names DEFINED = {"__version__", "RustBM25", "rust_mean", "rust_sum_f64"};
const std::string DISAGREE = "the registration table and the definitions disagree: ";

struct Case {
    Names table;
    std::string expected;
    const char* what;
};

// An empty expected text means the table agrees. Otherwise, after DISAGREE, the kinds come in a
// fixed order joined by "; ": registered but never defined, then defined but never registered,
// then registered twice. Within each kind the names are joined by ", " in table order or in
// DEFINED order. The last case holds four names, as DEFINED does, so a matching count alone never
// shows agreement.
const Case CASES[] = {
    {{"rust_sum_f64", "__version__", "rust_mean", "RustBM25"}, "", "the same names in another order agree"},
    {{"__version__", "RustBM25", "rust_mean"}, DISAGREE + "defined but never registered: rust_sum_f64",
     "a definition left out of the table"},
    {{"__version__", "RustBM25", "rust_mena", "rust_mean", "rust_sum_f64", "rust_median"},
     DISAGREE + "registered but never defined: rust_mena, rust_median", "names in the table that nothing defines"},
    {{"__version__", "rust_mean", "rust_mena", "rust_mean"},
     DISAGREE + "registered but never defined: rust_mena; defined but never registered: RustBM25, rust_sum_f64; "
                "registered twice: rust_mean",
     "every kind of difference at once, in a table of the right size"},
};

}  // namespace

int main() {
    for (const Case& c : CASES) check(registration_mismatch(c.table, DEFINED) == c.expected, c.what);
    return vexhold::testing::finish("registration_test");
}
