/*
 * Copies a fixed pattern byte by byte, replacing the Perl class escapes and word assertions,
 * outside and inside bracketed classes, with text built from the dialect's classes, and leaving
 * every other escape, POSIX class and \Q...\E span as written. translate_rewrite walks the top
 * level and hands each '[' to rewrite_class, which returns the whole class and moves the shared
 * index past its ']'. The space and digit item lists are computed on first use and kept for the
 * life of the process, so later rewrites reuse them.
 */
#include "fixed_pattern_rewrite.hpp"

#include "pcre2_syntax.hpp"
#include "types/error.hpp"
#include "unicode_classes.hpp"

namespace vexhold::regex::detail {
namespace {

// A Perl class and its complement as items of a bracketed class, built once per class: every fixed pattern that
// uses them would otherwise read the Unicode tables again.
struct PerlClassItems {
    // members lists the class's ranges as bracket items; complement lists the ranges outside it,
    // so \S and \D inside a class need no negation of their own.
    std::string members, complement;
};

PerlClassItems perl_class_items(const ClassExpr& e) {
    return {class_items(e), listed_ranges(complement_of(*code_points(e)))};
}

const PerlClassItems& space_items() {
    static const PerlClassItems items = perl_class_items(space_class());
    return items;
}

// From the dialect's Nd: PCRE2's own \p{Nd} lacks the digits of Unicode 15.0.
const PerlClassItems& digit_items() {
    static const PerlClassItems items = perl_class_items(digit_class());
    return items;
}

// Rewrites one bracketed class starting at `pattern[i]` ('['), moving `i` past it.
std::string rewrite_class(std::string_view pattern, std::size_t& i) {
    // start keeps the position of the '[' so that an unclosed class can be reported with the text
    // from there on.
    std::size_t start = i++;
    bool negated = false;
    if (i < pattern.size() && pattern[i] == '^') {
        negated = true;
        ++i;
    }
    std::string items;
    bool non_word = false;
    bool first = true;
    while (i < pattern.size()) {
        char c = pattern[i];
        // A ']' straight after '[' or '[^' is a literal member, as in []a], not the end of the
        // class.
        if (c == ']' && !first) break;
        first = false;
        // A POSIX class such as [:alpha:] is copied whole, so its own ']' does not close the outer
        // class.
        if (c == '[' && pattern.substr(i, 2) == "[:") {
            std::size_t end = pattern.find(":]", i + 2);
            if (end == std::string_view::npos) throw InternalFault("unclosed POSIX class in fixed pattern");
            items += pattern.substr(i, end + 2 - i);
            i = end + 2;
            continue;
        }
        if (c == '\\' && i + 1 < pattern.size()) {
            char e = pattern[i + 1];
            i += 2;
            switch (e) {
                case 'w': items += word_class_text(false).items; break;
                // \W cannot be written as items of this class; it is remembered and handled once
                // the whole class has been read.
                case 'W': non_word = true; break;
                case 's': items += space_items().members; break;
                case 'S': items += space_items().complement; break;
                case 'd': items += digit_items().members; break;
                case 'D': items += digit_items().complement; break;
                default: items += std::string("\\") + e; break;
            }
            continue;
        }
        items += c;
        ++i;
    }
    // Reaching the end without a closing ']' is refused; a lone trailing backslash was copied as a
    // plain byte above and ends up here too.
    if (i >= pattern.size()) throw InternalFault("unclosed class in fixed pattern: " + std::string(pattern.substr(start)));
    ++i;  // ']'
    if (!non_word) return (negated ? "[^" : "[") + items + "]";
    // \W is the complement of a union, which no single class item can say.
    const WordClassText& w = word_class_text(false);
    // [a\W] becomes (?:[a]|non-word): a character among the listed items or outside the word
    // class; with no other items the non-word text stands alone.
    if (!negated) return items.empty() ? w.negative : "(?:[" + items + "]|" + w.negative + ")";
    // [^a\W] keeps only the word characters outside the items: the negative lookahead excludes a,
    // then the word class consumes one character.
    return items.empty() ? w.positive : "(?:(?![" + items + "])" + w.positive + ")";
}

}  // namespace

std::string translate_rewrite(std::string_view pattern) {
    std::string out;
    const WordClassText& w = word_class_text(false);
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '[') {
            out += rewrite_class(pattern, i);
            continue;
        }
        // Every byte other than '[' and '\', and a backslash that ends the pattern, is copied
        // unchanged.
        if (c != '\\' || i + 1 >= pattern.size()) {
            out += c;
            ++i;
            continue;
        }
        char e = pattern[i + 1];
        i += 2;
        switch (e) {
            case 'w': out += w.positive; break;
            case 'W': out += w.negative; break;
            case 's': out += "[" + space_items().members + "]"; break;
            case 'S': out += "[" + space_items().complement + "]"; break;
            case 'd': out += "[" + digit_items().members + "]"; break;
            // \D outside a class negates the digit items directly, while \S above uses the listed
            // complement.
            case 'D': out += "[^" + digit_items().members + "]"; break;
            case 'b': out += assertion_text(Assertion::word_boundary, false); break;
            case 'B': out += assertion_text(Assertion::not_word_boundary, false); break;
            case 'Q': {
                // Quoted text stays as it is.
                std::size_t end = pattern.find("\\E", i);
                std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
                out += "\\Q";
                out += pattern.substr(i, stop - i);
                i = stop;
                break;
            }
            default:
                out += '\\';
                out += e;
                break;
        }
    }
    return out;
}

}  // namespace vexhold::regex::detail
