// Random bytes no other user can foresee, and random names made of them: the system's randomness
// (getrandom), never a seeded generator.
#pragma once

#include <cstddef>
#include <string>

namespace kestrum_common {

// Fills bytes with size random bytes. False when the system gives none (errno says why); a call a
// signal interrupts is made again.
bool RandomBytes(unsigned char* bytes, size_t size);

// Sets digits to count random lower-case hexadecimal digits. False, digits unchanged, when the
// system gives no randomness (errno says why).
bool RandomHexDigits(size_t count, std::string& digits);

}  // namespace kestrum_common
