#pragma once
// The fixed generators of the proofs.
//
// Pedersen: B is the ristretto basepoint and B_blinding = from_uniform_bytes(SHA3-512(encoding of B)).
// Bulletproofs: G_k and H_k are 64-byte blocks of SHAKE256 chains keyed "GeneratorsChain" || 'G' or 'H' ||
// LE32(party), mapped into the group. A prefix of a chain does not depend on how far it is read, so one table
// of MAX_BITS entries serves every bit width.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "safety/zk/msm.hpp"
#include "safety/zk/ristretto.hpp"
#include "safety/zk/scalar.hpp"

namespace vexhold::zk {

inline constexpr std::size_t MAX_BITS = 64;

class Generators {
public:
    Point B;
    Point B_blinding;
    std::array<Point, MAX_BITS> G;
    std::array<Point, MAX_BITS> H;

    // Tables for the variable-time MSM, so that verification builds tables only for the proof's own points.
    std::vector<OddMultiples> G_tables;
    std::vector<OddMultiples> H_tables;
    std::unique_ptr<OddMultiples> B_table;
    std::unique_ptr<OddMultiples> B_blinding_table;

    // v*B + r*B_blinding, constant time in both scalars (libdecaf's fixed-base combs).
    Point commit(const Scalar& value, const Scalar& blinding) const;

    Generators();
    ~Generators();
    Generators(const Generators&) = delete;
    Generators& operator=(const Generators&) = delete;

private:
    struct CombDeleter {
        void operator()(decaf_255_precomputed_s* comb) const;
    };
    std::unique_ptr<decaf_255_precomputed_s, CombDeleter> B_blinding_comb_;
};

// Built on first use, once per process, immutable afterwards.
const Generators& generators();

// The first `count` points of the SHAKE256 generator chain for `label` (e.g. 'G' || LE32(party)).
std::vector<Point> generator_chain(std::span<const std::uint8_t> label, std::size_t count);

// The 5-byte chain label of party `party`'s G (`which` = 'G') or H (`which` = 'H') generators.
std::array<std::uint8_t, 5> generator_label(char which, std::uint32_t party);

}  // namespace vexhold::zk
