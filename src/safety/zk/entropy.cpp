/*
 * Fills buffers from getrandom, retrying after signal interruptions and continuing after short
 * reads, and reduces 64 such bytes into a scalar.
 */
#include "safety/zk/entropy.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include <decaf/common.h>

#include "types/error.hpp"

namespace vexhold::zk {

void fill_from_os(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        // Flags 0 read the urandom source, blocking only until it has been initialised.
        const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw InternalFault(std::string("operating system entropy source failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
}

Scalar random_scalar() {
    std::array<std::uint8_t, 64> wide{};
    fill_from_os(wide);
    const Scalar s = Scalar::from_bytes_wide(wide);
    // Wipes the raw bytes from the stack once the scalar holds their reduction.
    decaf_bzero(wide.data(), wide.size());
    return s;
}

}  // namespace vexhold::zk
