#include "literal_search.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/utf8.hpp"

namespace vexhold::regex::detail {
namespace {

constexpr std::size_t CLASS_LIMIT = 10;
constexpr std::uint32_t REPEAT_LIMIT = 10;
constexpr std::size_t LITERAL_LIMIT = 100;
constexpr std::size_t TOTAL_LIMIT = 250;
constexpr std::size_t LITERAL_SEARCH_BRANCHES = 3000;

// Bytes the engine expects to be rare in text (measured against it; no byte beyond ASCII is among them). A short
// common prefix that starts with one is searched alone, as a single byte, which loses exactness.
bool is_rare_byte(unsigned char b) {
    static const std::array<bool, 256> rare = [] {
        std::array<bool, 256> table{};
        auto mark = [&](unsigned lo, unsigned hi) {
            for (unsigned c = lo; c <= hi; ++c) table[c] = true;
        };
        mark(0x00, 0x09);
        mark(0x0B, 0x0C);
        mark(0x0E, 0x1F);
        mark('!', '\'');
        mark('*', '+');
        mark('3', '8');
        mark(';', '^');
        for (char c : std::string_view("`jkqwz{}~\x7F")) table[static_cast<unsigned char>(c)] = true;
        return table;
    }();
    return rare[b];
}

struct Literal {
    std::string bytes;
    bool exact = true;  // the whole of a match, not only its beginning
};

// The literals a match may begin with, in order of preference; none when they are unknown (any text may follow).
class Seq {
public:
    static Seq infinite() { return Seq(std::nullopt); }
    static Seq empty() { return Seq(std::vector<Literal>{}); }
    static Seq of(std::string bytes) { return Seq(std::vector<Literal>{{std::move(bytes), true}}); }

    bool finite() const { return lits_.has_value(); }
    std::optional<std::size_t> size() const { return lits_ ? std::optional(lits_->size()) : std::nullopt; }
    std::vector<Literal>& literals() { return *lits_; }

    bool exact() const {
        return lits_ && std::all_of(lits_->begin(), lits_->end(), [](const Literal& l) { return l.exact; });
    }
    // True for an empty list as well: nothing can be added after it.
    bool inexact() const {
        return !lits_ || std::none_of(lits_->begin(), lits_->end(), [](const Literal& l) { return l.exact; });
    }
    std::optional<std::size_t> min_length() const {
        if (!lits_ || lits_->empty()) return std::nullopt;
        std::size_t shortest = lits_->front().bytes.size();
        for (const auto& l : *lits_) shortest = std::min(shortest, l.bytes.size());
        return shortest;
    }

    void make_infinite() { lits_.reset(); }
    void make_inexact() {
        if (lits_) for (auto& l : *lits_) l.exact = false;
    }
    void keep_first_bytes(std::size_t n) {
        if (!lits_) return;
        for (auto& l : *lits_) {
            if (l.bytes.size() <= n) continue;
            l.bytes.resize(n);
            l.exact = false;
        }
    }
    void push(Literal l) {
        if (!lits_) return;
        if (!lits_->empty() && lits_->back().bytes == l.bytes && lits_->back().exact == l.exact) return;
        lits_->push_back(std::move(l));
    }
    // Neighbours with the same bytes become one, exact only if both were.
    void dedup() {
        if (!lits_) return;
        std::vector<Literal> kept;
        for (auto& l : *lits_) {
            if (!kept.empty() && kept.back().bytes == l.bytes) {
                kept.back().exact = kept.back().exact && l.exact;
                continue;
            }
            kept.push_back(std::move(l));
        }
        *lits_ = std::move(kept);
    }
    void append(Seq& other) {
        if (!other.lits_) {
            make_infinite();
            return;
        }
        if (!lits_) return;
        for (auto& l : *other.lits_) lits_->push_back(std::move(l));
        other.lits_->clear();
        dedup();
    }
    // Each exact literal followed by each of `other`'s.
    void cross(Seq& other) {
        if (!other.lits_) {
            if (min_length() == std::size_t{0}) make_infinite();
            else make_inexact();
            return;
        }
        if (!lits_) return;
        std::vector<Literal> out;
        for (auto& mine : *lits_) {
            if (!mine.exact) {
                out.push_back(std::move(mine));
                continue;
            }
            for (const auto& next : *other.lits_) out.push_back({mine.bytes + next.bytes, next.exact});
        }
        *lits_ = std::move(out);
        other.lits_->clear();
        dedup();
    }
    // Drops every literal that an earlier one begins (it can never be the preferred match), keeping exactness.
    void drop_dominated() {
        if (!lits_) return;
        struct TrieNode {
            std::vector<std::pair<unsigned char, std::size_t>> next;
            bool ends = false;
        };
        std::vector<TrieNode> trie(1);
        std::vector<Literal> kept;
        for (auto& l : *lits_) {
            std::size_t at = 0;
            bool dominated = trie[0].ends;
            for (std::size_t i = 0; i < l.bytes.size() && !dominated; ++i) {
                auto b = static_cast<unsigned char>(l.bytes[i]);
                auto& edges = trie[at].next;
                auto found = std::lower_bound(edges.begin(), edges.end(), b, [](const auto& e, unsigned char v) { return e.first < v; });
                if (found != edges.end() && found->first == b) {
                    at = found->second;
                    dominated = trie[at].ends;
                } else {
                    std::size_t fresh = trie.size();
                    edges.insert(found, {b, fresh});
                    trie.emplace_back();
                    at = fresh;
                }
            }
            if (dominated) continue;
            trie[at].ends = true;
            kept.push_back(std::move(l));
        }
        *lits_ = std::move(kept);
    }
    std::string common_prefix() const {
        const std::string& first = lits_->front().bytes;
        std::size_t n = first.size();
        for (const auto& l : *lits_) {
            n = static_cast<std::size_t>(std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n),
                                                       l.bytes.begin(), l.bytes.end()).first - first.begin());
        }
        return first.substr(0, n);
    }

private:
    explicit Seq(std::optional<std::vector<Literal>> lits) : lits_(std::move(lits)) {}
    std::optional<std::vector<Literal>> lits_;
};

