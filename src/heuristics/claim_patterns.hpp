#pragma once
// The fixed patterns of the numeric-claim checks. Each search stays linear in the text: the patterns that
// backtrack without bound as first written are rewritten into equivalent forms, and the first form of each is
// kept beside it, as the reference the rewrite is tested against.
#include <string_view>

#include "regex/regex.hpp"

namespace vexhold::heuristics::claim_patterns {

// A change in percent with its "from" and "to" figures: groups claimed change, from, to.
const regex::Regex& percent_change();
inline constexpr std::string_view PERCENT_CHANGE_AS_WRITTEN =
    R"((?i)(?:grew|increased|decreased|dropped|rose|fell|declined|changed|gained|lost)\s+(?:by\s+)?)"
    R"((\d{1,10}(?:\.\d{1,10})?)\s*%.{0,80}?\b(?:from|of)\s+\$?([\d,]{1,20}(?:\.\d{1,10})?)\s*)"
    R"((?:million|billion|thousand|[MBKmk])?.{0,80}?\bto\s+\$?([\d,]{1,20}(?:\.\d{1,10})?)\s*)"
    R"((?:million|billion|thousand|[MBKmk])?)";
const regex::Regex& year();          // group 1: a year 1000..2099 standing alone
const regex::Regex& born();          // group 1: a birth year
const regex::Regex& died();          // group 1: a death year
const regex::Regex& founded();       // group 1: a founding year
const regex::Regex& probability();   // group 1: a probability in percent
const regex::Regex& total();         // group 1: a stated total
const regex::Regex& number_unit();   // numbers with an optional unit, only counted

// "earth ... population ... 8 billion" on one line: groups figure, scale word. Only the first match is used.
const regex::Regex& earth_population();
inline constexpr std::string_view EARTH_POPULATION_AS_WRITTEN =
    R"((?i)earth.*?population.*?(\d+(?:\.\d+)?)\s*(billion|million))";

// "speed of light ... 299,792 km/s": groups figure, unit. Only the first match is used.
const regex::Regex& speed_of_light();
inline constexpr std::string_view SPEED_OF_LIGHT_AS_WRITTEN =
    R"((?i)speed\s+of\s+light.*?(\d+(?:,\d+)*(?:\.\d+)?)\s*(km/s|m/s))";

}  // namespace vexhold::heuristics::claim_patterns
