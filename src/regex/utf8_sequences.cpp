/*
 * Turns each code point range into UTF-8 byte-range sequences by splitting it on a work stack
 * until every piece encodes as a product of byte ranges. The lower part of each split is handled
 * at once and the upper rest is pushed, so pieces come out lowest first. `encoded` then reads a
 * piece's byte ranges off the encodings of its two ends.
 */
#include "utf8_sequences.hpp"

#include <utility>

#include "text/utf8.hpp"

namespace vexhold::regex::detail {
namespace {

// The largest code point of each encoded length but the last.
constexpr char32_t LENGTH_ENDS[] = {0x7F, 0x7FF, 0xFFFF};

// Holds only for pieces of one encoded length that differ in whole trailing 6-bit blocks; then
// byte i of the two ends bounds byte i of every character between them.
Utf8Sequence encoded(char32_t lo, char32_t hi) {
    std::string first = text::utf8::encoded(lo), last = text::utf8::encoded(hi);
    Utf8Sequence seq;
    seq.length = static_cast<std::uint8_t>(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        seq.ranges[i] = {static_cast<std::uint8_t>(first[i]), static_cast<std::uint8_t>(last[i])};
    }
    return seq;
}

// Splits lo..hi, lower pieces first (the upper rest waits on a stack), until each piece has one encoded length
// and varies only in whole trailing 6-bit blocks.
void split(char32_t lo, char32_t hi, std::vector<Utf8Sequence>& out) {
    std::vector<std::pair<char32_t, char32_t>> pending{{lo, hi}};
    while (!pending.empty()) {
        auto [start, end] = pending.back();
        pending.pop_back();
        while (true) {
            bool narrowed = false;
            for (char32_t length_end : LENGTH_ENDS) {
                // Example: 0x70..0x800 keeps 0x70..0x7F and pushes 0x80..0x800, which later splits
                // again at 0x7FF.
                if (start <= length_end && length_end < end) {
                    pending.emplace_back(length_end + 1, end);
                    end = length_end;
                    narrowed = true;
                    break;
                }
            }
            if (narrowed) continue;
            // A one-byte piece has no continuation bytes to align.
            if (end <= 0x7F) {
                out.push_back(encoded(start, end));
                break;
            }
            // The masks cover one, two and three continuation bytes.
            for (unsigned bits = 6; bits <= 18 && !narrowed; bits += 6) {
                char32_t mask = (char32_t{1} << bits) - 1;
                if ((start & ~mask) == (end & ~mask)) continue;
                // Example: 0x85..0x1FF keeps 0x85..0xBF and pushes 0xC0..0x1FF.
                if ((start & mask) != 0) {
                    pending.emplace_back((start | mask) + 1, end);
                    end = start | mask;
                    narrowed = true;
                } else if ((end & mask) != mask) {
                    pending.emplace_back(end & ~mask, end);
                    end = (end & ~mask) - 1;
                    narrowed = true;
                }
            }
            if (narrowed) continue;
            out.push_back(encoded(start, end));
            break;
        }
    }
}

}  // namespace

std::vector<Utf8Sequence> utf8_sequences(const std::vector<CodePointRange>& set) {
    std::vector<Utf8Sequence> out;
    // Ranges are split in input order, so sorted input keeps the output ascending.
    for (auto [lo, hi] : set) split(lo, hi, out);
    return out;
}

}  // namespace vexhold::regex::detail
