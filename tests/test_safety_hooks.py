"""Safety hooks: Merkle tree, containment tests, two-link inverse kinematics, challenge indices, MAC checks.

Expected roots, paths and challenge indices were computed once with hashlib and hmac, outside this module, and
are pinned here as constants: the format is an external interface and must not drift.
"""

import collections.abc
import hashlib
import hmac
import math

import pytest

import vexhold_kernel as vk

NAN = float("nan")
INF = float("inf")


def sha256(data):
    return hashlib.sha256(data).digest()


def node(left, right):
    return sha256(b"\x01" + left + right)


def generated_leaves(n):
    return [sha256(b"leaf-%d" % i) for i in range(n)]


# ---- Merkle tree -------------------------------------------------------------------------------------------

ROOTS = {
    2: "c76c1321b98ab0ea04447b38d8daeb85fa04df66731a8f25a60c84a1548d9831",
    3: "5317bbe39fd5b7fd659f724b506994a5860ee6d309f6a7071c0da40e13467b98",
    4: "1313c93ce2269a6e22eeb1bf7e902daa94b13c138c33a1eee66a248cf566e0be",
    5: "62af2b9bd0803636dffaf4848f8764eb3d47d2327112bf608168b82ef4134007",
    7: "5c63521cf9585362deb4d0405c9faaee4edb51fd04e653f1c90c63a8622cabc4",
    8: "d4f61b1e2303c35f0c89277fcfdd91e9d6631e11d5b6275e44f625f12d1648a6",
    13: "cdb837ec7953fa173e1698b083c76e1a933301ab316bb76711fd77584faa49d3",
    64: "12f519f93c82a3d599d7c87a474d31708683caed74b89ea0ca1f036f7cf070c7",
    100: "8a2dcf0cad7883831608881f165d8dba42e83db74ac016ed531216d49a18a948",
}

PATHS = {
    (13, 12): [
        "e4a19be50aaa99fd07771a338dc53fc2570b6e4d0e40deab6c030b74b40d0e38",
        "058ae80c246aa94fe86ba7e1281bc5a7c638cbce55ad2c860c7b9f3a69733b94",
        "0596ede74124bec1e62b385024123bd53e1aa2e3006e9c7f0c6598af7f7c25ba",
        "d4f61b1e2303c35f0c89277fcfdd91e9d6631e11d5b6275e44f625f12d1648a6",
    ],
    (13, 5): [
        "697f943b9ec5f90eddda8ae7473f5eb688187e3467f312fefa8677dde255042c",
        "5ac6230f7d40517078823395901d5de5d88b65a0d66af61f9a53785f98643976",
        "1313c93ce2269a6e22eeb1bf7e902daa94b13c138c33a1eee66a248cf566e0be",
        "c434e54bfc0deae16a1c94fc725e0c5f5c45b49d0b2ec0b23c360b6aeaff89f3",
    ],
}


@pytest.mark.parametrize("n", sorted(ROOTS))
def test_root_of_generated_leaves_is_pinned(n):
    root = vk.rust_merkle_root(generated_leaves(n))
    assert isinstance(root, bytes)
    assert root.hex() == ROOTS[n]


@pytest.mark.parametrize("n, index", sorted(PATHS))
def test_auth_path_of_generated_leaves_is_pinned(n, index):
    path = vk.rust_merkle_auth_path(generated_leaves(n), index)
    assert all(isinstance(p, bytes) for p in path)
    assert [p.hex() for p in path] == PATHS[(n, index)]


def test_three_leaves_written_out():
    a, b, c = b"a", b"b", b"c"
    root = node(node(a, b), node(c, c))
    assert vk.rust_merkle_root([a, b, c]) == root
    assert vk.rust_merkle_auth_path([a, b, c], 2) == [c, node(a, b)]
    assert vk.rust_merkle_walk_path(c, 2, [c, node(a, b)]) == root


