/*
 * Derives every fixed point of the proofs once. The blinding base comes from a SHA3-512 hash of
 * the basepoint's encoding, and the G and H vectors come from two SHAKE256 chains, each point with
 * its own windowed table for the variable-time MSM. A libdecaf comb for B_blinding is kept
 * separately for the constant-time commit. generators() builds a single instance lazily, so the
 * construction cost is paid on first use.
 */
#include "safety/zk/generators.hpp"

#include <new>
#include <string_view>

#include "safety/zk/keccak.hpp"

namespace vexhold::zk {
namespace {

// Wider windows for the fixed generators than for per-proof points: their tables are built once, and each step
// of width saves about one addition in seven per term.
constexpr unsigned GENERATOR_NAF_WIDTH = 6;

}  // namespace

std::array<std::uint8_t, 5> generator_label(char which, std::uint32_t party) {
    // The selector byte, followed by party as four little-endian bytes.
    return {static_cast<std::uint8_t>(which), static_cast<std::uint8_t>(party), static_cast<std::uint8_t>(party >> 8),
            static_cast<std::uint8_t>(party >> 16), static_cast<std::uint8_t>(party >> 24)};
}

std::vector<Point> generator_chain(std::span<const std::uint8_t> label, std::size_t count) {
    // The chain absorbs this domain string and then the label before squeezing anything, so each
    // 64-byte block depends on both.
    constexpr std::string_view domain = "GeneratorsChain";
    Shake256 shake;
    shake.absorb({reinterpret_cast<const std::uint8_t*>(domain.data()), domain.size()});
    shake.absorb(label);
    std::vector<Point> points;
    points.reserve(count);
    std::array<std::uint8_t, 64> block{};
    for (std::size_t k = 0; k < count; ++k) {
        shake.squeeze(block);
        points.push_back(Point::from_uniform_bytes(block));
    }
    return points;
}

// Frees with the same alignment the constructor requested; the comb is raw libdecaf storage, not a
// C++ object.
void Generators::CombDeleter::operator()(decaf_255_precomputed_s* comb) const {
    ::operator delete(static_cast<void*>(comb), std::align_val_t{decaf_255_alignof_precomputed_s});
}

Generators::Generators() : B(Point::basepoint()) {
    const CompressedPoint b_bytes = B.compress();
    B_blinding = Point::from_uniform_bytes(sha3_512(b_bytes));

    const std::vector<Point> g = generator_chain(generator_label('G', 0), MAX_BITS);
    const std::vector<Point> h = generator_chain(generator_label('H', 0), MAX_BITS);
    // Reserved so that each table is built in place as it is appended.
    G_tables.reserve(MAX_BITS);
    H_tables.reserve(MAX_BITS);
    for (std::size_t k = 0; k < MAX_BITS; ++k) {
        G[k] = g[k];
        H[k] = h[k];
        G_tables.emplace_back(G[k], GENERATOR_NAF_WIDTH);
        H_tables.emplace_back(H[k], GENERATOR_NAF_WIDTH);
    }
    B_table = std::make_unique<OddMultiples>(B, GENERATOR_NAF_WIDTH);
    B_blinding_table = std::make_unique<OddMultiples>(B_blinding, GENERATOR_NAF_WIDTH);

    // The comb's size and alignment come from libdecaf; the unique_ptr takes ownership of the
    // storage before precomputation fills it.
    void* storage = ::operator new(decaf_255_sizeof_precomputed_s, std::align_val_t{decaf_255_alignof_precomputed_s});
    B_blinding_comb_.reset(static_cast<decaf_255_precomputed_s*>(storage));
    decaf_255_precompute(B_blinding_comb_.get(), B_blinding.raw());
}

Generators::~Generators() = default;

Point Generators::commit(const Scalar& value, const Scalar& blinding) const {
    Point value_part;
    Point blinding_part;
    // The value part uses libdecaf's own basepoint comb rather than B_table, so both products are
    // constant time.
    decaf_255_precomputed_scalarmul(value_part.raw(), decaf_255_precomputed_base, value.raw());
    decaf_255_precomputed_scalarmul(blinding_part.raw(), B_blinding_comb_.get(), blinding.raw());
    return value_part + blinding_part;
}

const Generators& generators() {
    static const Generators instance;
    return instance;
}

}  // namespace vexhold::zk
