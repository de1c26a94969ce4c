/*
 * Checks the numeric and date claims in a text for internal contradictions. Checker holds the
 * text, the current year and a report; run calls each check once in a fixed order, so issues come
 * grouped by check, and then moves the report out, which makes a Checker good for one run only.
 * Each check reads matches of a claim_patterns regex, parses the captured figures and records
 * problems through add. Only the percentage-change, year, probability and number-unit matches add
 * to claim_count.
 */
#include "numeric_claims.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "claim_patterns.hpp"
#include "number_text.hpp"
#include "numeric/format.hpp"
#include "text/unicode.hpp"

namespace vexhold::heuristics {
namespace {

using numeric::format_fixed;
using numeric::format_float;
namespace patterns = claim_patterns;

// A year group read as a signed 32-bit decimal; digits of other scripts, which \d also matches, do not read.
std::optional<std::int32_t> read_year(std::string_view digits) {
    // from_chars rejects a year that does not fit in 32 bits, and the end test rejects a group
    // with unread trailing characters, so such years are dropped.
    std::int32_t year = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), year);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return year;
}

// Group 1 of each match, in match order; unreadable years are skipped rather than reported.
std::vector<std::int32_t> years_of(const regex::Regex& re, text::Utf8Text text) {
    std::vector<std::int32_t> years;
    re.for_each_captures(text, [&](const regex::Captures& groups) {
        if (std::optional<std::int32_t> year = read_year(groups.str(1))) years.push_back(*year);
    });
    return years;
}

class Checker {
public:
    Checker(text::Utf8Text text, std::int32_t current_year) : text_(text), current_year_(current_year) {}

    NumericReport run() {
        check_percentage_changes();
        check_years();
        check_births_and_deaths();
        check_foundings();
        check_probabilities();
        check_world_population();
        check_speed_of_light();
        check_totals();
        // Number-unit phrases are counted last and are not checked themselves.
        report_.claim_count += patterns::number_unit().count(text_);
        return std::move(report_);
    }

private:
    void add(const char* category, std::string message, const char* severity, std::string evidence) {
        // Only the "error" severity fails the report; warnings are recorded but leave passed as it
        // was.
        if (std::string_view(severity) == "error") report_.passed = false;
        report_.issues.push_back({category, std::move(message), severity, std::move(evidence)});
    }

    void check_percentage_changes() {
        patterns::percent_change().for_each_captures(text_, [&](const regex::Captures& groups) {
            ++report_.claim_count;
            const std::optional<double> claimed = parse_number_text(groups.str(1));
            const std::optional<double> from = parse_number_text(groups.str(2));
            const std::optional<double> to = parse_number_text(groups.str(3));
            // A start value of zero or below is skipped, which avoids dividing by zero.
            if (!claimed || !from || !to || !(*from > 0.0)) return;
            // The change is absolute, so a fall from 60 to 50 claimed as 16.7% passes. From 50 to
            // 60 claimed as 25% gives an actual change of 20%, which is off by 5 and is reported.
            const double actual = std::fabs(*to - *from) / *from * 100.0;
            // A tolerance of one percentage point absorbs rounding in the text.
            if (std::fabs(actual - *claimed) > 1.0) {
                add("arithmetic",
                    "Claimed " + format_float(*claimed) + "% change from " + format_float(*from) + " to " +
                        format_float(*to) + ", but actual change is " + format_fixed(actual, 1) + "%",
                    "error", std::string(groups.str(0)));
            }
        });
    }

    void check_years() {
        const std::vector<std::int32_t> years = years_of(patterns::year(), text_);
        report_.claim_count += years.size();
        // 64-bit arithmetic so that adding 5 cannot overflow for the largest 32-bit year. A year
        // of exactly the current year plus 5 passes; one more warns.
        const std::int64_t horizon = std::int64_t{current_year_} + 5;
        for (std::int32_t year : years) {
            if (year > horizon) {
                add("date_logic",
                    "Year " + std::to_string(year) + " is in the far future (current: " +
                        std::to_string(current_year_) + ")",
                    "warning", std::to_string(year));
            }
        }
    }