def test_five_leaves_pair_the_odd_tail_with_itself_on_two_levels():
    leaves = [bytes([i]) * 4 for i in range(5)]
    l0, l1, l2, l3, l4 = leaves
    tail = node(node(l4, l4), node(l4, l4))
    assert vk.rust_merkle_root(leaves) == node(node(node(l0, l1), node(l2, l3)), tail)
    assert vk.rust_merkle_auth_path(leaves, 4) == [l4, node(l4, l4), node(node(l0, l1), node(l2, l3))]


def test_leaves_of_any_length_are_used_unchanged():
    assert vk.rust_merkle_root([b"abc"]) == b"abc"
    assert vk.rust_merkle_root([b""]) == b""
    # No filler and no leaf prefix: an empty leaf adds no bytes to its parent's input.
    assert vk.rust_merkle_root([b"", b"xy"]) == sha256(b"\x01xy")
    mixed = [b"", b"a", bytes(range(40)), b"xyz", b""]
    assert vk.rust_merkle_root(mixed).hex() == "60a3b9c456a6e92490232ce8160851461bc53e8c42196b3b56eff29bb7cd3433"


@pytest.mark.parametrize("n", [1, 2, 3, 5, 6, 7, 9, 16, 17])
def test_every_auth_path_walks_back_to_the_root(n):
    leaves = generated_leaves(n)
    root = vk.rust_merkle_root(leaves)
    for index, leaf in enumerate(leaves):
        path = vk.rust_merkle_auth_path(leaves, index)
        assert len(path) == math.ceil(math.log2(n))
        assert vk.rust_merkle_walk_path(leaf, index, path) == root


def test_walk_ignores_index_bits_beyond_the_path():
    leaves = generated_leaves(4)
    path = vk.rust_merkle_auth_path(leaves, 3)
    root = vk.rust_merkle_root(leaves)
    assert vk.rust_merkle_walk_path(leaves[3], 3 + (1 << 40), path) == root
    assert vk.rust_merkle_walk_path(b"leaf", 12345, []) == b"leaf"
    # The index decides the side at every level: a wrong one gives another root.
    assert vk.rust_merkle_walk_path(leaves[3], 2, path) != root


@pytest.mark.parametrize(
    "leaves, index, message",
    [
        ([], 0, "leaves must be non-empty"),
        ([], 5, "leaves must be non-empty"),  # the empty list is reported before the index
        ([b"a", b"b", b"c"], 3, "index 3 out of range (n=3)"),
        ([b"a"], 2**64 - 1, "index 18446744073709551615 out of range (n=1)"),
    ],
)
def test_auth_path_errors(leaves, index, message):
    with pytest.raises(ValueError) as caught:
        vk.rust_merkle_auth_path(leaves, index)
    assert str(caught.value) == message


def test_empty_root_is_refused():
    with pytest.raises(ValueError, match="^leaves must be non-empty$"):
        vk.rust_merkle_root([])


@pytest.mark.parametrize("shape", [bytes, bytearray, list, tuple])
def test_byte_strings_accept_bytes_bytearray_and_int_sequences(shape):
    leaves = generated_leaves(5)
    given = [shape(leaf) for leaf in leaves]
    assert vk.rust_merkle_root(given) == vk.rust_merkle_root(leaves)
    path = vk.rust_merkle_auth_path(leaves, 1)
    assert vk.rust_merkle_walk_path(shape(leaves[1]), 1, [shape(p) for p in path]) == vk.rust_merkle_root(leaves)
    assert vk.rust_derive_challenge_indices(shape(b"root"), 1000, 8) == CHALLENGES[1][3]


