# Cross build for 64-bit ARM Linux: Debian's cross compiler and the arm64 builds of the system libraries,
# installed beside the build machine's (multiarch). Test programs run under user-mode emulation.
#   cmake -S . -B build/aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries and their CMake packages are searched in /usr/lib/aarch64-linux-gnu; pkg-config (which FindOpenSSL
# asks first) reads the arm64 package files instead of the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The arm64 C library that those libraries depend on sits in its multiarch place, where the emulator finds the
# target's loader by itself. (Its -L /usr/aarch64-linux-gnu would pair the cross compiler's copy of the loader,
# another build, with that C library, and threads then hang.)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
