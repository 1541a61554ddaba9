#ifndef PEL2D_CCCLOCALE_H
#define PEL2D_CCCLOCALE_H

#include <cstdarg>
#include <cstddef>

#include "CCPlatformMacros.h"

// Number texts of the engine (property lists, geometry texts, formatted strings) are read
// and written in the C locale whatever locale the application runs in.

NS_CC_BEGIN

/// atof in the C locale: skips leading white space, reads the number at the start and
/// ignores the rest; 0 when there is none.
double cc_atof(const char* text);

/// vsnprintf in the C locale.
int cc_vsnprintf(char* buffer, size_t size, const char* format, va_list args) CC_FORMAT_PRINTF(3, 0);

/// snprintf in the C locale.
int cc_snprintf(char* buffer, size_t size, const char* format, ...) CC_FORMAT_PRINTF(3, 4);

NS_CC_END

#endif  // PEL2D_CCCLOCALE_H
