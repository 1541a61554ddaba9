// SHA-256: the digest that binds what the library stored to what it registered for
// it, so that no other bytes can be passed off as those it stored.
#pragma once

#include <string>
#include <string_view>

namespace kestrum_opening {

// The SHA-256 digest of bytes, as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace kestrum_opening
