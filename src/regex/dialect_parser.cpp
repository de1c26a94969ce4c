/*
 * Parses a pattern of the regex dialect into a Node tree, applies the dialect's rules and
 * messages, and then refuses the pattern if its compiled automata would exceed the size limit.
 * Parser is a recursive descent over byte offsets: alternation calls concatenation, which reads
 * groups, classes, repetitions and primitives as Items carrying a node, a nesting depth and
 * whether the node matches only the empty string. Classes are read as ClassSyntax first and then
 * given a meaning by the flags in force. Every error throws InvalidArgument with a byte offset.
 */
#include "dialect_parser.hpp"

#include <algorithm>
#include <bitset>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiled_size.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"
#include "text/word_character.hpp"
#include "types/error.hpp"
#include "unicode_classes.hpp"

namespace vexhold::regex::detail {
namespace {

// The flags in force at the current position. A group saves them and restores them when it closes,
// so a bare (?flags) lasts until the end of the enclosing group.
struct Flags {
    bool case_insensitive = false;  // i
    bool multi_line = false;        // m
    bool dot_all = false;           // s
    bool swap_greed = false;        // U
    bool unicode = true;            // u
    bool crlf = false;              // R
    bool ignore_whitespace = false; // x
};

// ---- the class syntax, before it is given a meaning by the Unicode flag ------------------------------------------

struct ClassSyntax {
    // union_of and the three set operations appear only inside bracketed classes, built by
    // parse_bracketed.
    enum class Kind { literal, range, perl, unicode, posix, bracketed, union_of, intersection, difference, symmetric_difference };
    Kind kind = Kind::literal;
    char32_t first = 0, last = 0;         // literal (first) and range
    bool first_byte = false, last_byte = false;  // written as \x escapes: raw bytes when Unicode is off
    char perl = 0;                        // 'd', 's' or 'w'
    bool negated = false;                 // perl, unicode, posix, bracketed
    std::string name, value;              // unicode: \p{name} or \p{name=value}; posix: the class name
    bool has_value = false, not_equal = false;
    std::vector<ClassSyntax> items;       // bracketed: one (its set); union: any; operations: two
    // Byte offset of the item in the pattern, where its errors are reported.
    std::size_t offset = 0;
    std::size_t depth = 0;                // nesting as the dialect counts it
};

// What one escape or plain character of the pattern is.
struct Primitive {
    // An assertion is described by anchor; the other kinds are described by item, which later
    // becomes a literal or a class.
    enum class Kind { literal, perl, unicode, assertion };
    Kind kind = Kind::literal;
    ClassSyntax item;  // literal (as a class literal), perl and unicode
    // These are anchors as written; set_assertion decides what ^ and $ mean under the m and R
    // flags.
    enum class Anchor { start_text, end_text, start_line, end_line, word, not_word, start, end, start_half, end_half };
    Anchor anchor = Anchor::start_text;
    std::size_t offset = 0;
};

// One parsed element of a concatenation, with what the dialect's checks need to know about it.
struct Item {
    Node node;
    // Compared with NEST_LIMIT by check_depth each time a composite item is formed.
    std::size_t depth = 0;
    bool repeatable = true;   // false for a flag setting such as (?i)
    // Whatever it matches is the empty string (assertions, empty groups, e{0}): the dialect repeats such an item
    // at most once, as the size it counts and the spans it reports both show.
    bool only_empty = true;
};

// The c < 0x80 test comes first because the cast to char would otherwise map some higher code
// points onto an ASCII meta character.
bool is_meta(char32_t c) {
    return c < 0x80 && std::string_view("\\.+*?()|[]{}^$#&-~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Any ASCII character but letters, digits, '<' and '>' may be escaped to stand for itself.
bool is_escapable(char32_t c) {
    if (is_meta(c)) return true;
    // Non-ASCII characters are never escapable; escaped letters and digits are handled or refused
    // by parse_escape's own cases.
    if (c >= 0x80) return false;
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return !alnum && c != '<' && c != '>';
}

bool is_hex(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

using ByteSet = std::bitset<256>;

// Inclusive at both ends; lo > hi gives an empty set.
ByteSet byte_range(unsigned lo, unsigned hi) {
    ByteSet set;
    for (unsigned b = lo; b <= hi; ++b) set.set(b);
    return set;
}

// The ASCII classes of [[:name:]], by name; nullopt for an unknown name.
std::optional<ByteSet> posix_class(std::string_view name) {
    ByteSet digit = byte_range('0', '9'), upper = byte_range('A', 'Z'), lower = byte_range('a', 'z');
    if (name == "alnum") return digit | upper | lower;
    if (name == "alpha") return upper | lower;
    if (name == "ascii") return byte_range(0, 0x7F);
    // blank is tab and space only, while space also takes the controls from tab to carriage
    // return.
    if (name == "blank") return byte_range('\t', '\t') | byte_range(' ', ' ');
    if (name == "cntrl") return byte_range(0, 0x1F) | byte_range(0x7F, 0x7F);
    if (name == "digit") return digit;
    if (name == "graph") return byte_range('!', '~');
    if (name == "lower") return lower;
    if (name == "print") return byte_range(' ', '~');
    if (name == "punct") return byte_range('!', '/') | byte_range(':', '@') | byte_range('[', '`') | byte_range('{', '~');
    if (name == "space") return byte_range('\t', '\r') | byte_range(' ', ' ');
    if (name == "upper") return upper;
    if (name == "word") {
        ByteSet word;
        for (auto [first, last] : text::ASCII_WORD_RANGES) word |= byte_range(first, last);
        return word;
    }
    if (name == "xdigit") return digit | byte_range('A', 'F') | byte_range('a', 'f');
    return std::nullopt;
}

// Any letter other than 'd' or 's' gives the word class; '.' is handled before callers get here.
ByteSet ascii_perl_class(char perl) {
    switch (perl) {
        case 'd': return *posix_class("digit");
        case 's': return *posix_class("space");
        default: return *posix_class("word");
    }
}

// Reads the original set and writes a copy, so a letter in either case brings in both. Example:
// {'k'} gives {'K','k'}, since 'k' is 'K' + 32.
ByteSet fold_ascii(ByteSet set) {
    ByteSet out = set;
    for (unsigned b = 'A'; b <= 'Z'; ++b) {
        if (set[b] || set[b + 32]) {
            out.set(b);
            out.set(b + 32);
        }
    }
    return out;
}

// Merges runs of consecutive bytes into ascending ranges. Example: alpha gives (0x41,0x5A) and
// (0x61,0x7A).
std::vector<CodePointRange> ranges_of(const ByteSet& set) {
    std::vector<CodePointRange> out;
    for (unsigned b = 0; b < 256; ++b) {
        if (!set[b]) continue;
        if (!out.empty() && out.back().second + 1 == b) out.back().second = b;
        else out.emplace_back(b, b);
    }
    return out;
}

// The one literal character or class that a branch is, seen through groups that do not capture; null otherwise.
const Node* single_character(const Node& branch) {
    const Node* node = &branch;
    while (node->kind == Node::Kind::group && !node->capturing) node = &node->children.front();
    if (node->kind == Node::Kind::char_class) return node;
    // A literal counts only if its text is one UTF-8 character, meaning the length announced by
    // its first byte equals the whole text.
    bool one_literal = node->kind == Node::Kind::literal && !node->text.empty() &&
                       text::utf8::sequence_length(node->text[0]) == node->text.size();
    return one_literal ? node : nullptr;
}

// Branches that are all single characters, or all classes of other than one character, as one class: the dialect
// merges exactly these before it builds (so its size limit counts the class), and since each branch matches one
// character wherever it matches, the first branch that matches gives the same span as the class. A mix of both
// stays an alternation in what the dialect builds, and so here.
std::optional<ClassExpr> one_class(const std::vector<Item>& branches) {
    std::vector<CodePointRange> characters;
    std::vector<ClassExpr> classes;
    for (const Item& branch : branches) {
        const Node* node = single_character(branch.node);
        if (node == nullptr) return std::nullopt;
        if (node->kind == Node::Kind::literal) {
            std::size_t at = 0;
            char32_t c = text::utf8::decode_valid(node->text, at);
            characters.emplace_back(c, c);
        } else if (CodePointSet members = code_points(node->char_class);
                   members->size() == 1 && members->front().first == members->front().second) {
            characters.push_back(members->front());
        } else {
            classes.push_back(node->char_class);
        }
        // Checked after every branch, so a mix is refused as soon as both kinds have appeared.
        if (!characters.empty() && !classes.empty()) return std::nullopt;
    }
    // Example: a|b|[c] collects three single code points, which of_ranges merges into [a-c], while
    // \d|[x-z] gives the union of the two classes.
    if (!characters.empty()) classes.push_back(ClassExpr::of_ranges(std::move(characters)));
    return ClassExpr::union_of_all(std::move(classes));
}

// One instance parses one pattern; its position, flags, capture count and names are never reset.
class Parser {
public:
    explicit Parser(std::string_view pattern) : pattern_(pattern) {}

    // The size check runs only after the whole tree is built, so every syntax error is reported
    // before it.
    ParsedPattern run() {
        Item top = parse_alternation();
        if (!eof()) fail("unopened group", pos_);  // the only way out of the top level besides the end is ')'
        ParsedPattern parsed;
        parsed.root = std::move(top.node);
        if (compiled_size::exceeds_limit(parsed.root)) refuse_size();
        // Named and unnamed groups share one numbering, so this counts every capturing group.
        parsed.capture_count = captures_;
        return parsed;
    }

private:
    // ---- reading characters -----------------------------------------------------------------------------------

    bool eof() const { return pos_ >= pattern_.size(); }

    // Decodes the character that starts at byte `at` and, when asked, reports how many bytes it
    // took.
    char32_t char_at(std::size_t at, std::size_t* length = nullptr) const {
        std::size_t next = at;
        char32_t c = text::utf8::decode_valid(pattern_, next);
        if (length != nullptr) *length = next - at;
        return c;
    }
    char32_t ch() const { return char_at(pos_); }

    // Moves past the current character; false when that reaches the end.
    bool bump() {
        if (eof()) return false;
        std::size_t length = 0;
        char_at(pos_, &length);
        // Clamped so that pos_ never passes the end of the pattern.
        pos_ = std::min(pattern_.size(), pos_ + length);
        return !eof();
    }

    // Gives nullopt when the current character is the last one or the pattern is already used up.
    std::optional<char32_t> peek() const {
        if (eof()) return std::nullopt;
        std::size_t length = 0;
        char_at(pos_, &length);
        if (pos_ + length >= pattern_.size()) return std::nullopt;
        return char_at(pos_ + length);
    }

    // Under (?x), whitespace and comments from '#' to the end of the line are not part of the pattern.
    void skip_space() {
        if (!flags_.ignore_whitespace) return;
        while (!eof()) {
            char32_t c = ch();
            if (text::is_white_space(c)) {
                bump();
            } else if (c == '#') {
                // A comment runs through its newline, which is consumed; one with no newline runs
                // to the end of the pattern.
                while (!eof()) {
                    char32_t d = ch();
                    bump();
                    if (d == '\n') break;
                }
            } else {
                break;
            }
        }
    }

    // Returns false if the pattern ends right after the current character or after the ignored
    // text that follows it.
    bool bump_and_skip_space() {
        if (!bump()) return false;
        skip_space();
        return !eof();
    }

    // The next character after the current one, looking past ignored whitespace.
    std::optional<char32_t> peek_space() {
        if (!flags_.ignore_whitespace) return peek();
        // Saves and restores pos_, so this looks ahead without consuming anything.
        std::size_t saved = pos_;
        bump();
        skip_space();
        std::optional<char32_t> next = eof() ? std::nullopt : std::optional<char32_t>(ch());
        pos_ = saved;
        return next;
    }

    bool consume(std::string_view text) {
        // substr is clipped at the end of the pattern, so a shorter remainder never matches.
        if (pattern_.substr(pos_, text.size()) != text) return false;
        pos_ += text.size();
        return true;
    }

    [[noreturn]] void fail(std::string_view message, std::size_t offset) const {
        throw InvalidArgument("regex parse error: " + std::string(message) + " at offset " + std::to_string(offset));
    }

    void check_depth(std::size_t depth, std::size_t offset) const {
        // A depth equal to NEST_LIMIT is still accepted; only a greater one fails.
        if (depth > NEST_LIMIT) {
            fail("exceed the maximum number of nested parentheses/brackets (" + std::to_string(NEST_LIMIT) + ")", offset);
        }
    }

    // Bounds the recursion into nested groups and classes before it goes deeper, so that a pattern nested far
    // past the limit is refused instead of exhausting the stack. Each level adds one to the nesting counted on
    // the way back up, so such a pattern could never pass that check anyway.
    class Descent {
    public:
        Descent(Parser& parser, std::size_t offset) : parser_(parser) {
            // The check uses the depth about to be entered, so the error names the offset of the
            // group or class that would go too deep.
            parser_.check_depth(parser_.descent_ + 1, offset);
            ++parser_.descent_;
        }
        Descent(const Descent&) = delete;
        Descent& operator=(const Descent&) = delete;
        // The destructor runs even when parsing throws, which keeps descent_ equal to the number
        // of open levels.
        ~Descent() { --parser_.descent_; }

    private:
        Parser& parser_;
    };

    // ---- alternation, concatenation and groups ------------------------------------------------------------------

    Item parse_alternation() {
        std::size_t start = pos_;
        std::vector<Item> branches;
        branches.push_back(parse_concat());
        while (!eof() && ch() == '|') {
            bump();
            branches.push_back(parse_concat());
        }
        if (branches.size() == 1) return std::move(branches.front());
        Item alternation;
        for (const auto& branch : branches) {
            alternation.depth = std::max(alternation.depth, branch.depth + 1);
            alternation.only_empty = alternation.only_empty && branch.only_empty;
        }
        check_depth(alternation.depth, start);
        if (std::optional<ClassExpr> merged = one_class(branches)) {
            alternation.node.kind = Node::Kind::char_class;
            alternation.node.char_class = std::move(*merged);
            // A merged class matches one character, never the empty string.
            alternation.only_empty = false;
            return alternation;
        }
        alternation.node.kind = Node::Kind::alternation;
        for (auto& branch : branches) alternation.node.children.push_back(std::move(branch.node));
        return alternation;
    }

    // Reads items up to ')', '|' or the end and leaves that stopping point for the caller; ?, *, +
    // and { apply to the last item read.
    Item parse_concat() {
        std::size_t start = pos_;
        std::vector<Item> items;
        while (true) {
            skip_space();
            if (eof()) break;
            char32_t c = ch();
            if (c == ')' || c == '|') break;
            switch (c) {
                case '(': items.push_back(parse_group()); break;
                case '[': items.push_back(class_item(parse_bracketed())); break;
                case '?': repeat_last(items, 0, 1); break;
                case '*': repeat_last(items, 0, std::nullopt); break;
                case '+': repeat_last(items, 1, std::nullopt); break;
                case '{': repeat_last_counted(items); break;
                default: add_primitive(items, primitive_item(parse_primitive())); break;
            }
        }
        if (items.size() == 1) {
            // A default Item is repeatable and only_empty, so a group holding only (?i) behaves
            // like an empty group.
            if (!items.front().repeatable) return Item{};  // a flag setting alone matches the empty string
            return std::move(items.front());
        }
        Item concat;
        concat.node.kind = Node::Kind::concat;
        // An empty concatenation has depth 0; any other is at least one level deep.
        concat.depth = items.empty() ? 0 : 1;
        for (auto& item : items) {
            concat.depth = std::max(concat.depth, item.depth + 1);
            // Flag settings add to the depth but are dropped from the children. Example: (?i)ab
            // gives the items (?i) and "ab", and the node becomes just the literal, at depth 1.
            if (!item.repeatable) continue;
            concat.only_empty = concat.only_empty && item.only_empty;
            concat.node.children.push_back(std::move(item.node));
        }
        check_depth(concat.depth, start);
        // Flag settings beside one item, as in (?i)a, leave that item alone.
        if (concat.node.children.size() == 1) {
            Node only = std::move(concat.node.children.front());
            concat.node = std::move(only);
        }
        return concat;
    }

    // A literal character joins the literal before it: a long literal is one node, not one per character.
    static void add_primitive(std::vector<Item>& items, Item item) {
        // Joining stops at a flag setting, a repetition or any other non-literal, so in ab*c the
        // 'c' stays apart from the repeated 'b'.
        bool joins = item.node.kind == Node::Kind::literal && !items.empty() && items.back().repeatable &&
                     items.back().node.kind == Node::Kind::literal;
        if (joins) items.back().node.text += item.node.text;
        else items.push_back(std::move(item));
    }

    // The item a repetition operator applies to: the last one, or the last character of a literal run.
    static Item& last_repeatable(std::vector<Item>& items) {
        Node& last = items.back().node;
        if (last.kind == Node::Kind::literal) {
            std::size_t at = last.text.size();
            // decode_valid_backward moves `at` to the start of the last character. When it lands
            // at 0, the literal is one character and is repeated whole. Example: "ab" followed by
            // '*' becomes "a" plus a new item "b".
            text::utf8::decode_valid_backward(last.text, at);
            if (at > 0) {
                Item character;
                character.only_empty = false;
                character.node.kind = Node::Kind::literal;
                character.node.text = last.text.substr(at);
                last.text.resize(at);
                items.push_back(std::move(character));
            }
        }
        return items.back();
    }

    // Reads (...), (?P<name>...), (?<name>...), (?flags) and (?flags:...) and refuses look-around.
    // A capturing group takes its index before its body is parsed, so indices follow the order of
    // the opening parentheses: ((a)(b)) numbers them 1, 2, 3.
    Item parse_group() {
        std::size_t open = pos_;
        Descent descent(*this, open);
        bump();
        skip_space();
        if (consume("?=") || consume("?!") || consume("?<=") || consume("?<!")) {
            fail("look-around, including look-ahead and look-behind, is not supported", open);
        }
        bool capturing = true;
        std::uint32_t index = 0;
        Flags outer = flags_;
        if (consume("?P<") || consume("?<")) {
            index = ++captures_;
            parse_capture_name();
        } else if (consume("?")) {
            if (eof()) fail("unclosed group", open);
            std::size_t flags_start = pos_;
            Flags changed = parse_flags();
            if (ch() == ')') {
                // (?) with no flags is refused, and the error points at the '?'.
                if (pos_ == flags_start) fail("repetition operator missing expression", flags_start - 1);
                bump();
                // A bare flag group changes the flags until the end of the enclosing group.
                flags_ = changed;
                Item setting;
                setting.repeatable = false;
                return setting;
            }
            bump();  // ':'
            // These flags hold only for the body; outer brings back the old ones afterwards.
            flags_ = changed;
            capturing = false;
        } else {
            index = ++captures_;
        }
        Item body = parse_alternation();
        // Restoring here undoes both a (?flags:...) change and any bare (?flags) inside the body.
        flags_ = outer;
        // parse_alternation stops only at ')' or the end, and the end means the group was never
        // closed.
        if (eof()) fail("unclosed group", open);
        bump();  // ')'
        Item group;
        group.node.kind = Node::Kind::group;
        group.node.capturing = capturing;
        group.node.capture_index = index;
        group.depth = body.depth + 1;
        group.only_empty = body.only_empty;
        group.node.children.push_back(std::move(body.node));
        check_depth(group.depth, open);
        return group;
    }

    // A name starts with '_' or a letter, and later characters may also be '.', '[', ']' or term
    // characters. The scan stops at '>' or at the end, which counts as unclosed, and names must be
    // unique across the pattern.
    void parse_capture_name() {
        if (eof()) fail("unclosed capture group name", pos_);
        std::size_t start = pos_;
        while (true) {
            char32_t c = ch();
            if (c == '>') break;
            bool first = pos_ == start;
            bool valid = c == '_' || (first ? is_alphabetic(c) : (c == '.' || c == '[' || c == ']' || text::is_term_character(c)));
            if (!valid) fail("invalid capture group character", pos_);
            if (!bump()) break;
        }
        if (eof()) fail("unclosed capture group name", start);
        std::string name(pattern_.substr(start, pos_ - start));
        bump();  // '>'
        // An immediate '>' leaves the name empty.
        if (name.empty()) fail("empty capture group name", start);
        if (!names_.insert(name).second) fail("duplicate capture group name", start);
    }

    // Reads flags up to ':' or ')' (left current) and returns the flags they make.
    Flags parse_flags() {
        // Starts from the current flags, so a setting changes only the letters it names. Example:
        // with i and m on, (?-i:...) turns i off and leaves m on.
        Flags flags = flags_;
        std::set<char32_t> seen;
        bool negation = false;
        std::size_t dangling = std::string_view::npos;  // a '-' that no flag has followed yet
        while (ch() != ':' && ch() != ')') {
            char32_t c = ch();
            if (c == '-') {
                // Only one '-' is allowed, and every letter after it turns its flag off.
                if (negation) fail("flag negation operator repeated", pos_);
                negation = true;
                dangling = pos_;
            } else {
                bool on = !negation;
                switch (c) {
                    case 'i': flags.case_insensitive = on; break;
                    case 'm': flags.multi_line = on; break;
                    case 's': flags.dot_all = on; break;
                    case 'U': flags.swap_greed = on; break;
                    case 'u': flags.unicode = on; break;
                    case 'R': flags.crlf = on; break;
                    case 'x': flags.ignore_whitespace = on; break;
                    default: fail("unrecognized flag", pos_);
                }
                // A letter may appear only once in a setting, on either side of '-', so (?i-i) is
                // a duplicate.
                if (!seen.insert(c).second) fail("duplicate flag", pos_);
                dangling = std::string_view::npos;
            }
            // Reaching the end inside a setting is an error, because a ':' or ')' must close it.
            if (!bump()) fail("expected flag but got end of regex", pos_);
        }
        // A '-' with no letter after it, as in (?i-), is refused at the '-'.
        if (dangling != std::string_view::npos) fail("dangling flag negation operator", dangling);
        return flags;
    }

    // ---- repetition ---------------------------------------------------------------------------------------------

    void repeat_last(std::vector<Item>& items, std::uint32_t min, std::optional<std::uint32_t> max) {
        // The lazy '?' must follow the operator directly, since no ignored whitespace is skipped
        // before it.
        std::size_t at = pos_;
        if (items.empty() || !items.back().repeatable) fail("repetition operator missing expression", at);
        bump();
        bool greedy = true;
        if (!eof() && ch() == '?') {
            greedy = false;
            bump();
        }
        wrap_repetition(last_repeatable(items), min, max, greedy, at);
    }

    void repeat_last_counted(std::vector<Item>& items) {
        // Reads {n}, {n,} and {n,m}. {n,} leaves max unset, meaning no upper bound, and a '?'
        // after the '}' (past any ignored whitespace) makes the repetition lazy.
        std::size_t at = pos_;
        if (items.empty() || !items.back().repeatable) fail("repetition operator missing expression", at);
        if (!bump_and_skip_space()) fail("unclosed counted repetition", at);
        std::uint32_t min = parse_count(at);
        std::optional<std::uint32_t> max = min;
        if (eof()) fail("unclosed counted repetition", at);
        if (ch() == ',') {
            if (!bump_and_skip_space()) fail("unclosed counted repetition", at);
            max = ch() != '}' ? std::optional<std::uint32_t>(parse_count(at)) : std::nullopt;
        }
        if (eof() || ch() != '}') fail("unclosed counted repetition", at);
        bool greedy = true;
        if (bump_and_skip_space() && ch() == '?') {
            greedy = false;
            bump();
        }
        // The range is checked only after the whole operator has been read, so {3,1} is refused at
        // the '{'.
        if (max && *max < min) fail("invalid repetition count range, the start must be <= the end", at);
        wrap_repetition(last_repeatable(items), min, max, greedy, at);
    }

    // A decimal count; whitespace around it is allowed.
    std::uint32_t parse_count(std::size_t at) {
        while (!eof() && text::is_white_space(ch())) bump();
        // Whitespace around the digits is skipped whether or not (?x) is on, but between digits
        // only (?x) skips it.
        std::size_t start = pos_;
        std::string digits;
        while (!eof() && ch() >= '0' && ch() <= '9') {
            digits.push_back(static_cast<char>(ch()));
            bump();
            skip_space();
        }
        while (!eof() && text::is_white_space(ch())) bump();
        if (digits.empty()) fail("repetition quantifier expects a valid decimal", at);
        std::uint64_t value = 0;
        // Checked after each digit, so the value stays within 32 bits and the 64-bit accumulator
        // cannot overflow: 4294967295 passes, and 4294967296 fails at its last digit.
        for (char d : digits) {
            value = value * 10 + static_cast<unsigned>(d - '0');
            if (value > UINT32_MAX) fail("decimal literal invalid", start);
        }
        return static_cast<std::uint32_t>(value);
    }

    // Wraps the item in place. Under (?U) laziness is swapped, so a plain operator is lazy and a
    // '?' suffix makes it greedy.
    void wrap_repetition(Item& item, std::uint32_t min, std::optional<std::uint32_t> max, bool greedy, std::size_t at) {
        if (item.only_empty) {
            // Once is as good as any number of times, so e{n,m} is e{min(n,1),1}: e itself when that is e{1}.
            min = std::min<std::uint32_t>(min, 1);
            max = std::min<std::uint32_t>(max.value_or(1), 1);
            // Example: \b{2,5} becomes \b itself, one level deeper, while \b* becomes \b{0,1}.
            if (min == 1) {
                ++item.depth;
                check_depth(item.depth, at);
                return;
            }
        }
        Item repetition;
        repetition.node.kind = Node::Kind::repetition;
        repetition.node.min = min;
        repetition.node.max = max;
        repetition.node.greedy = greedy != flags_.swap_greed;
        repetition.depth = item.depth + 1;
        // e{0} matches only the empty string, whatever e is.
        repetition.only_empty = max == 0u || item.only_empty;
        repetition.node.children.push_back(std::move(item.node));
        check_depth(repetition.depth, at);
        // Assigns through the reference, so the repetition takes the item's place in the
        // concatenation.
        item = std::move(repetition);
    }

    // ---- primitives ---------------------------------------------------------------------------------------------

    Primitive parse_primitive() {
        Primitive p;
        p.offset = pos_;
        char32_t c = ch();
        switch (c) {
            case '\\':
                return parse_escape();
            case '.':
                bump();
                p.kind = Primitive::Kind::perl;
                p.item.kind = ClassSyntax::Kind::perl;
                p.item.perl = '.';
                return p;
            case '^':
            case '$':
                bump();
                p.kind = Primitive::Kind::assertion;
                p.anchor = c == '^' ? Primitive::Anchor::start_line : Primitive::Anchor::end_line;
                return p;
            default:
                bump();
                p.item = literal_syntax(c, false, p.offset);
                return p;
        }
    }

    static ClassSyntax literal_syntax(char32_t c, bool byte, std::size_t offset) {
        ClassSyntax s;
        s.kind = ClassSyntax::Kind::literal;
        s.first = c;
        s.first_byte = byte;
        s.offset = offset;
        return s;
    }

    Primitive parse_escape() {
        Primitive p;
        p.offset = pos_;
        if (!bump()) fail("incomplete escape sequence, reached end of pattern prematurely", p.offset);
        char32_t c = ch();
        // Digits after a backslash are refused as backreferences, \0 included.
        if (c >= '0' && c <= '9') fail("backreferences are not supported", p.offset);
        if (c == 'x' || c == 'u' || c == 'U') {
            bool byte = false;
            char32_t value = parse_hex(p.offset, byte);
            p.item = literal_syntax(value, byte, p.offset);
            return p;
        }
        if (c == 'p' || c == 'P') {
            p.kind = Primitive::Kind::unicode;
            p.item = parse_unicode_class(p.offset);
            return p;
        }
        if (c == 'd' || c == 's' || c == 'w' || c == 'D' || c == 'S' || c == 'W') {
            bump();
            p.kind = Primitive::Kind::perl;
            p.item.kind = ClassSyntax::Kind::perl;
            // Setting bit 0x20 lowers the letter, and an uppercase letter means negation: 'D'
            // gives 'd' negated, while 'd' gives 'd'.
            p.item.perl = static_cast<char>(c | 0x20);
            p.item.negated = c < 'a';
            p.item.offset = p.offset;
            return p;
        }
        // Moves past the escaped character, so every case below returns with pos_ after it.
        bump();
        if (is_escapable(c)) {
            p.item = literal_syntax(c, false, p.offset);
            return p;
        }
        auto literal = [&](char32_t value) {
            p.item = literal_syntax(value, false, p.offset);
            return p;
        };
        auto anchor = [&](Primitive::Anchor a) {
            p.kind = Primitive::Kind::assertion;
            p.anchor = a;
            return p;
        };
        switch (c) {
            case 'a': return literal(0x07);
            case 'f': return literal(0x0C);
            case 't': return literal('\t');
            case 'n': return literal('\n');
            case 'r': return literal('\r');
            case 'v': return literal(0x0B);
            case 'A': return anchor(Primitive::Anchor::start_text);
            case 'z': return anchor(Primitive::Anchor::end_text);
            // \b followed by '{' may be a special boundary such as \b{start}; otherwise it stays a
            // plain \b.
            case 'b': return anchor(!eof() && ch() == '{' ? special_word_boundary(p.offset) : Primitive::Anchor::word);
            case 'B': return anchor(Primitive::Anchor::not_word);
            case '<': return anchor(Primitive::Anchor::start);
            case '>': return anchor(Primitive::Anchor::end);
            // Any other escaped letter, and any escaped non-ASCII character, is refused.
            default: fail("unrecognized escape sequence", p.offset);
        }
    }

    // After "\b" at '{': \b{start}, \b{end}, \b{start-half} or \b{end-half}; anything that cannot be one of them is
    // left for the counted repetition of a plain \b.
    Primitive::Anchor special_word_boundary(std::size_t at) {
        std::size_t brace = pos_;
        auto valid = [](char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; };
        if (!bump_and_skip_space()) fail("expected special word boundary or repetition, but reached end of pattern", at);
        if (!valid(ch())) {
            // Rewinding to '{' lets parse_concat read it as a counted repetition of \b, as in
            // \b{2}.
            pos_ = brace;
            return Primitive::Anchor::word;
        }
        std::string name;
        while (!eof() && valid(ch())) {
            name.push_back(static_cast<char>(ch()));
            bump_and_skip_space();
        }
        // Once a name has begun, anything other than '}' after it is an error rather than a
        // fallback.
        if (eof() || ch() != '}') fail("unclosed special word boundary", at);
        bump();
        if (name == "start") return Primitive::Anchor::start;
        if (name == "end") return Primitive::Anchor::end;
        if (name == "start-half") return Primitive::Anchor::start_half;
        if (name == "end-half") return Primitive::Anchor::end_half;
        fail("unrecognized special word boundary assertion, valid choices are: start, end, start-half or end-half", at);
    }

    // \xHH, \uHHHH, \UHHHHHHHH or any of them with braces. `byte` tells that the escape was the fixed form \xHH,
    // which stands for a raw byte when Unicode is off.
    char32_t parse_hex(std::size_t at, bool& byte) {
        char32_t kind = ch();
        std::size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 8;
        if (!bump_and_skip_space()) fail("incomplete escape sequence, reached end of pattern prematurely", at);
        std::string hex;
        bool braced = ch() == '{';
        if (braced) {
            // A braced form takes any number of digits up to '}', but at least one.
            while (bump_and_skip_space() && ch() != '}') {
                if (!is_hex(ch())) fail("invalid hexadecimal digit", pos_);
                hex.push_back(static_cast<char>(ch()));
            }
            if (eof()) fail("incomplete escape sequence, reached end of pattern prematurely", at);
            bump_and_skip_space();
            if (hex.empty()) fail("hexadecimal literal empty", at);
        } else {
            for (std::size_t i = 0; i < digits; ++i) {
                if (i > 0 && !bump_and_skip_space()) fail("incomplete escape sequence, reached end of pattern prematurely", at);
                if (!is_hex(ch())) fail("invalid hexadecimal digit", pos_);
                hex.push_back(static_cast<char>(ch()));
            }
            bump_and_skip_space();
        }
        std::uint64_t value = 0;
        for (char h : hex) {
            // h | 0x20 lowers a hex letter before it is mapped to 10..15.
            value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
            if (value > 0x10FFFF) fail("hexadecimal literal is not a Unicode scalar value", at);
        }
        // Surrogate code points are refused in every form.
        if (value >= 0xD800 && value <= 0xDFFF) fail("hexadecimal literal is not a Unicode scalar value", at);
        byte = kind == 'x' && !braced;
        return static_cast<char32_t>(value);
    }

    // Reads either a one-character name, as in \pL, or a braced body.
    ClassSyntax parse_unicode_class(std::size_t at) {
        ClassSyntax s;
        s.kind = ClassSyntax::Kind::unicode;
        s.negated = ch() == 'P';
        s.offset = at;
        if (!bump_and_skip_space()) fail("incomplete escape sequence, reached end of pattern prematurely", at);
        if (ch() != '{') {
            s.name = text::utf8::encoded(ch());
            bump_and_skip_space();
            return s;
        }
        std::string inside;
        while (bump_and_skip_space() && ch() != '}') inside += text::utf8::encoded(ch());
        if (eof()) fail("incomplete escape sequence, reached end of pattern prematurely", at);
        bump();
        // "!=" is looked for before ':' and '=', because otherwise the '=' of "name!=value" would
        // split off "name!" as the name.
        if (auto ne = inside.find("!="); ne != std::string::npos) {
            s.name = inside.substr(0, ne);
            s.value = inside.substr(ne + 2);
            // \P with != both negates and compares unequal: property_class gets not_equal, and the
            // negation is applied to its result.
            s.has_value = s.not_equal = true;
        } else if (auto eq = inside.find_first_of(":="); eq != std::string::npos) {
            s.name = inside.substr(0, eq);
            s.value = inside.substr(eq + 1);
            s.has_value = true;
        } else {
            s.name = inside;
        }
        return s;
    }

    // ---- bracketed classes --------------------------------------------------------------------------------------

    // At '['. A class is a sequence of items (unions) joined by the left-associative operators &&, -- and ~~.
    ClassSyntax parse_bracketed() {
        std::size_t open = pos_;
        Descent descent(*this, open);
        auto unclosed = [&] { fail("unclosed character class", open); };
        ClassSyntax bracketed;
        bracketed.kind = ClassSyntax::Kind::bracketed;
        bracketed.offset = open;
        if (!bump_and_skip_space()) unclosed();
        if (ch() == '^') {
            bracketed.negated = true;
            if (!bump_and_skip_space()) unclosed();
        }
        std::vector<ClassSyntax> items;
        // Leading '-' characters are literals, so [-a] holds '-' and 'a'.
        while (ch() == '-') {
            items.push_back(literal_syntax('-', false, pos_));
            if (!bump_and_skip_space()) unclosed();
        }
        // A ']' that comes first, after any '^' and with no leading '-', is a literal rather than
        // the end, so []a] holds ']' and 'a'.
        if (items.empty() && ch() == ']') {
            items.push_back(literal_syntax(']', false, pos_));
            if (!bump_and_skip_space()) unclosed();
        }
        std::optional<ClassSyntax> left;
        ClassSyntax::Kind pending = ClassSyntax::Kind::union_of;
        // Closes the items read since the last operator into one union and, when an operator came
        // before, joins it with the left operand. This makes the operators left-associative:
        // [a-z&&b-y--c] is ((a-z && b-y) -- c).
        auto close_operand = [&] {
            ClassSyntax operand = union_of(std::move(items), open);
            items.clear();
            if (!left) return operand;
            ClassSyntax op;
            op.kind = pending;
            op.offset = left->offset;
            op.depth = std::max(left->depth, operand.depth) + 1;
            op.items.push_back(std::move(*left));
            op.items.push_back(std::move(operand));
            check_depth(op.depth, open);
            return op;
        };
        while (true) {
            skip_space();
            if (eof()) unclosed();
            char32_t c = ch();
            if (c == '[') {
                // A nested '[' is a POSIX class when parse_posix recognises one, and a nested
                // bracketed class otherwise.
                if (auto posix = parse_posix()) items.push_back(std::move(*posix));
                else items.push_back(parse_bracketed());
                continue;
            }
            if (c == ']') {
                bump();
                ClassSyntax set = close_operand();
                bracketed.depth = set.depth + 1;
                bracketed.items.push_back(std::move(set));
                check_depth(bracketed.depth, open);
                return bracketed;
            }
            std::optional<char32_t> next = peek();
            // An operator is the same character twice in a row with no ignored whitespace between
            // them; a single '&', '-' or '~' is left to parse_class_range.
            if ((c == '&' || c == '-' || c == '~') && next == c) {
                pos_ += 2;
                left = close_operand();
                pending = c == '&' ? ClassSyntax::Kind::intersection
                        : c == '-' ? ClassSyntax::Kind::difference
                                   : ClassSyntax::Kind::symmetric_difference;
                continue;
            }
            items.push_back(parse_class_range(open));
        }
    }

    ClassSyntax union_of(std::vector<ClassSyntax> items, std::size_t open) {
        // A single item passes through with no union node and no added depth. An empty list, as
        // after [a&&, gives an empty union, which matches nothing.
        if (items.size() == 1) return std::move(items.front());
        ClassSyntax u;
        u.kind = ClassSyntax::Kind::union_of;
        u.offset = open;
        u.depth = 1;
        for (const auto& item : items) u.depth = std::max(u.depth, item.depth + 1);
        u.items = std::move(items);
        check_depth(u.depth, open);
        return u;
    }

    // At '[' inside a class: [:name:] or [:^name:] with a known name, else nothing (and the '[' opens a class).
    std::optional<ClassSyntax> parse_posix() {
        std::size_t start = pos_;
        if (!consume("[:")) return std::nullopt;
        bool negated = consume("^");
        std::size_t name_start = pos_;
        // The name runs to the first ':' after it. If that ':' is not followed by ']', or the name
        // is unknown, the position goes back and [[:foo:]] is read as a nested class holding ':',
        // 'f' and 'o'.
        std::size_t end = pattern_.find(':', pos_);
        if (end == std::string_view::npos || pattern_.substr(end, 2) != ":]" ||
            !posix_class(pattern_.substr(name_start, end - name_start))) {
            pos_ = start;
            return std::nullopt;
        }
        ClassSyntax s;
        s.kind = ClassSyntax::Kind::posix;
        s.name = std::string(pattern_.substr(name_start, end - name_start));
        s.negated = negated;
        s.offset = start;
        pos_ = end + 2;
        return s;
    }

    ClassSyntax parse_class_range(std::size_t open) {
        std::size_t at = pos_;
        Primitive first = parse_class_primitive();
        skip_space();
        if (eof()) fail("unclosed character class", open);
        // A '-' makes a range unless the next character, past any ignored whitespace, is ']' or
        // '-', so [a-] holds 'a' and '-'.
        if (ch() != '-' || peek_space() == U']' || peek_space() == U'-') return class_set_item(first);
        if (!bump_and_skip_space()) fail("unclosed character class", open);
        Primitive second = parse_class_primitive();
        // Escapes such as \x41 count as literals, but \d and \p classes do not.
        if (first.kind != Primitive::Kind::literal || second.kind != Primitive::Kind::literal) {
            fail("invalid range boundary, must be a literal", at);
        }
        // Compared by code point, so [z-a] is refused.
        if (first.item.first > second.item.first) fail("invalid character class range, the start must be <= the end", at);
        ClassSyntax range;
        range.kind = ClassSyntax::Kind::range;
        range.first = first.item.first;
        // The byte marks are kept so that, without Unicode, range ends written as \xHH count as
        // bytes.
        range.first_byte = first.item.first_byte;
        range.last = second.item.first;
        range.last_byte = second.item.first_byte;
        range.offset = at;
        return range;
    }

    // Any character other than a backslash, meta characters included, stands for itself inside a
    // class.
    Primitive parse_class_primitive() {
        if (ch() == '\\') return parse_escape();
        Primitive p;
        p.offset = pos_;
        p.item = literal_syntax(ch(), false, pos_);
        bump();
        return p;
    }

    ClassSyntax class_set_item(Primitive p) {
        // Anchors such as \b or \A have no meaning inside a class.
        if (p.kind == Primitive::Kind::assertion) fail("invalid escape sequence found in character class", p.offset);
        return std::move(p.item);
    }

    // ---- meaning: the class syntax and the primitives under the current flags --------------------------------------

    Item class_item(const ClassSyntax& bracketed) {
        Item item;
        // The depth comes from the bracketed syntax, which already counts its nested classes and
        // operators.
        item.depth = bracketed.depth;
        set_class(item, bracketed);
        return item;
    }

    // Literals and classes take their meaning from the flags in force when they are parsed.
    Item primitive_item(Primitive p) {
        Item item;
        switch (p.kind) {
            case Primitive::Kind::assertion:
                item.node.kind = Node::Kind::assertion;
                set_assertion(item.node, p.anchor);
                return item;
            case Primitive::Kind::literal:
                set_literal(item, p.item);
                return item;
            case Primitive::Kind::perl:
            case Primitive::Kind::unicode:
                set_class(item, p.item);
                return item;
        }
        return item;
    }

    void set_assertion(Node& node, Primitive::Anchor anchor) {
        // Word boundaries use the ASCII word characters when Unicode is off.
        node.ascii_word = !flags_.unicode;
        switch (anchor) {
            case Primitive::Anchor::start_text: node.assertion = Assertion::start_text; break;
            case Primitive::Anchor::end_text: node.assertion = Assertion::end_text; break;
            case Primitive::Anchor::start_line:
                // Without m, ^ and $ are text anchors. With m they become line anchors, using the
                // _crlf variants when R is on.
                node.assertion = !flags_.multi_line ? Assertion::start_text
                               : flags_.crlf        ? Assertion::start_line_crlf
                                                    : Assertion::start_line;
                break;
            case Primitive::Anchor::end_line:
                node.assertion = !flags_.multi_line ? Assertion::end_text
                               : flags_.crlf        ? Assertion::end_line_crlf
                                                    : Assertion::end_line;
                break;
            case Primitive::Anchor::word: node.assertion = Assertion::word_boundary; break;
            case Primitive::Anchor::not_word: node.assertion = Assertion::not_word_boundary; break;
            case Primitive::Anchor::start: node.assertion = Assertion::word_start; break;
            case Primitive::Anchor::end: node.assertion = Assertion::word_end; break;
            case Primitive::Anchor::start_half: node.assertion = Assertion::word_start_half; break;
            case Primitive::Anchor::end_half: node.assertion = Assertion::word_end_half; break;
        }
    }

    void set_literal(Item& item, const ClassSyntax& literal) {
        item.only_empty = false;
        char32_t c = literal.first;
        if (!flags_.unicode) {
            // Without Unicode, a \xHH above 0x7F is a single byte that is not ASCII, so it is
            // refused here.
            if (literal.first_byte && c > 0x7F) fail("pattern can match invalid UTF-8", literal.offset);
            bool ascii_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            // Example: (?i-u)k becomes the class of 'K' and 'k', while digits and punctuation stay
            // literal.
            if (flags_.case_insensitive && ascii_letter) {
                // Without Unicode, case folding is ASCII only: 'k' does not match the Kelvin sign.
                item.node.kind = Node::Kind::char_class;
                item.node.char_class = ClassExpr::of_ranges(ranges_of(fold_ascii(byte_range(c, c))));
                return;
            }
        }
        if (flags_.unicode && flags_.case_insensitive) {
            // When case_variants returns ranges the literal becomes that class; otherwise it stays
            // literal text.
            if (std::optional<std::vector<CodePointRange>> variants = case_variants(c)) {
                item.node.kind = Node::Kind::char_class;
                item.node.char_class = ClassExpr::of_ranges(std::move(*variants));
                return;
            }
        }
        item.node.kind = Node::Kind::literal;
        // The text is the character's UTF-8 encoding, which add_primitive may join to the literal
        // before it.
        item.node.text = text::utf8::encoded(c);
    }

    // Under Unicode the class stays a ClassExpr tree; otherwise the checked byte set, all ASCII by
    // then, becomes plain ranges.
    void set_class(Item& item, const ClassSyntax& syntax) {
        item.only_empty = false;
        item.node.kind = Node::Kind::char_class;
        if (flags_.unicode) {
            item.node.char_class = unicode_class(syntax);
        } else {
            ByteSet bytes = byte_class(syntax);
            item.node.char_class = ClassExpr::of_ranges(ranges_of(bytes));
        }
    }

    // A class under the current flags. Case folding applies where the dialect applies it: to a bracketed class
    // before its negation, to both operands of a set operation, and to a \p class before \P negates it; \w \d \s
    // are closed under it already.
    ClassExpr unicode_class(const ClassSyntax& s) {
        using Kind = ClassExpr::Kind;
        auto negate_if = [](bool negated, ClassExpr e) { return negated ? ClassExpr::complement_of(std::move(e)) : e; };
        auto folded = [&](ClassExpr e) { return flags_.case_insensitive ? case_closure(std::move(e)) : e; };
        auto operation = [&](Kind kind) {
            return ClassExpr::combine(kind, folded(unicode_class(s.items[0])), folded(unicode_class(s.items[1])));
        };
        switch (s.kind) {
            case ClassSyntax::Kind::literal:
                // Literals and ranges are not folded here; the bracket or operation around them
                // folds the whole set.
                return ClassExpr::of_ranges({{s.first, s.first}});
            case ClassSyntax::Kind::range:
                return ClassExpr::of_ranges({{s.first, s.last}});
            case ClassSyntax::Kind::perl:
                if (s.perl == '.') return dot_class();
                // \D, \S and \W are complements of the positive classes.
                return negate_if(s.negated, s.perl == 'd' ? digit_class() : s.perl == 's' ? space_class() : word_class());
            case ClassSyntax::Kind::unicode: {
                ClassExpr out;
                std::optional<std::string_view> value;
                if (s.has_value) value = s.value;
                // The lookup gets the case-insensitive flag itself, and the \P negation is applied
                // to what it returns.
                switch (property_class(s.name, value, s.not_equal, flags_.case_insensitive, out)) {
                    case PropertyLookup::found: return negate_if(s.negated, std::move(out));
                    // fail never returns, so the return after this switch is reached only for a
                    // value that the switch does not handle.
                    case PropertyLookup::property_not_found: fail("Unicode property not found", s.offset);
                    case PropertyLookup::value_not_found: fail("Unicode property value not found", s.offset);
                }
                return out;
            }
            case ClassSyntax::Kind::posix: {
                ByteSet set = *posix_class(s.name);
                ClassExpr ascii = ClassExpr::of_ranges(ranges_of(set));
                // Folded before [:^name:] negates it, so (?i)[[:^alpha:]] leaves out the Kelvin sign and long s.
                return negate_if(s.negated, folded(std::move(ascii)));
            }
            case ClassSyntax::Kind::bracketed:
                // items.front() is the one set that close_operand produced for the bracket.
                return negate_if(s.negated, folded(unicode_class(s.items.front())));
            case ClassSyntax::Kind::union_of: {
                std::vector<ClassExpr> items;
                items.reserve(s.items.size());
                // Union members are not folded one by one; the bracket around them folds the union
                // once.
                for (const auto& item : s.items) items.push_back(unicode_class(item));
                return ClassExpr::union_of_all(std::move(items));
            }
            case ClassSyntax::Kind::intersection:
                return operation(Kind::intersection);
            case ClassSyntax::Kind::difference:
                return operation(Kind::difference);
            case ClassSyntax::Kind::symmetric_difference:
                return operation(Kind::symmetric_difference);
        }
        return {};
    }

    // '.': any character but LF; with (?R) also not CR; with (?s) any character.
    ClassExpr dot_class() const {
        if (flags_.dot_all) return ClassExpr::of_ranges({{0, 0x10FFFF}});
        // With R, both LF (0x0A) and CR (0x0D) are left out; otherwise only LF is.
        if (flags_.crlf) return ClassExpr::of_ranges({{0, 0x09}, {0x0B, 0x0C}, {0x0E, 0x10FFFF}});
        return ClassExpr::of_ranges({{0, 0x09}, {0x0B, 0x10FFFF}});
    }

    // Without Unicode a class is a set of bytes. No part of it (an item, a negated bracket, an operand) may hold a
    // byte that is not ASCII: such a class could match inside a UTF-8 sequence.
    ByteSet byte_class(const ClassSyntax& s) {
        // byte_class_parts calls back into byte_class for nested items, so the check runs on each
        // part and not only on the whole. Example: without Unicode, [^a], \D and '.' all keep
        // bytes above 0x7F and are refused.
        ByteSet set = byte_class_parts(s);
        if ((set & ~byte_range(0, 0x7F)).any()) fail("pattern can match invalid UTF-8", s.offset);
        return set;
    }

    ByteSet byte_class_parts(const ClassSyntax& s) {
        auto byte_of = [&](char32_t c, bool byte, std::size_t offset) -> unsigned {
            // A code point above 0x7F passes only as a \xHH byte, which byte_class then refuses as
            // non-ASCII, so the two cases give different messages.
            if (c > 0x7F && !byte) fail("Unicode not allowed here", offset);
            return static_cast<unsigned>(c);
        };
        auto negate_if = [](bool negated, ByteSet set) { return negated ? ~set : set; };
        // Folding here is ASCII only: each letter pair is filled in.
        auto folded = [&](ByteSet set) { return flags_.case_insensitive ? fold_ascii(set) : set; };
        switch (s.kind) {
            case ClassSyntax::Kind::literal: {
                unsigned b = byte_of(s.first, s.first_byte, s.offset);
                return folded(byte_range(b, b));
            }
            case ClassSyntax::Kind::range:
                return folded(byte_range(byte_of(s.first, s.first_byte, s.offset), byte_of(s.last, s.last_byte, s.offset)));
            case ClassSyntax::Kind::perl:
                if (s.perl == '.') {
                    // Starts from all 256 bytes and removes LF, plus CR under R, so the result
                    // still holds bytes above 0x7F.
                    ByteSet any = ~ByteSet();
                    if (!flags_.dot_all) {
                        any.reset('\n');
                        if (flags_.crlf) any.reset('\r');
                    }
                    return any;
                }
                return negate_if(s.negated, ascii_perl_class(s.perl));
            case ClassSyntax::Kind::unicode:
                // \p classes need Unicode; fail never returns, so this case does not fall through.
                fail("Unicode not allowed here", s.offset);
            case ClassSyntax::Kind::posix:
                // A plain POSIX class is all ASCII and passes, but a negated one holds the high
                // bytes and is refused by byte_class.
                return negate_if(s.negated, *posix_class(s.name));
            case ClassSyntax::Kind::bracketed:
                return negate_if(s.negated, folded(byte_class(s.items.front())));
            case ClassSyntax::Kind::union_of: {
                ByteSet u;
                // Each member goes through byte_class, so a bad member fails the class at the
                // member's own offset.
                for (const auto& item : s.items) u |= byte_class(item);
                return u;
            }
            case ClassSyntax::Kind::intersection:
                // Both operands are folded before the operation, as in the Unicode case.
                return folded(byte_class(s.items[0])) & folded(byte_class(s.items[1]));
            case ClassSyntax::Kind::difference:
                return folded(byte_class(s.items[0])) & ~folded(byte_class(s.items[1]));
            case ClassSyntax::Kind::symmetric_difference:
                return folded(byte_class(s.items[0])) ^ folded(byte_class(s.items[1]));
        }
        return {};
    }

    std::string_view pattern_;
    // Byte offset of the current character in pattern_.
    std::size_t pos_ = 0;
    Flags flags_;
    // The last capture index handed out, which is also the number of capturing groups so far.
    std::uint32_t captures_ = 0;
    std::size_t descent_ = 0;  // groups and classes open around the current position
    // Capture names seen so far, used for the duplicate check.
    std::set<std::string, std::less<>> names_;
};

}  // namespace

// One Parser per pattern; every error surfaces as InvalidArgument.
ParsedPattern parse_dialect(std::string_view pattern) { return Parser(pattern).run(); }

// Called by run when the size check fails; SIZE_LIMIT is a count of bytes.
void refuse_size() {
    throw InvalidArgument("Compiled regex exceeds size limit of " + std::to_string(SIZE_LIMIT) + " bytes.");
}

}  // namespace vexhold::regex::detail
