"""Merkle roots and challenge derivation against plain hashlib / hmac versions of the same formats.

Each pair is first checked to give the same result; then the median time of each is printed with the ratio.
Goals on this machine: 4x for the Merkle root of 64k leaves, 5x for challenge derivation.
"""

import hashlib
import hmac
import struct

from vexhold_kernel import rust_derive_challenge_indices, rust_merkle_root
from timing import median_seconds

CHALLENGE_KEY = b"quarnel-io/field-proofs/index-sampler/rev3-abc"
WORDS = struct.Struct(">8I")


def merkle_root_hashlib(leaves):
    sha256 = hashlib.sha256
    level = list(leaves)
    while len(level) > 1:
        if len(level) % 2:
            level.append(level[-1])
        level = [sha256(b"\x01" + level[i] + level[i + 1]).digest() for i in range(0, len(level), 2)]
    return level[0]


def challenge_indices_hmac(seed, sample_count, challenge_size):
    indices, seen = [], set()
    for counter in range(16 * challenge_size):
        tag = hmac.new(CHALLENGE_KEY, seed + counter.to_bytes(8, "big"), hashlib.sha256).digest()
        for word in WORDS.unpack(tag):
            if len(indices) == challenge_size:
                break
            index = word % sample_count
            if index not in seen:
                seen.add(index)
                indices.append(index)
        if len(indices) == challenge_size:
            break
    return indices


def race(label, ours, theirs, runs):
    assert ours() == theirs(), f"{label}: results differ"
    ours_s = median_seconds(ours, runs)
    theirs_s = median_seconds(theirs, runs)
    print(f"{label:<34} {ours_s * 1e3:9.3f} ms {theirs_s * 1e3:9.3f} ms {theirs_s / ours_s:7.1f}x")


def main():
    print(f"{'':<34} {'module':>12} {'python':>12} {'ratio':>8}")
    for n, runs in [(1_000, 200), (64 * 1024, 15)]:
        leaves = [hashlib.sha256(i.to_bytes(8, "little")).digest() for i in range(n)]
        race(f"merkle root, {n} leaves", lambda: rust_merkle_root(leaves), lambda: merkle_root_hashlib(leaves), runs)
    seed = hashlib.sha256(b"commitment root").digest()
    for sample_count, size, runs in [(1_000_000, 64, 200), (1_000_000, 1024, 50), (2_000, 1_000, 50)]:
        race(
            f"challenges, {size} of {sample_count}",
            lambda: rust_derive_challenge_indices(seed, sample_count, size),
            lambda: challenge_indices_hmac(seed, sample_count, size),
            runs,
        )


if __name__ == "__main__":
    main()
