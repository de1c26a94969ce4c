/*
 * Registers the geometric containment tests, the planar two-link inverse kinematics solver, the
 * Merkle tree routines, challenge index derivation and the reality-anchor MAC check as
 * host-callable module functions. Each registration pairs one safety:: function with a host name,
 * its parameter names and a docstring kept in the anonymous namespace below. The names let host
 * callers pass arguments by keyword, so renaming one changes the host-visible interface even when
 * the C++ side is untouched.
 */
#include "bindings.hpp"
#include "safety/challenge.hpp"
#include "safety/containment.hpp"
#include "safety/merkle.hpp"

namespace vexhold::bindings {
namespace {

// The docstrings are constexpr pointers at namespace scope so each registration can pass one by
// name. Each text becomes the host-visible documentation of the function it is paired with, so it
// must track that function's behaviour.
constexpr const char* AABB_CONTAINS_DOC =
    "True when `point` lies within the box [min_corner, max_corner] (inclusive).\n\n"
    "All three tuples are (x, y, z) in the same frame. A box whose min exceeds its max on some axis\n"
    "contains nothing, and any NaN coordinate gives False.";

constexpr const char* SPHERE_CONTAINS_DOC = "True when `point` lies within the sphere (inclusive).";

constexpr const char* SPHERE_INTERSECTS_SPHERE_DOC = "True when two spheres intersect; touching spheres do.";

constexpr const char* SPHERE_INTERSECTS_AABB_DOC =
    "True when the sphere intersects the box, by the closest-point-on-box test.\n\n"
    "The box must have min_corner <= max_corner on every axis with no NaN coordinate.";

constexpr const char* TWO_LINK_IK_DOC =
    "Analytical inverse kinematics of a planar two-link chain.\n\n"
    "`l1` and `l2` are the positive link lengths, `base_xy` the chain's origin and `target_xy` the\n"
    "requested end-effector position; `elbow_up` chooses the upper branch (positive theta_2). Returns\n"
    "(theta_1, theta_2) in radians, or None for a target outside the annulus |l1 - l2| <= reach <= l1 + l2.";

// The root, path and walk docstrings describe one tree layout. A change to the node hashing or to
// odd-level pairing in one of the three functions must be matched in the other two, or a walked
// path no longer reproduces the root.
constexpr const char* MERKLE_ROOT_DOC =
    "Merkle root of a non-empty sequence of pre-hashed leaves.\n\n"
    "An internal node is SHA-256(0x01 || left || right); leaves are used unchanged, and the last node\n"
    "of an odd level is paired with itself. Bit-identical to the host package's own implementation.";

constexpr const char* MERKLE_AUTH_PATH_DOC =
    "Authentication path of leaves[index]: the ordered sibling hashes from the leaf up to the root,\n"
    "exclusive of the root. At an odd-tailed level the node itself stands in for the missing sibling.";

constexpr const char* MERKLE_WALK_PATH_DOC =
    "Walk `leaf` up through the authentication path `siblings` and return the computed root.\n\n"
    "Bit-exact with the host package's own walk routine.";

constexpr const char* DERIVE_CHALLENGE_INDICES_DOC =
    "Expand a commitment root into `challenge_size` distinct indices in [0, sample_count).\n\n"
    "HMAC-SHA256 counter expansion under the fixed challenge key; matches the host package's own\n"
    "challenge routine so that both sides derive the same set. Returns fewer indices when the budget\n"
    "of 16 x challenge_size tags runs out (always so when sample_count < challenge_size).";

constexpr const char* VERIFY_REALITY_ANCHOR_MAC_DOC =
    "Verify a containment reality-anchor MAC: `mac_hex` (64 hex digits) against\n"
    "HMAC-SHA256(key, canonical_payload), with a fixed-length constant-time byte comparison (the host\n"
    "package's fallback uses its standard library's constant-time digest comparison).";

}  // namespace

// Each argument list must follow the C++ parameter order. The i-th host slot is converted and
// passed as the i-th parameter, so swapping two names here silently swaps which value each
// parameter receives.
void define_safety(ffi::Definitions& d) {
    using ffi::arg;
    // Arguments convert left to right. When one fails to convert, the raised error carries a note
    // naming the parameter, for example min_corner, which is the host name given here.
    d.function<safety::aabb_contains>("rust_aabb_contains", {arg("min_corner"), arg("max_corner"), arg("point")},
                                      AABB_CONTAINS_DOC);
    d.function<safety::sphere_contains>("rust_sphere_contains", {arg("centre"), arg("radius"), arg("point")},
                                        SPHERE_CONTAINS_DOC);
    d.function<safety::sphere_intersects_sphere>("rust_sphere_intersects_sphere",
                                                 {arg("c1"), arg("r1"), arg("c2"), arg("r2")},
                                                 SPHERE_INTERSECTS_SPHERE_DOC);
    d.function<safety::sphere_intersects_aabb>("rust_sphere_intersects_aabb",
                                               {arg("centre"), arg("radius"), arg("min_corner"), arg("max_corner")},
                                               SPHERE_INTERSECTS_AABB_DOC);
    d.function<safety::two_link_ik>("rust_two_link_ik",
                                    {arg("l1"), arg("l2"), arg("base_xy"), arg("target_xy"), arg("elbow_up")},
                                    TWO_LINK_IK_DOC);
    // leaves is the only argument, so an empty sequence reaches merkle_root unchanged, and what
    // happens on empty input is decided by that function.
    d.function<safety::merkle_root>("rust_merkle_root", {arg("leaves")}, MERKLE_ROOT_DOC);
    d.function<safety::merkle_auth_path>("rust_merkle_auth_path", {arg("leaves"), arg("index")},
                                         MERKLE_AUTH_PATH_DOC);
    d.function<safety::merkle_walk_path>("rust_merkle_walk_path", {arg("leaf"), arg("index"), arg("siblings")},
                                         MERKLE_WALK_PATH_DOC);
    // sample_count and challenge_size are passed through as given. A short result, described in
    // the docstring, is that function's outcome and not a conversion failure.
    d.function<safety::derive_challenge_indices>("rust_derive_challenge_indices",
                                                 {arg("seed_material"), arg("sample_count"), arg("challenge_size")},
                                                 DERIVE_CHALLENGE_INDICES_DOC);
    d.function<safety::verify_reality_anchor_mac>("rust_verify_reality_anchor_mac",
                                                  {arg("key"), arg("canonical_payload"), arg("mac_hex")},
                                                  VERIFY_REALITY_ANCHOR_MAC_DOC);
}

}  // namespace vexhold::bindings
