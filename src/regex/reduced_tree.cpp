/*
 * Turns a parsed pattern tree into a smaller equivalent tree, so that later stages see fewer and
 * simpler nodes. reduce walks the syntax tree bottom-up, and each node is rebuilt by a constructor
 * that both simplifies it and fills in its facts: the least and greatest match lengths in bytes,
 * whether it is anchored at the text's start or end, and whether it holds looks, captures or
 * non-ASCII classes. Parents work these facts out from their children's facts alone, so a finished
 * child is never revisited. One ClassMembers cache lasts for a whole reduction, so repeated class
 * expressions get a single shared member table.
 */
#include "reduced_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "text/utf8.hpp"

namespace vexhold::regex::detail {
namespace {

using Length = std::optional<std::size_t>;
// Byte lengths saturate at this value rather than wrapping, and an empty Length means the length
// is unbounded or unknown.
constexpr std::size_t MAX_LENGTH = std::numeric_limits<std::size_t>::max();

// An unknown operand makes the sum unknown, and a sum that would overflow stays at MAX_LENGTH, so
// plus(MAX_LENGTH - 1, 5) gives MAX_LENGTH.
Length plus(Length a, Length b) {
    if (!a || !b) return std::nullopt;
    return *a > MAX_LENGTH - *b ? MAX_LENGTH : *a + *b;
}


bool same(const ReducedNode& a, const ReducedNode& b);

// The four-iterator std::equal also requires equal child counts, so a prefix of another child list
// never compares equal.
bool same_children(const ReducedNode& a, const ReducedNode& b) {
    return std::equal(a.children.begin(), a.children.end(), b.children.begin(), b.children.end(), same);
}

// Structural equality, used to find the parts that alternation branches share; the computed length
// and flag fields are not compared, since they follow from the fields that are.
bool same(const ReducedNode& a, const ReducedNode& b) {
    if (a.kind != b.kind) return false;
    using Kind = ReducedNode::Kind;
    switch (a.kind) {
        case Kind::empty: return true;
        case Kind::literal: return a.bytes == b.bytes;
        // Shared member tables from ClassMembers usually make the pointer test enough, and the
        // contents are compared only when the pointers differ.
        case Kind::char_class: return a.members == b.members || *a.members == *b.members;
        case Kind::look: return a.look == b.look && a.ascii_word == b.ascii_word;
        case Kind::repetition:
            return a.min == b.min && a.max == b.max && a.greedy == b.greedy && same_children(a, b);
        case Kind::capture: return a.capture_index == b.capture_index && same_children(a, b);
        case Kind::concat:
        case Kind::alternation: return same_children(a, b);
    }
    return false;
}

// The default kind is empty, and an empty node matches exactly zero bytes.
ReducedNode empty() {
    ReducedNode n;
    n.min_len = n.max_len = 0;
    return n;
}

ReducedNode literal(std::string bytes) {
    ReducedNode n;
    n.kind = ReducedNode::Kind::literal;
    n.min_len = n.max_len = bytes.size();
    n.bytes = std::move(bytes);
    return n;
}

// An empty class never matches, so it has no lengths.
ReducedNode char_class(CodePointSet members) {
    // A set holding one code point is written as its UTF-8 literal, so it can join neighbouring
    // literal runs in concat.
    if (members->size() == 1 && members->front().first == members->front().second) {
        return literal(text::utf8::encoded(members->front().first));
    }
    ReducedNode n;
    n.kind = ReducedNode::Kind::char_class;
    if (!members->empty()) {
        // The ranges are ordered, so the lowest and highest code points bound the encoded width:
        // members 'a' through U+00E9 give min_len 1 and max_len 2.
        n.min_len = text::utf8::encoded_length(members->front().first);
        n.max_len = text::utf8::encoded_length(members->back().second);
        n.has_wide_class = members->back().second >= 0x80;
    }
    n.members = std::move(members);
    return n;
}

ReducedNode look(Assertion assertion, bool ascii_word) {
    ReducedNode n;
    n.kind = ReducedNode::Kind::look;
    n.look = assertion;
    // Only word looks have an ASCII form; the others are the same look whatever the flags.
    bool line_or_text = assertion == Assertion::start_text || assertion == Assertion::end_text ||
                        assertion == Assertion::start_line || assertion == Assertion::end_line ||
                        assertion == Assertion::start_line_crlf || assertion == Assertion::end_line_crlf;
    n.ascii_word = !line_or_text && ascii_word;
    n.min_len = n.max_len = 0;
    // Only text anchors set these facts, because line anchors can match in the middle of the text.
    n.anchored_start = assertion == Assertion::start_text;
    n.anchored_end = assertion == Assertion::end_text;
    n.has_look = true;
    return n;
}

// The has_ flags record whether something occurs anywhere below, so a parent ORs in each child's
// flags.
void inherit_flags(ReducedNode& n, const ReducedNode& child) {
    n.has_look = n.has_look || child.has_look;
    n.has_capture = n.has_capture || child.has_capture;
    n.has_wide_class = n.has_wide_class || child.has_wide_class;
}

ReducedNode repetition(ReducedNode sub, std::uint32_t min, std::optional<std::uint32_t> max, bool greedy) {
    // {0,0} matches only the empty string, and {1,1} is the sub-pattern itself, so neither needs a
    // repetition node.
    if (min == 0 && max == 0u) return empty();
    if (min == 1 && max == 1u) return sub;
    ReducedNode n;
    n.kind = ReducedNode::Kind::repetition;
    n.min = min;
    n.max = max;
    n.greedy = greedy;
    // A 3-byte sub-pattern repeated {2,5} has min_len 6; a product that would overflow saturates
    // at MAX_LENGTH.
    if (sub.min_len) n.min_len = min == 0 || *sub.min_len <= MAX_LENGTH / min ? *sub.min_len * min : MAX_LENGTH;
    // With no upper bound, or a product that would overflow, max_len stays unknown; the test
    // against zero keeps the division from dividing by zero.
    if (max && sub.max_len && (*max == 0 || *sub.max_len <= MAX_LENGTH / *max)) n.max_len = *sub.max_len * *max;
    // An anchor only holds when the sub-pattern must run at least once, because {0,n} can match
    // with no copy of it.
    n.anchored_start = min > 0 && sub.anchored_start;
    n.anchored_end = min > 0 && sub.anchored_end;
    inherit_flags(n, sub);
    n.children.push_back(std::move(sub));
    return n;
}

ReducedNode capture(ReducedNode sub, std::uint32_t index) {
    ReducedNode n;
    n.kind = ReducedNode::Kind::capture;
    n.capture_index = index;
    n.min_len = sub.min_len;
    n.max_len = sub.max_len;
    n.anchored_start = sub.anchored_start;
    n.anchored_end = sub.anchored_end;
    inherit_flags(n, sub);
    // Set even when the child holds no capture, because this node is one.
    n.has_capture = true;
    n.children.push_back(std::move(sub));
    return n;
}

// Children of nested concatenations join this one, and runs of literals become one literal.
ReducedNode concat(std::vector<ReducedNode> parts) {
    std::vector<ReducedNode> flat;
    std::optional<std::string> run;
    // Literal bytes gather in run until a non-literal part arrives, and then the run is flushed as
    // one literal ahead of that part.
    auto take = [&](ReducedNode&& part) {
        if (part.kind == ReducedNode::Kind::literal) {
            if (run) *run += part.bytes;
            else run = std::move(part.bytes);
            return;
        }
        if (run) flat.push_back(literal(std::move(*run)));
        run.reset();
        flat.push_back(std::move(part));
    };
    for (auto& part : parts) {
        // Nested concats are spliced in one level deep; their own children were already flattened
        // when they were built.
        if (part.kind == ReducedNode::Kind::concat) {
            for (auto& inner : part.children) take(std::move(inner));
        } else if (part.kind != ReducedNode::Kind::empty) {
            take(std::move(part));
        }
    }
    // Flushes a literal run that ends the sequence.
    if (run) flat.push_back(literal(std::move(*run)));
    if (flat.empty()) return empty();
    // A single remaining part is returned as it is, without a concat node around it.
    if (flat.size() == 1) return std::move(flat.front());
    ReducedNode n;
    n.kind = ReducedNode::Kind::concat;
    n.min_len = n.max_len = 0;
    for (const auto& part : flat) {
        n.min_len = plus(n.min_len, part.min_len);
        n.max_len = plus(n.max_len, part.max_len);
        inherit_flags(n, part);
    }
    // An anchor counts while everything before it (after it, at the end) only ever matches the empty string.
    for (const auto& part : flat) {
        n.anchored_start = n.anchored_start || part.anchored_start;
        // A part of unknown length also stops the scan, because only parts that match nothing but
        // the empty string let an anchor further on count.
        if (part.max_len != std::size_t{0}) break;
    }
    for (auto part = flat.rbegin(); part != flat.rend(); ++part) {
        n.anchored_end = n.anchored_end || part->anchored_end;
        if (part->max_len != std::size_t{0}) break;
    }
    n.children = std::move(flat);
    return n;
}

// alternation and common_prefix_taken_out call each other, since factoring out a prefix leaves a
// smaller alternation of the remainders.
ReducedNode alternation(std::vector<ReducedNode> branches);

// The characters of branches that are each one character or a class, as one class; none if a branch is neither.
std::optional<CodePointSet> single_characters(const std::vector<ReducedNode>& branches) {
    // A literal is one character when its byte count equals the UTF-8 sequence length given by its
    // first byte.
    bool characters = std::all_of(branches.begin(), branches.end(), [](const ReducedNode& b) {
        return b.kind == ReducedNode::Kind::literal && b.bytes.size() == text::utf8::sequence_length(b.bytes[0]);
    });
    bool classes = std::all_of(branches.begin(), branches.end(),
                               [](const ReducedNode& b) { return b.kind == ReducedNode::Kind::char_class; });
    // Branches that mix single characters with classes are not merged, so only a|b|c or an
    // alternation of classes alone qualifies.
    if (!characters && !classes) return std::nullopt;
    std::vector<CodePointRange> ranges;
    for (const auto& b : branches) {
        if (characters) {
            std::size_t at = 0;
            char32_t c = text::utf8::decode_valid(b.bytes, at);
            ranges.emplace_back(c, c);
        } else {
            ranges.insert(ranges.end(), b.members->begin(), b.members->end());
        }
    }
    // normalised merges the gathered ranges, so a|b|c becomes the one range a to c.
    return std::make_shared<const std::vector<CodePointRange>>(normalised(std::move(ranges)));
}

// When every branch is a concatenation and they all begin with the same parts, those parts followed by an
// alternation of the rests.
std::optional<ReducedNode> common_prefix_taken_out(std::vector<ReducedNode>& branches) {
    if (!std::all_of(branches.begin(), branches.end(),
                     [](const ReducedNode& b) { return b.kind == ReducedNode::Kind::concat; })) {
        return std::nullopt;
    }
    const std::vector<ReducedNode>& first = branches.front().children;
    std::size_t common = first.size();
    // The shared prefix is measured against the first branch and only shrinks, so the loop can
    // stop early once it reaches zero.
    for (std::size_t i = 1; i < branches.size() && common > 0; ++i) {
        const std::vector<ReducedNode>& other = branches[i].children;
        std::size_t n = 0;
        while (n < common && n < other.size() && same(first[n], other[n])) ++n;
        common = n;
    }
    if (common == 0) return std::nullopt;
    // The prefix is moved out of the first branch alone; every branch's remainder starts after
    // index common, so the moved-from elements are never read.
    std::vector<ReducedNode> prefix(std::make_move_iterator(branches.front().children.begin()),
                                    std::make_move_iterator(branches.front().children.begin() + static_cast<std::ptrdiff_t>(common)));
    std::vector<ReducedNode> rests;
    for (auto& branch : branches) {
        std::vector<ReducedNode> rest(std::make_move_iterator(branch.children.begin() + static_cast<std::ptrdiff_t>(common)),
                                      std::make_move_iterator(branch.children.end()));
        // A remainder of nothing becomes an empty node through concat, so xa|x gives x followed by
        // (a|empty).
        rests.push_back(concat(std::move(rest)));
    }
    prefix.push_back(alternation(std::move(rests)));
    return concat(std::move(prefix));
}

ReducedNode alternation(std::vector<ReducedNode> parts) {
    std::vector<ReducedNode> branches;
    for (auto& part : parts) {
        if (part.kind == ReducedNode::Kind::alternation) {
            for (auto& inner : part.children) branches.push_back(std::move(inner));
        } else {
            branches.push_back(std::move(part));
        }
    }
    // Flattening nested alternations first makes this also unwrap an alternation that holds a
    // single branch.
    if (branches.size() == 1) return std::move(branches.front());
    // A class of one code point turns back into a literal, so a|a reduces to the literal a.
    if (std::optional<CodePointSet> members = single_characters(branches)) return char_class(std::move(*members));
    if (std::optional<ReducedNode> factored = common_prefix_taken_out(branches)) return std::move(*factored);
    ReducedNode n;
    n.kind = ReducedNode::Kind::alternation;
    // Both anchor facts start true and are ANDed over the branches, so each of them holds only
    // when every branch is anchored.
    n.anchored_start = n.anchored_end = true;
    // A branch that can never match leaves the lengths unknown.
    bool min_unknown = false, max_unknown = false;
    for (const auto& b : branches) {
        if (!b.min_len) min_unknown = true;
        else if (!n.min_len || *b.min_len < *n.min_len) n.min_len = b.min_len;
        if (!b.max_len) max_unknown = true;
        else if (!n.max_len || *b.max_len > *n.max_len) n.max_len = b.max_len;
        n.anchored_start = n.anchored_start && b.anchored_start;
        n.anchored_end = n.anchored_end && b.anchored_end;
        inherit_flags(n, b);
    }
    if (min_unknown) n.min_len.reset();
    if (max_unknown) n.max_len.reset();
    n.children = std::move(branches);
    return n;
}

// A pattern that names a class many times (\w, or [\w&&\p{Greek}]) holds copies of one expression whose parts
// share their member tables: the members are computed once for all of them, and shared.
class ClassMembers {
public:
    // The members of an expression are computed only the first time its key is seen, and every
    // later request returns the same shared table.
    CodePointSet of(const ClassExpr& e) {
        std::vector<std::uintptr_t> key;
        describe(e, key);
        auto [known, fresh] = sets_.try_emplace(std::move(key));
        if (fresh) known->second = code_points(e);
        return known->second;
    }

private:
    // The expression's shape, with each table by its address: equal keys mean equal members.
    static void describe(const ClassExpr& e, std::vector<std::uintptr_t>& key) {
        // The kind and the negation flag are packed into one number, so that a negated expression
        // gets a different key from its plain form.
        key.push_back(static_cast<std::uintptr_t>(e.kind) * 2 + (e.negated ? 1 : 0));
        key.push_back(reinterpret_cast<std::uintptr_t>(e.members.get()));
        // Recording the operand count before the operands keeps the flattened key unambiguous
        // about where each nested operand ends.
        key.push_back(e.operands.size());
        for (const auto& operand : e.operands) describe(operand, key);
    }