def test_leaves_from_mixed_and_lazily_built_sequences():
    leaves = generated_leaves(6)
    mixed = [leaves[0], bytearray(leaves[1]), list(leaves[2]), leaves[3], tuple(leaves[4]), leaves[5]]
    assert vk.rust_merkle_root(mixed) == vk.rust_merkle_root(leaves)

    class FreshBytes(collections.abc.Sequence):
        """Builds a new bytes object on every access, so only the caller's reference keeps it alive."""

        def __len__(self):
            return len(leaves)

        def __getitem__(self, i):
            if i >= len(leaves):
                raise IndexError(i)
            return b"".join([leaves[i][:16], leaves[i][16:]])

    assert vk.rust_merkle_root(FreshBytes()) == vk.rust_merkle_root(leaves)
    assert vk.rust_merkle_auth_path(FreshBytes(), 5) == vk.rust_merkle_auth_path(leaves, 5)


@pytest.mark.parametrize(
    "call, error, text, parameter",
    [
        (lambda: vk.rust_merkle_root(["ab"]), TypeError, "Can't extract `str` to `Vec`", "leaves"),
        (lambda: vk.rust_merkle_root("ab"), TypeError, "Can't extract `str` to `Vec`", "leaves"),
        (lambda: vk.rust_merkle_root([[1, 256]]), OverflowError, "out of range integral type conversion attempted",
         "leaves"),
        (lambda: vk.rust_merkle_root([[1, -1]]), OverflowError, None, "leaves"),
        (lambda: vk.rust_merkle_root([5]), TypeError, "'int' object is not an instance of 'Sequence'", "leaves"),
        (lambda: vk.rust_merkle_walk_path(b"a", -1, []), OverflowError, None, "index"),
        (lambda: vk.rust_merkle_walk_path(b"a", 0, [b"b", "c"]), TypeError, None, "siblings"),
        (lambda: vk.rust_merkle_auth_path([b"a"], 0.0), TypeError, None, "index"),
        (lambda: vk.rust_derive_challenge_indices("root", 5, 1), TypeError, None, "seed_material"),
        (lambda: vk.rust_verify_reality_anchor_mac(b"k", b"p", b"00" * 32), TypeError, None, "mac_hex"),
    ],
)
def test_argument_conversion_errors_name_the_parameter(call, error, text, parameter):
    with pytest.raises(error) as caught:
        call()
    if text is not None:
        assert str(caught.value) == text
    assert f"while processing '{parameter}'" in getattr(caught.value, "__notes__", [])


# ---- containment --------------------------------------------------------------------------------------------

UNIT_MIN, UNIT_MAX = (0.0, 0.0, 0.0), (1.0, 1.0, 1.0)


@pytest.mark.parametrize(
    "min_corner, max_corner, point, expected",
    [
        (UNIT_MIN, UNIT_MAX, (0.5, 0.5, 0.5), True),
        (UNIT_MIN, UNIT_MAX, (1.0, 0.0, 0.5), True),  # faces and corners are inside
        (UNIT_MIN, UNIT_MAX, (1.0 + 1e-12, 0.5, 0.5), False),
        (UNIT_MIN, UNIT_MAX, (0.5, 0.5, -1e-300), False),
        ((1.0, 0.0, 0.0), (0.0, 1.0, 1.0), (0.5, 0.5, 0.5), False),  # inverted box holds nothing
        ((1.0, 0.0, 0.0), (0.0, 1.0, 1.0), (1.0, 0.5, 0.5), False),
        (UNIT_MIN, UNIT_MAX, (NAN, 0.5, 0.5), False),
        ((NAN, 0.0, 0.0), UNIT_MAX, (0.5, 0.5, 0.5), False),
        ((-INF, -INF, -INF), (INF, INF, INF), (1e308, -1e308, 0.0), True),
    ],
)
def test_aabb_contains(min_corner, max_corner, point, expected):
    assert vk.rust_aabb_contains(min_corner, max_corner, point) is expected


