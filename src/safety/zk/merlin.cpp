/*
 * Implements the parts of STROBE-128 that Merlin needs, and the Merlin transcript on top of them.
 * Strobe128 keeps a Keccak state, a byte position pos_ and the position where the running
 * operation began. meta_ad, ad and prf each open an operation through begin_op unless `more`
 * continues the last one, then absorb or squeeze bytes. Transcript frames every message and
 * challenge the same way, so the prover and the verifier must make identical calls in identical
 * order.
 */
#include "safety/zk/merlin.hpp"

#include <array>
#include <cstring>

namespace vexhold::zk {
namespace {

constexpr std::uint8_t FLAG_I = 1;
constexpr std::uint8_t FLAG_A = 1 << 1;
constexpr std::uint8_t FLAG_C = 1 << 2;
constexpr std::uint8_t FLAG_M = 1 << 4;
constexpr std::uint8_t FLAG_K = 1 << 5;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Merlin frames every length as 32 bits; a longer message wraps, exactly as the reference does.
std::array<std::uint8_t, 4> le32(std::size_t length) {
    const auto n = static_cast<std::uint32_t>(length);
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 24)};
}

}  // namespace

Strobe128::Strobe128(std::span<const std::uint8_t> protocol_label) {
    // cSHAKE-style header: 1, R + 2, 1, 0, 1, 96 (12 * 8 bits of the version string that follows).
    constexpr std::array<std::uint8_t, 6> header = {1, RATE + 2, 1, 0, 1, 96};
    constexpr std::string_view version = "STROBEv1.0.2";
    std::memcpy(state_.data(), header.data(), header.size());
    std::memcpy(state_.data() + header.size(), version.data(), version.size());
    // The header block is permuted before the label is absorbed, so the label starts a new block
    // at position 0.
    keccak_f1600(state_);
    meta_ad(protocol_label, false);
}

void Strobe128::meta_ad(std::span<const std::uint8_t> data, bool more) {
    begin_op(FLAG_M | FLAG_A, more);
    absorb(data);
}

void Strobe128::ad(std::span<const std::uint8_t> data, bool more) {
    begin_op(FLAG_A, more);
    absorb(data);
}

void Strobe128::prf(std::span<std::uint8_t> out, bool more) {
    begin_op(FLAG_I | FLAG_A | FLAG_C, more);
    squeeze(out);
}

void Strobe128::begin_op(std::uint8_t flags, bool more) {
    if (more) return;  // continues the running operation, whose flags are already absorbed
    // The operation record carries the previous start position; pos_begin_ then points one past
    // the current byte. For example, at pos_ 10 the record is absorbed and pos_begin_ becomes 11.
    const std::array<std::uint8_t, 2> op = {pos_begin_, flags};
    pos_begin_ = static_cast<std::uint8_t>(pos_ + 1);
    absorb(op);
    // Cipher and key operations must start on a fresh block.
    if ((flags & (FLAG_C | FLAG_K)) != 0 && pos_ != 0) run_f();
}

void Strobe128::absorb(std::span<const std::uint8_t> data) {
    for (std::uint8_t byte : data) {
        state_[pos_] ^= byte;
        if (++pos_ == RATE) run_f();
    }
}

void Strobe128::squeeze(std::span<std::uint8_t> out) {
    for (std::uint8_t& byte : out) {
        byte = state_[pos_];
        // Each squeezed byte is zeroed, so the output no longer stays in the state for later
        // operations.
        state_[pos_] = 0;
        if (++pos_ == RATE) run_f();
    }
}

void Strobe128::run_f() {
    // The start of the running operation is folded in before the permutation, and pos_ and
    // pos_begin_ restart at 0 for the next block.
    state_[pos_] ^= pos_begin_;
    state_[pos_ + 1] ^= 0x04;
    state_[RATE + 1] ^= 0x80;
    keccak_f1600(state_);
    pos_ = 0;
    pos_begin_ = 0;
}

Transcript::Transcript(std::string_view label) : strobe_(bytes_of("Merlin v1.0")) {
    append_message("dom-sep", bytes_of(label));
}

void Transcript::append_message(std::string_view label, std::span<const std::uint8_t> message) {
    const auto length = le32(message.size());
    strobe_.meta_ad(bytes_of(label), false);
    // The length continues the label's meta-AD (more = true), so the label and the length share
    // one operation record.
    strobe_.meta_ad(length, true);
    strobe_.ad(message, false);
}

void Transcript::append_u64(std::string_view label, std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    // Little-endian: byte i holds bits 8i to 8i+7.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    append_message(label, bytes);
}

void Transcript::challenge_bytes(std::string_view label, std::span<std::uint8_t> out) {
    const auto length = le32(out.size());
    strobe_.meta_ad(bytes_of(label), false);
    // The requested output length is bound in before the PRF, so asking for a different number of
    // bytes gives unrelated output.
    strobe_.meta_ad(length, true);
    strobe_.prf(out, false);
}

}  // namespace vexhold::zk
