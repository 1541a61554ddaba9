#ifndef PEL2D_CCMACROS_H
#define PEL2D_CCMACROS_H

#include <cassert>
#include <cmath>
#include <cstdlib>

#include "CCPlatformMacros.h"

// Engine-wide helper macros.

// Assertions give an installed script engine the chance to report the failure before the
// program stops. Release builds (NDEBUG) compile them away like assert().
#ifndef NDEBUG
#define CCAssert(cond, msg)                                   \
    do {                                                      \
        if (!(cond)) {                                        \
            ::pel2d::cc_assert_script_compatible(false, msg); \
            assert(cond);                                     \
        }                                                     \
    } while (0)
#else
#define CCAssert(cond, msg) ((void)0)
#endif

namespace pel2d {
bool cc_assert_script_compatible(bool cond, const char* msg);
}

#define CC_SWAP(x, y, type) \
    do {                    \
        type temp_ = (x);   \
        (x) = (y);          \
        (y) = temp_;        \
    } while (0)

// A random float in [-1, 1] and in [0, 1] from the C library generator.
#define CCRANDOM_MINUS1_1() ((2.0f * ((float)rand() / (float)RAND_MAX)) - 1.0f)
#define CCRANDOM_0_1() ((float)rand() / (float)RAND_MAX)

#define CC_DEGREES_TO_RADIANS(angle) ((angle)*0.01745329252f)
#define CC_RADIANS_TO_DEGREES(angle) ((angle)*57.29577951f)

#endif  // PEL2D_CCMACROS_H
