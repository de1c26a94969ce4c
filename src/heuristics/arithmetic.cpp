#include "arithmetic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "number_text.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace vexhold::heuristics {
namespace {

struct ArithToken {
    enum class Kind { Number, Plus, Minus, Star, Slash, LParen, RParen } kind;
    double value = 0.0;
};
using Kind = ArithToken::Kind;

bool continues_number(char c) noexcept { return (c >= '0' && c <= '9') || c == '.' || c == ','; }

// Calls `visit(token)` for each token of `expr` in order while it returns true. False when a visit refuses its
// token or `expr` holds a character or number the grammar does not know.
template <class Visit>
bool for_each_token(std::string_view expr, Visit&& visit) {
    std::size_t i = 0;
    while (i < expr.size()) {
        const char c = expr[i];
        if ((c >= '0' && c <= '9') || c == '.') {
            std::size_t end = i + 1;
            while (end < expr.size() && continues_number(expr[end])) ++end;
            std::optional<double> value = parse_number_text(expr.substr(i, end - i));
            if (!value || !visit(ArithToken{Kind::Number, *value})) return false;
            i = end;
            continue;
        }
        const char32_t code_point = text::utf8::decode(expr, i);
        std::optional<Kind> kind;
        switch (code_point) {
            case U'+': kind = Kind::Plus; break;
            case U'-': kind = Kind::Minus; break;
            case U'*': case U'\u00D7': case U'\u00B7': kind = Kind::Star; break;
            case U'/': case U'\u00F7': kind = Kind::Slash; break;
            case U'(': kind = Kind::LParen; break;
            case U')': kind = Kind::RParen; break;
            default:
                if (!text::is_white_space(code_point)) return false;
        }
        if (kind && !visit(ArithToken{*kind})) return false;
    }
    return true;
}

// Evaluates the token stream as the grammar reads it (expr = term {(+|-) term}, term = factor {(*|/) factor},
// factor = number | "(" expr ")" | "-" factor), left to right, with explicit stacks instead of recursion so
// that nesting costs heap memory, never call stack.
class ArithEvaluator {
public:
    // Feeds one token; false when the expression cannot continue with it.
    bool feed(const ArithToken& token) {
        if (expect_operand_) {
            switch (token.kind) {
                case Kind::Number:
                    values_.push_back(token.value);
                    expect_operand_ = false;
                    return true;
                case Kind::Minus: return open(Op::Negate);
                case Kind::LParen: return open(Op::Group);
                default: return false;
            }
        }
        switch (token.kind) {
            case Kind::Plus: return binary(Op::Add);
            case Kind::Minus: return binary(Op::Subtract);
            case Kind::Star: return binary(Op::Multiply);
            case Kind::Slash: return binary(Op::Divide);
            case Kind::RParen:
                reduce(Op::Group);
                if (ops_.empty()) return false;
                ops_.pop_back();
                --nesting_;
                return true;
            default: return false;
        }
    }

    // The value once every token has been fed; nothing when an operand or a ")" is missing.
    std::optional<double> finish() {
        if (expect_operand_) return std::nullopt;
        reduce(Op::Group);
        if (!ops_.empty()) return std::nullopt;
        return values_.back();
    }

private:
    // Ordered by how tightly each binds; a group is a barrier that only ")" removes.
    enum class Op { Group, Add, Subtract, Multiply, Divide, Negate };

    static int precedence(Op op) noexcept {
        switch (op) {
            case Op::Group: return 0;
            case Op::Add: case Op::Subtract: return 1;
            case Op::Multiply: case Op::Divide: return 2;
            case Op::Negate: return 3;
        }
        return 0;
    }

    // A "(" or unary "-" opens one nesting level until its operand is complete.
    bool open(Op op) {
        if (++nesting_ > MAX_ARITHMETIC_NESTING) return false;
        ops_.push_back(op);
        return true;
    }

    bool binary(Op op) {
        reduce(op);
        ops_.push_back(op);
        expect_operand_ = true;
        return true;
    }

    // Applies the pending operators that bind at least as tightly as `op`, innermost first, which evaluates
    // a chain of equal precedence from the left.
    void reduce(Op op) {
        const int weakest = std::max(precedence(op), 1);
        while (!ops_.empty() && precedence(ops_.back()) >= weakest) {
            apply(ops_.back());
            ops_.pop_back();
        }
    }

    void apply(Op op) {
        if (op == Op::Negate) {
            values_.back() = -values_.back();
            --nesting_;
            return;
        }
        const double rhs = values_.back();
        values_.pop_back();
        double& lhs = values_.back();
        switch (op) {
            case Op::Add: lhs = lhs + rhs; break;
            case Op::Subtract: lhs = lhs - rhs; break;
            case Op::Multiply: lhs = lhs * rhs; break;
            case Op::Divide: lhs = lhs / rhs; break;
            default: break;
        }
    }

    std::vector<double> values_;
    std::vector<Op> ops_;
    std::size_t nesting_ = 0;
    bool expect_operand_ = true;
};

}  // namespace

double eval_arithmetic(std::string_view expr) {
    constexpr double failure = std::numeric_limits<double>::quiet_NaN();
    ArithEvaluator evaluator;
    if (!for_each_token(expr, [&](const ArithToken& token) { return evaluator.feed(token); })) return failure;
    std::optional<double> value = evaluator.finish();
    if (!value || !std::isfinite(*value)) return failure;
    return *value;
}

}  // namespace vexhold::heuristics