@pytest.mark.parametrize(
    "centre, radius, point, expected",
    [
        ((0.0, 0.0, 0.0), 1.0, (1.0, 0.0, 0.0), True),  # on the surface
        ((1.0, 2.0, 3.0), 5.0, (4.0, 6.0, 3.0), True),  # 3-4-5, exactly on the surface
        ((1.0, 2.0, 3.0), 4.999999999, (4.0, 6.0, 3.0), False),
        ((0.0, 0.0, 0.0), 0.0, (0.0, 0.0, 0.0), True),  # radius 0 holds only its centre
        ((0.0, 0.0, 0.0), 0.0, (0.0, 1e-100, 0.0), False),
        ((0.0, 0.0, 0.0), -1.0, (0.0, 0.0, 0.0), False),  # a negative radius holds nothing
        ((0.0, 0.0, 0.0), NAN, (0.0, 0.0, 0.0), False),
        ((0.0, 0.0, 0.0), INF, (1e300, 0.0, 0.0), True),
        ((0.0, NAN, 0.0), 10.0, (0.0, 0.0, 0.0), False),
    ],
)
def test_sphere_contains(centre, radius, point, expected):
    assert vk.rust_sphere_contains(centre, radius, point) is expected


@pytest.mark.parametrize(
    "c1, r1, c2, r2, expected",
    [
        ((0.0, 0.0, 0.0), 1.0, (3.0, 0.0, 0.0), 2.0, True),  # touching
        ((0.0, 0.0, 0.0), 1.0, (3.0, 0.0, 0.0), 1.999999, False),
        ((0.0, 0.0, 0.0), 5.0, (1.0, 1.0, 1.0), 0.0, True),  # one inside the other
        ((0.0, 0.0, 0.0), -1.0, (0.0, 0.0, 0.0), 0.5, False),
        ((0.0, 0.0, 0.0), 1.0, (NAN, 0.0, 0.0), 1.0, False),
    ],
)
def test_sphere_intersects_sphere(c1, r1, c2, r2, expected):
    assert vk.rust_sphere_intersects_sphere(c1, r1, c2, r2) is expected


@pytest.mark.parametrize(
    "centre, radius, expected",
    [
        ((0.5, 0.5, 0.5), 0.0, True),  # centre inside the box
        ((2.0, 0.5, 0.5), 1.0, True),  # touches the face x = 1
        ((2.0, 0.5, 0.5), 0.999, False),
        ((2.0, 2.0, 2.0), math.sqrt(3.0), True),  # reaches the corner (1, 1, 1)
        ((2.0, 2.0, 2.0), 1.7, False),
        ((-1.0, 0.5, 0.5), 1.0, True),
        ((NAN, 0.5, 0.5), 100.0, False),
        ((0.5, 0.5, 0.5), -1.0, False),
    ],
)
def test_sphere_intersects_aabb(centre, radius, expected):
    assert vk.rust_sphere_intersects_aabb(centre, radius, UNIT_MIN, UNIT_MAX) is expected


@pytest.mark.parametrize(
    "min_corner, max_corner",
    [
        ((1.0, 0.0, 0.0), (0.0, 1.0, 1.0)),
        ((0.0, 0.0, 2.0), (1.0, 1.0, 1.0)),
        ((0.0, NAN, 0.0), (1.0, 1.0, 1.0)),
        ((0.0, 0.0, 0.0), (1.0, 1.0, NAN)),
    ],
)
def test_sphere_intersects_aabb_refuses_a_malformed_box_as_a_fault(min_corner, max_corner, panic_exception):
    with pytest.raises(panic_exception):
        vk.rust_sphere_intersects_aabb((0.5, 0.5, 0.5), 1.0, min_corner, max_corner)


def test_points_are_tuples_of_exactly_three_floats():
    with pytest.raises(ValueError, match=r"^expected tuple of length 3, but got tuple of length 2"):
        vk.rust_aabb_contains((0.0, 0.0), UNIT_MAX, (0.5, 0.5, 0.5))
    with pytest.raises(TypeError, match="is not an instance of 'tuple'"):
        vk.rust_sphere_contains([0.0, 0.0, 0.0], 1.0, (0.0, 0.0, 0.0))
    assert vk.rust_aabb_contains((0, 0, 0), (1, 1, 1), (1, 1, 1)) is True  # ints convert as floats


