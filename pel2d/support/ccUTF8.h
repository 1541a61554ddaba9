#ifndef PEL2D_CCUTF8_H
#define PEL2D_CCUTF8_H

#include <cstddef>
#include <vector>

#include "CCPlatformMacros.h"

// Conversions between UTF-8 and 16-bit text (one unit per character, no surrogate pairs
// produced) and trimming of 16-bit text. A walk through UTF-8 advances by the length
// that the lead byte announces, so an invalid byte counts as one character.

NS_CC_BEGIN

/// Units before the terminating zero.
CC_DLL int cc_wcslen(const unsigned short* str);

/// Erases the trailing run of white space.
CC_DLL void cc_utf8_trim_ws(std::vector<unsigned short>* str);

CC_DLL bool isspace_unicode(unsigned short ch);

/// Index of the last unit that differs from c; -1 when there is none.
CC_DLL int cc_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c);

/// The units of a zero-terminated 16-bit text, terminator excluded.
CC_DLL std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str);

/// Characters of the UTF-8 text; max < 0 means up to the terminator, otherwise at most
/// max bytes (a character cut by the limit is not counted).
CC_DLL long cc_utf8_strlen(const char* p, int max);

/// The code of the character at p, or -1 for an invalid sequence.
CC_DLL unsigned int cc_utf8_get_char(const char* p);

/// A new zero-terminated array (delete[]) of one unit per character: the low 16 bits of
/// the code, 0xFFFF for an invalid sequence. The character count goes to items_written.
CC_DLL unsigned short* cc_utf8_to_utf16(const char* str_old, int length = -1, int* rUtf16Size = NULL);

/// A new zero-terminated UTF-8 text (delete[]), or null for null or invalid UTF-16.
CC_DLL char* cc_utf16_to_utf8(const unsigned short* str, long len, long* items_read, long* items_written);

/// The UTF-8 length (1 to 3 bytes) of one unit; the bytes are written when outbuf is
/// given.
CC_DLL int cc_unichar_to_utf8(unsigned short c, char* outbuf);

/// Erases the units from index to the end; nothing for an index outside the vector.
CC_DLL void cc_utf8_trim_from(std::vector<unsigned short>* str, int index);

NS_CC_END

#endif  // PEL2D_CCUTF8_H