    // Every birth is paired with every death: nothing ties them to the same person.
    void check_births_and_deaths() {
        // Deaths are only read when there is some birth to compare them with.
        const std::vector<std::int32_t> births = years_of(patterns::born(), text_);
        if (births.empty()) return;
        const std::vector<std::int32_t> deaths = years_of(patterns::died(), text_);
        for (std::int32_t birth : births) {
            for (std::int32_t death : deaths) {
                // A death in the birth year itself is accepted.
                if (death < birth) {
                    add("date_logic",
                        "Death year " + std::to_string(death) + " is before birth year " + std::to_string(birth),
                        "error", "born " + std::to_string(birth) + ", died " + std::to_string(death));
                }
            }
        }
    }

    void check_foundings() {
        for (std::int32_t year : years_of(patterns::founded(), text_)) {
            // A founding in the current year is accepted; only later years are errors.
            if (year > current_year_) {
                add("date_logic", "Founded in " + std::to_string(year) + " is in the future", "error",
                    "founded " + std::to_string(year));
            }
        }
    }

    void check_probabilities() {
        patterns::probability().for_each_captures(text_, [&](const regex::Captures& groups) {
            ++report_.claim_count;
            const std::optional<double> p = parse_number_text(groups.str(1));
            if (!p) return;
            // 0 and 100 themselves are accepted.
            if (*p > 100.0) {
                add("probability", "Probability " + format_float(*p) + "% exceeds 100%", "error",
                    std::string(groups.str(0)));
            } else if (*p < 0.0) {
                add("probability", "Negative probability " + format_float(*p) + "%", "error",
                    std::string(groups.str(0)));
            }
        });
    }

    // The figure in the message is the one the text claims, next to its unit word as written, so that "900
    // million" reads as such; the range test uses the figure scaled to the range's unit.
    void check_magnitude(const regex::Regex& re, std::string_view smaller_unit, double divisor, double low,
                         double high, const char* label, const char* range_text) {
        // Only the first match is checked.
        const std::optional<regex::Captures> groups = re.captures(text_);
        if (!groups) return;
        const std::optional<double> figure = parse_number_text(groups->str(1));
        if (!figure) return;
        const std::string_view unit = groups->str(2);
        // The unit is compared lowercased. "900 million" gives 900 / 1000 = 0.9 on the billion
        // scale, outside [6, 12], so it warns. "300000000 m/s" gives 300000 km/s, inside the
        // range. Any other unit word leaves the figure unscaled.
        const double scaled = text::to_lowercase(unit) == smaller_unit ? *figure / divisor : *figure;
        if (scaled < low || scaled > high) {
            add("magnitude", std::string(label) + format_float(*figure) + " " + std::string(unit) + range_text,
                "warning", std::string(groups->str(0)));
        }
    }

    void check_world_population() {
        // Figures count in billions unless their unit is "million".
        check_magnitude(patterns::earth_population(), "million", 1000.0, 6.0, 12.0, "earth_population: ",
                        " outside expected range [6-12] billion");
    }

    void check_speed_of_light() {
        check_magnitude(patterns::speed_of_light(), "m/s", 1000.0, 200000.0, 400000.0, "speed_of_light_km: ",
                        ", outside expected range [200000-400000] km/s");
    }

    // Each later total is compared with the first readable one only.
    void check_totals() {
        // Unreadable totals are skipped, so the first readable total becomes the reference.
        std::optional<double> first;
        patterns::total().for_each_captures(text_, [&](const regex::Captures& groups) {
            const std::optional<double> total = parse_number_text(groups.str(1));
            if (!total) return;
            if (!first) {
                first = total;
                return;
            }
            // The tolerance is 1% of the first total, and never less than 0.01: with a first total
            // of 200, a later 203 differs by 3, which is more than 2, and is reported.
            if (std::fabs(*total - *first) > std::fmax(*first, 1.0) * 0.01) {
                add("internal", "Inconsistent totals: " + format_float(*first) + " vs " + format_float(*total),
                    "error", "total " + format_float(*first) + " ... total " + format_float(*total));
            }
        });
    }

    text::Utf8Text text_;
    std::int32_t current_year_;
    NumericReport report_;
};

}  // namespace

NumericReport verify_numeric(text::Utf8Text text, std::int32_t current_year) {
    // The Checker is a temporary, so its report is built and moved out in one call.
    return Checker(text, current_year).run();
}

}  // namespace vexhold::heuristics
