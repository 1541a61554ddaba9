#ifndef PEL2D_TYPEINFO_H
#define PEL2D_TYPEINFO_H

#include <cctype>
#include <cstdint>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// Classes that can name themselves with a 32-bit class id.
class CC_DLL TypeInfo {
public:
    virtual ~TypeInfo() {}
    virtual uint32_t getClassTypeInfo() = 0;
};

/// Class-id hash of a type name: for each byte, multiply by 16777619 (mod 2^32), then
/// XOR the byte in upper case. 0 for the empty text.
static inline uint32_t getHashCodeByString(const char* key) {
    uint32_t hash = 0;
    if (!key) {
        return 0;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) {
        hash *= 16777619u;
        hash ^= static_cast<uint32_t>(static_cast<unsigned char>(toupper(*p)));
    }
    return hash;
}

NS_CC_END

#endif  // PEL2D_TYPEINFO_H
