// Only in the sanitizer build. AddressSanitizer ends the process when a throwing operator new cannot be served,
// whatever allocator_may_return_null says, so a request for an impossible size could not be told apart from a
// memory error. Routing the throwing forms through the nothrow ones, which honour that option, makes such a
// request throw std::bad_alloc, as it does in the normal build.
#include <cstddef>
#include <new>

void* operator new(std::size_t size) {
    if (void* memory = ::operator new(size, std::nothrow)) return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    if (void* memory = ::operator new[](size, std::nothrow)) return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = ::operator new(size, alignment, std::nothrow)) return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* memory = ::operator new[](size, alignment, std::nothrow)) return memory;
    throw std::bad_alloc();
}
