// HMAC-SHA-256: the keyed digest that proves rows this library stored for this user (Findings.h),
// so that no other bytes can be passed off as those it stored, by anyone who lacks the key.
#pragma once

#include <string>
#include <string_view>

namespace kestrum_common {

// The HMAC-SHA-256 digest of bytes under key, as 64 lowercase hex digits.
std::string HmacSha256Hex(std::string_view key, std::string_view bytes);

// Whether two texts are equal, in a time that does not depend on where they first differ (for a
// digest compared with one that is to prove it).
bool SameDigest(std::string_view a, std::string_view b);

}  // namespace kestrum_common
