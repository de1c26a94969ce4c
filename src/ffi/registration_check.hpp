#pragma once
// The check that the registration table and the definitions name the same things, kept free of interpreter
// types so that it can be tested on its own.
#include <span>
#include <string>
#include <string_view>

namespace vexhold::ffi {

// What keeps `order` (the registration table) from naming each of `defined` exactly once: the names registered
// but never defined, those defined but never registered, and those registered twice, each list in the order its
// names were given. Empty when the two agree.
std::string registration_mismatch(std::span<const std::string_view> order, std::span<const std::string_view> defined);

}  // namespace vexhold::ffi