# ---- two-link inverse kinematics ----------------------------------------------------------------------------


def forward(l1, l2, base, angles):
    t1, t2 = angles
    return (base[0] + l1 * math.cos(t1) + l2 * math.cos(t1 + t2), base[1] + l1 * math.sin(t1) + l2 * math.sin(t1 + t2))


@pytest.mark.parametrize(
    "l1, l2, base, target, elbow_up, expected",
    [
        (1.0, 1.0, (0.0, 0.0), (2.0, 0.0), True, (0.0, 0.0)),  # fully stretched
        (1.0, 1.0, (0.0, 0.0), (2.0 + 1e-10, 0.0), True, (0.0, 0.0)),  # within the slack, clamped to the rim
        (1.0, 1.0, (0.0, 0.0), (2.0 + 1e-8, 0.0), True, None),
        (1.0, 1.0, (0.0, 0.0), (0.0, 0.0), True, (0.0, math.pi)),  # fully folded
        (1.0, 1.0, (0.0, 0.0), (0.0, 0.0), False, (0.0, -math.pi)),
        (1.0, 1.0, (3.0, 4.0), (3.0, 6.0), True, (math.pi / 2, 0.0)),  # the base shifts the target
        (2.0, 0.5, (0.0, 0.0), (1.0, 0.0), True, None),  # inside the inner rim |l1 - l2| = 1.5
    ],
)
def test_two_link_ik_cases(l1, l2, base, target, elbow_up, expected):
    result = vk.rust_two_link_ik(l1, l2, base, target, elbow_up)
    if expected is None:
        assert result is None
    else:
        assert isinstance(result, tuple) and result == pytest.approx(expected, abs=1e-12)


@pytest.mark.parametrize("elbow_up", [True, False])
@pytest.mark.parametrize("target", [(1.2, 0.7), (-0.3, 1.1), (0.6, -1.4), (-1.0, -1.0)])
def test_two_link_ik_reaches_the_target_on_the_chosen_branch(elbow_up, target):
    l1, l2, base = 1.0, 0.8, (0.2, -0.1)
    theta1, theta2 = vk.rust_two_link_ik(l1, l2, base, target, elbow_up)
    assert forward(l1, l2, base, (theta1, theta2)) == pytest.approx(target, abs=1e-12)
    assert (theta2 > 0) is elbow_up
    assert -2 * math.pi <= theta1 <= 2 * math.pi and -math.pi <= theta2 <= math.pi


def test_two_link_ik_nan_target_passes_reachability_and_gives_nans():
    for base, target in [((NAN, 0.0), (1.0, 0.0)), ((0.0, 0.0), (1.0, NAN))]:
        theta1, theta2 = vk.rust_two_link_ik(1.0, 1.0, base, target, True)
        assert math.isnan(theta1) and math.isnan(theta2)


@pytest.mark.parametrize("l1, l2", [(0.0, 1.0), (1.0, -1.0), (NAN, 1.0), (1.0, INF), (-INF, 1.0), (-0.0, 1.0)])
def test_two_link_ik_refuses_bad_link_lengths(l1, l2):
    with pytest.raises(ValueError, match="^link lengths must be positive and finite$"):
        vk.rust_two_link_ik(l1, l2, (0.0, 0.0), (1.0, 0.0), True)


def test_two_link_ik_elbow_up_is_a_strict_bool():
    with pytest.raises(TypeError, match="'int' object is not an instance of 'bool'"):
        vk.rust_two_link_ik(1.0, 1.0, (0.0, 0.0), (1.0, 0.0), 1)
    by_keyword = vk.rust_two_link_ik(l1=1.0, l2=1.0, base_xy=(0.0, 0.0), target_xy=(1.0, 0.0), elbow_up=False)
    assert by_keyword == vk.rust_two_link_ik(1.0, 1.0, (0.0, 0.0), (1.0, 0.0), False)


# ---- challenge indices ----------------------------------------------------------------------------------------