    // The key is ordered as a vector of integers, and each member table keeps its own address as
    // long as the tree being reduced is alive.
    std::map<std::vector<std::uintptr_t>, CodePointSet> sets_;
};

ReducedNode reduce_with(const Node& node, ClassMembers& classes) {
    // Children are reduced only for concat and alternation, and only when those cases call this.
    auto reduced_children = [&] {
        std::vector<ReducedNode> out;
        out.reserve(node.children.size());
        for (const auto& child : node.children) out.push_back(reduce_with(child, classes));
        return out;
    };
    switch (node.kind) {
        case Node::Kind::empty: return empty();
        case Node::Kind::literal: return literal(node.text);
        case Node::Kind::char_class: return char_class(classes.of(node.char_class));
        case Node::Kind::assertion: return look(node.assertion, node.ascii_word);
        case Node::Kind::repetition:
            return repetition(reduce_with(node.children.front(), classes), node.min, node.max, node.greedy);
        case Node::Kind::group:
            // A non-capturing group adds nothing to the reduced tree, so it is replaced by its
            // reduced content.
            if (!node.capturing) return reduce_with(node.children.front(), classes);
            return capture(reduce_with(node.children.front(), classes), node.capture_index);
        case Node::Kind::concat: return concat(reduced_children());
        case Node::Kind::alternation: return alternation(reduced_children());
    }
    return empty();
}

}  // namespace

// A fresh cache for each call, so table addresses are compared only within a single tree.
ReducedNode reduce(const Node& node) {
    ClassMembers classes;
    return reduce_with(node, classes);
}

}  // namespace vexhold::regex::detail
