"""Prove and verify times of the threshold range proofs at every width.

There is no pure-Python peer to race, so the check before timing is that every proof verifies (and that a proof
under another threshold does not). The reference figures are the published 64-bit timings of the reference
range-proof library, measured on a 3.5 GHz Skylake-X.
"""


from vexhold_kernel import rust_bulletproof_prove_threshold as prove
from vexhold_kernel import rust_bulletproof_verify_threshold as verify
from timing import median_seconds

REFERENCE_64 = {"AVX2 backend": (7.3, 1.04), "64-bit backend": (11.3, 1.49)}
RUNS = 30


def main():
    print(f"{'bits':>4}  {'prove ms':>9}  {'verify ms':>9}")
    for bits in (8, 16, 32, 64):
        values, threshold = [3, 2**(bits - 2)], 3
        proof, commitments = prove(values, threshold, bits, b"bench")
        assert verify(proof, commitments, threshold, bits, b"bench")
        assert not verify(proof, commitments, threshold + 1, bits, b"bench")
        prove_ms = median_seconds(lambda: prove(values, threshold, bits, b"bench"), RUNS) * 1e3
        verify_ms = median_seconds(lambda: verify(proof, commitments, threshold, bits, b"bench"), RUNS) * 1e3
        print(f"{bits:>4}  {prove_ms:>9.2f}  {verify_ms:>9.2f}")
    print("reference library, 64 bits:")
    for backend, (prove_ms, verify_ms) in REFERENCE_64.items():
        print(f"  {backend:<15} prove {prove_ms:5.2f} ms  verify {verify_ms:5.2f} ms")
    print("goals on this machine, 64 bits: prove < 15 ms, verify < 2 ms")


if __name__ == "__main__":
    main()
