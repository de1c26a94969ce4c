/*
 * Holds the heuristics' vocabularies as fixed arrays and turns each into a WordSet on its first
 * request. Each set is kept in a function-local static, so later calls share the one built set.
 * The signal negation set is visible only here: callers reach it through has_signal_negation and
 * is_signal_negation_word. The set of function and negation words is built straight from the two
 * arrays, so it holds every word of both.
 */
#include "word_lists.hpp"

#include <span>

namespace vexhold::text {
namespace {

constexpr std::string_view LITE_STOP_WORDS[] = {
    "a", "about", "above", "after", "again", "against", "all", "am", "an", "and", "any", "are", "aren't", "as",
    "at", "be", "because", "been", "before", "being", "below", "between", "both", "but", "by", "can", "can't",
    "cannot", "could", "couldn't", "did", "didn't", "do", "does", "doesn't", "doing", "don't", "down", "during",
    "each", "few", "for", "from", "further", "had", "hadn't", "has", "hasn't", "have", "haven't", "having",
    "he", "he'd", "he'll", "he's", "her", "here", "here's", "hers", "herself", "him", "himself", "his", "how",
    "how's", "i", "i'd", "i'll", "i'm", "i've", "if", "in", "into", "is", "isn't", "it", "it's", "its",
    "itself", "let's", "me", "more", "most", "mustn't", "my", "myself", "no", "nor", "not", "of", "off", "on",
    "once", "only", "or", "other", "ought", "our", "ours", "ourselves", "out", "over", "own", "same", "shan't",
    "she", "she'd", "she'll", "she's", "should", "shouldn't", "so", "some", "such", "than", "that", "that's",
    "the", "their", "theirs", "them", "themselves", "then", "there", "there's", "these", "they", "they'd",
    "they'll", "they're", "they've", "this", "those", "through", "to", "too", "under", "until", "up", "very",
    "was", "wasn't", "we", "we'd", "we'll", "we're", "we've", "were", "weren't", "what", "what's", "when",
    "when's", "where", "where's", "which", "while", "who", "who's", "whom", "why", "why's", "with", "won't",
    "would", "wouldn't", "you", "you'd", "you'll", "you're", "you've", "your", "yours", "yourself",
    "yourselves",
};

constexpr std::string_view LITE_NEGATION_WORDS[] = {
    "not", "no", "never", "neither", "nobody", "nothing", "nowhere", "nor", "cannot", "can't", "don't",
    "doesn't", "didn't", "won't", "wouldn't", "shouldn't", "isn't", "aren't", "wasn't", "weren't", "hasn't",
    "haven't", "hadn't",
};

constexpr std::string_view SIGNAL_FUNCTION_WORDS[] = {
    "the", "a", "an", "is", "are", "was", "were", "be", "been", "being", "have", "has", "had", "do", "does",
    "did", "will", "would", "could", "should", "may", "might", "shall", "can", "to", "of", "in", "for", "on",
    "with", "at", "by", "from", "as", "into", "through", "during", "before", "after", "above", "below",
    "between", "and", "but", "or", "if", "then", "than", "that", "this", "these", "those", "it", "its",
};

constexpr std::string_view SIGNAL_NEGATION_WORDS[] = {
    "not", "no", "never", "neither", "nor", "cannot", "can't", "isn't", "aren't", "wasn't", "weren't", "won't",
    "wouldn't", "shouldn't", "couldn't", "doesn't", "didn't", "hasn't", "haven't", "hadn't", "without", "none",
    "nobody",
};

// Shared by every list: the span takes any of the fixed arrays, and the words are inserted one by
// one in array order.
WordSet make_set(std::span<const std::string_view> words) {
    WordSet set;
    for (std::string_view word : words) set.insert(word);
    return set;
}

const WordSet& signal_negation_words() {
    // Built on the first call and kept for the rest of the program. C++ runs this first
    // initialisation only once, even when several threads call at the same time.
    static const WordSet words = make_set(SIGNAL_NEGATION_WORDS);
    return words;
}

}  // namespace

const WordSet& lite_stop_words() {
    static const WordSet words = make_set(LITE_STOP_WORDS);
    return words;
}

const WordSet& lite_negation_words() {
    static const WordSet words = make_set(LITE_NEGATION_WORDS);
    return words;
}

// Counts the members `words` shares with the lite negation words, and any shared word makes the
// result true. For example, {"i", "can't", "go"} shares "can't", so the count is 1 and the result
// is true.
bool has_lite_negation(const WordViewSet& words) { return count_common(words, lite_negation_words().views()) != 0; }

bool has_signal_negation(const WordViewSet& words) {
    return count_common(words, signal_negation_words().views()) != 0;
}

// Tests a single word against the same set that has_signal_negation reads.
bool is_signal_negation_word(std::string_view word) { return signal_negation_words().contains(word); }

const WordSet& signal_function_and_negation_words() {
    // A lambda run once builds the union: it starts from the function words and then inserts each
    // signal negation word.
    static const WordSet words = [] {
        WordSet both = make_set(SIGNAL_FUNCTION_WORDS);
        for (std::string_view negation : SIGNAL_NEGATION_WORDS) both.insert(negation);
        return both;
    }();
    return words;
}

}  // namespace vexhold::text