CHALLENGES = [
    (b"", 10, 3, [4, 7, 6]),  # the message is the counter block alone
    (b"root", 1000, 8, [277, 413, 473, 28, 983, 832, 56, 872]),
    (sha256(b"commit"), 2**40, 6, [4191104671, 2578252834, 2995414142, 3329206284, 1417459472, 2002219492]),
    (b"abc", 2**32 + 5, 4, [1011819629, 1728548990, 368146906, 1436835194]),  # words are 32-bit
    (b"abc", 7, 7, [2, 0, 1, 4, 3, 6, 5]),
    (b"x", 3, 5, [1, 0, 2]),  # fewer samples than asked for: short list, no error
    (b"seed", 1, 4, [0]),
]


@pytest.mark.parametrize("seed, sample_count, challenge_size, expected", CHALLENGES)
def test_challenge_indices_are_pinned(seed, sample_count, challenge_size, expected):
    assert vk.rust_derive_challenge_indices(seed, sample_count, challenge_size) == expected


def test_a_larger_challenge_extends_the_smaller_one():
    full = vk.rust_derive_challenge_indices(b"root", 1000, 50)
    assert len(full) == len(set(full)) == 50 and all(0 <= i < 1000 for i in full)
    assert full[:8] == CHALLENGES[1][3]
    assert vk.rust_derive_challenge_indices(b"root", 1000, 50) == full


def test_challenge_size_zero_and_sample_count_zero():
    assert vk.rust_derive_challenge_indices(b"root", 5, 0) == []
    for size in (0, 3):
        with pytest.raises(ValueError, match="^sample_count must be positive$"):
            vk.rust_derive_challenge_indices(b"root", 0, size)


@pytest.mark.parametrize("challenge_size", [2**60, 2**64 - 1])
def test_huge_challenge_size_neither_wraps_nor_allocates_up_front(challenge_size):
    # 16 x 2**60 wraps to 0 in 64 bits, which would draw no tag at all; a reservation of challenge_size
    # entries would fail. Every index of a small sample is still found.
    assert sorted(vk.rust_derive_challenge_indices(b"x", 3, challenge_size)) == [0, 1, 2]
    assert vk.rust_derive_challenge_indices(b"abc", 7, challenge_size) == CHALLENGES[4][3]


# ---- reality-anchor MAC ---------------------------------------------------------------------------------------

KEY, PAYLOAD = b"anchor-key", b'{"zone":"cell-7","ts":1700000000}'
GOOD = hmac.new(KEY, PAYLOAD, hashlib.sha256).hexdigest()
FLIPPED = GOOD[:-1] + ("0" if GOOD[-1] != "0" else "1")


@pytest.mark.parametrize(
    "mac_hex, expected",
    [
        (GOOD, True),
        (GOOD.upper(), True),
        (GOOD[:32].upper() + GOOD[32:], True),
        (FLIPPED, False),
        (GOOD[:-1], False),  # 63 characters
        (GOOD + "0", False),  # 65 characters
        ("g" + GOOD[1:], False),
        (" " + GOOD[1:], False),
        (GOOD[:62] + "é", False),  # 64 bytes of UTF-8, but not hex
        ("", False),
    ],
)
def test_mac_text_forms(mac_hex, expected):
    assert vk.rust_verify_reality_anchor_mac(KEY, PAYLOAD, mac_hex) is expected


@pytest.mark.parametrize("key", [b"", b"k", bytes(64), bytes(range(65)), b"x" * 200])
def test_mac_keys_of_any_length(key):
    good = hmac.new(key, PAYLOAD, hashlib.sha256).hexdigest()
    assert vk.rust_verify_reality_anchor_mac(key, PAYLOAD, good) is True
    assert vk.rust_verify_reality_anchor_mac(key, PAYLOAD + b" ", good) is False
    assert vk.rust_verify_reality_anchor_mac(list(key), bytearray(PAYLOAD), good) is True