Seq extract(const ReducedNode& n);

Seq cross(Seq a, Seq b) {
    if (a.size() && b.size() && *a.size() * *b.size() > TOTAL_LIMIT) b.make_infinite();
    a.cross(b);
    a.keep_first_bytes(LITERAL_LIMIT);
    return a;
}

// Past the total, literals are cut to 4 bytes to make room, and what still does not fit makes the list unknown.
Seq alternatives(Seq a, Seq b) {
    auto too_many = [&] { return a.size() && b.size() && *a.size() + *b.size() > TOTAL_LIMIT; };
    if (too_many()) {
        a.keep_first_bytes(4);
        b.keep_first_bytes(4);
        a.dedup();
        b.dedup();
        if (too_many()) b.make_infinite();
    }
    a.append(b);
    return a;
}

Seq extract_repetition(const ReducedNode& n) {
    Seq sub = extract(n.children.front());
    if (n.min == 0) {
        if (n.max != 1u) sub.make_inexact();
        Seq none = Seq::of("");
        return n.greedy ? alternatives(std::move(sub), std::move(none)) : alternatives(std::move(none), std::move(sub));
    }
    Seq seq = Seq::of("");
    for (std::uint32_t i = 0; i < std::min(n.min, REPEAT_LIMIT) && !seq.inexact(); ++i) seq = cross(std::move(seq), sub);
    if (n.max != n.min || n.min > REPEAT_LIMIT) seq.make_inexact();
    return seq;
}

Seq extract(const ReducedNode& n) {
    switch (n.kind) {
        case ReducedNode::Kind::empty:
        case ReducedNode::Kind::look:
            return Seq::of("");
        case ReducedNode::Kind::literal: {
            Seq seq = Seq::of(n.bytes.substr(0, LITERAL_LIMIT + 1));
            seq.keep_first_bytes(LITERAL_LIMIT);
            return seq;
        }
        case ReducedNode::Kind::char_class: {
            std::size_t count = 0;
            for (auto [lo, hi] : *n.members) count += hi - lo + 1;
            if (count > CLASS_LIMIT) return Seq::infinite();
            Seq seq = Seq::empty();
            for (auto [lo, hi] : *n.members) {
                for (char32_t c = lo; c <= hi; ++c) seq.push({text::utf8::encoded(c), true});
            }
            return seq;
        }
        case ReducedNode::Kind::repetition:
            return extract_repetition(n);
        case ReducedNode::Kind::capture:
            return extract(n.children.front());
        case ReducedNode::Kind::concat: {
            Seq seq = Seq::of("");
            for (const auto& part : n.children) {
                if (seq.inexact()) break;
                seq = cross(std::move(seq), extract(part));
            }
            return seq;
        }
        case ReducedNode::Kind::alternation: {
            Seq seq = Seq::empty();
            for (const auto& branch : n.children) {
                if (!seq.finite()) break;
                seq = alternatives(std::move(seq), extract(branch));
            }
            return seq;
        }
    }
    return Seq::infinite();
}

// The engine then shapes the list for a fast search, which may cost it its exactness: a short common prefix starting
// with a rare byte is searched alone; a long one, or any common prefix of a list that is not small, replaces the
// list; a long list is cut to shorter literals, unless what that leaves is too short or still too long.
bool exact_after_shaping(Seq seq) {
    std::optional<std::size_t> original = seq.size();
    if (!original) return false;
    if (seq.min_length() == std::size_t{0}) return false;
    seq.drop_dominated();
    if (!seq.literals().empty()) {
        std::string prefix = seq.common_prefix();
        if (*original > 1 && !prefix.empty() && prefix.size() <= 3 && is_rare_byte(static_cast<unsigned char>(prefix[0]))) {
            seq.keep_first_bytes(1);
            seq.dedup();
            return seq.exact() && !seq.literals().empty();
        }
        bool fast = seq.exact() && seq.literals().size() <= 16;
        if (prefix.size() > 4 || (prefix.size() > 1 && !fast)) {
            seq.keep_first_bytes(prefix.size());
            seq.dedup();
        }
    }
    if (!seq.exact()) return false;
    Seq exact = seq;
    static constexpr std::pair<std::size_t, std::size_t> CUTS[] = {{5, 10}, {4, 10}, {3, 64}, {2, 64}, {1, 10}};
    for (auto [keep, above] : CUTS) {
        if (seq.literals().size() <= above) break;
        seq.keep_first_bytes(keep);
        seq.drop_dominated();
    }
    std::optional<std::size_t> shortest = seq.min_length();
    if (!shortest || *shortest <= 2 || seq.literals().size() > 64) seq = std::move(exact);
    return seq.exact() && !seq.literals().empty();
}

}  // namespace

bool searched_by_literals(const ReducedNode& pattern) {
    if (pattern.has_capture || pattern.has_look) return false;
    if (pattern.kind == ReducedNode::Kind::alternation && pattern.children.size() >= LITERAL_SEARCH_BRANCHES &&
        std::all_of(pattern.children.begin(), pattern.children.end(),
                    [](const ReducedNode& c) { return c.kind == ReducedNode::Kind::literal; })) {
        return true;
    }
    Seq prefixes = Seq::empty();
    Seq found = extract(pattern);
    prefixes.append(found);
    return exact_after_shaping(std::move(prefixes));
}

}  // namespace vexhold::regex::detail
