#include "claim_patterns.hpp"

namespace vexhold::heuristics::claim_patterns {

using regex::Regex;

// As written, a run of figures such as "1,1,1" after "from" is tried at every shorter length, and each length
// scans the next 80 characters for "to" again: tens of steps per byte on text dense with "grew 5% of 1,1,1 to".
// A shorter figure, or shorter whitespace before a figure or unit, leaves a digit, comma or space next, where
// neither "%" nor a unit nor "to" can begin, and its 80-character window reaches no further than the full
// figure's, so those pieces are taken possessively: same matches, one scan per figure.
const Regex& percent_change() {
    static const Regex re = Regex::fixed(
        PERCENT_CHANGE_AS_WRITTEN,
        R"((?i)(?:grew|increased|decreased|dropped|rose|fell|declined|changed|gained|lost)\s++(?:by\s++)?)"
        R"((\d{1,10}+(?:\.\d{1,10}+)?+)\s*+%.{0,80}?\b(?:from|of)\s++\$?([\d,]{1,20}+(?:\.\d{1,10}+)?)\s*+)"
        R"((?:million|billion|thousand|[MBKmk])?.{0,80}?\bto\s++\$?([\d,]{1,20}(?:\.\d{1,10})?)\s*)"
        R"((?:million|billion|thousand|[MBKmk])?)");
    return re;
}

const Regex& year() {
    static const Regex re = Regex::fixed(R"(\b((?:1[0-9]|20)\d{2})\b)");
    return re;
}

const Regex& born() {
    static const Regex re = Regex::fixed(R"((?i)born\s+(?:in\s+)?(\d{4}))");
    return re;
}

const Regex& died() {
    static const Regex re = Regex::fixed(R"((?i)died\s+(?:in\s+)?(\d{4}))");
    return re;
}

const Regex& founded() {
    static const Regex re = Regex::fixed(R"((?i)founded\s+(?:in\s+)?(\d{4}))");
    return re;
}

const Regex& probability() {
    static const Regex re = Regex::fixed(
        R"((?i)(-?\d{1,10}(?:\.\d{1,10})?)\s*(?:%|percent)\s+(?:probability|chance|likelihood|confidence))");
    return re;
}

const Regex& total() {
    static const Regex re = Regex::fixed(R"((?i)total\s+(?:of\s+)?(\d+(?:,\d+)*(?:\.\d+)?))");
    return re;
}

const Regex& number_unit() {
    static const Regex re = Regex::fixed(
        R"((?i)\b(\d{1,3}(?:,\d{3})*(?:\.\d+)?)\s*(million|billion|trillion|thousand|percent|%|km|mi|kg|lb|m|ft)?\b)");
    return re;
}

// As written, every "earth" retries the rest of its line, every "population" after it retries the rest again,
// and every digit of a long run restarts the figure: cubic on a line of repeated words or digits. Three facts
// make one pass enough without changing any match:
//  - the first "population" after "earth" serves whenever any later one would (its line remainder is longer),
//    and the first "earth" of a line likewise, so when the first fails the whole line fails and (*SKIP) moves
//    the search to the line's end;
//  - a figure can only end at the end of its digit runs, since a unit must follow, so its digits are taken
//    possessively;
//  - a figure starting inside a digit run ends where the one starting at the run's first digit ends, and that
//    one comes first, so only positions not preceded by a digit are tried.
const Regex& earth_population() {
    static const Regex re = Regex::fixed(
        EARTH_POPULATION_AS_WRITTEN,
        R"((?i)earth(?:(?>.*?population).*?(?<!\d)(\d++(?:\.\d++)?+)\s*+(billion|million))"
        R"(|.*+(*SKIP)(*FAIL)))");
    return re;
}

// As written, every "speed of light" retries the rest of its line, and each position of a run such as
// "1,1,1,…" restarts the figure and backtracks through its comma groups: quadratic. As for the population:
//  - a figure can only end at the end of its full comma chain and decimal part, so they are taken possessively,
//    and one starting inside a chain (after a digit, or after a digit and a comma) ends where the chain's start
//    ends, so only chain starts are tried;
//  - when the figure search fails after one "speed of light", it fails after every later one whose "light" ends
//    on the same line. Those are skipped; a later one whose whitespace runs onto the next line is not, so the
//    search resumes there.
const Regex& speed_of_light() {
    static const Regex re = Regex::fixed(
        SPEED_OF_LIGHT_AS_WRITTEN,
        R"((?i)speed\s+of\s+light(?:.*?(?<!\d)(?<!\d,)(\d++(?:,\d++)*+(?:\.\d++)?+)\s*+(km/s|m/s))"
        R"(|(?:speed[^\S\n]+of[^\S\n]+light|(?!speed\s+of\s+light)[^\n])*+(*SKIP)(*FAIL)))");
    return re;
}

}  // namespace vexhold::heuristics::claim_patterns
