/*
 * Counts, decodes and encodes UTF-8, converts it to and from 16-bit units, and trims vectors of
 * such units. Both conversions size first and fill second: cc_utf8_to_utf16 takes its array length
 * from cc_utf8_strlen, while cc_utf16_to_utf8 runs the encoders once with a null buffer to add up
 * the bytes. The filling loops do not test the end of the input themselves, so they rely on the
 * sizing step having advanced by the same lengths. A change to how one side steps therefore has to
 * be made on the other as well.
 */
#include "ccUTF8.h"

#include <cstring>

NS_CC_BEGIN

// Bytes of a UTF-8 sequence by its first byte. Continuation bytes and the invalid bytes
// 0xFE and 0xFF step by one.
static const unsigned char s_utf8Skip[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 1, 1};

// The cast keeps bytes from 0x80 up from becoming negative indexes where plain char is signed.
static inline int utf8Skip(const char* p) { return s_utf8Skip[static_cast<unsigned char>(*p)]; }

// Bytes of the character at p when it is complete: within the limit (max >= 0) and with
// no zero byte inside it. 0 when the limit or the terminator cuts it.
static int completeCharLength(const char* p, long pos, int max) {
    int n = utf8Skip(p + pos);
    for (int k = 1; k < n; ++k) {
        // Tested before the byte is read, so nothing at or beyond the limit is touched. With max
        // 4, a three-byte character at position 2 fails at k = 2.
        if (max >= 0 && pos + k >= max) {
            return 0;
        }
        if (p[pos + k] == '\0') {
            return 0;
        }
    }
    return n;
}

int cc_wcslen(const unsigned short* str) {
    int i = 0;
    while (*str++) {
        i++;
    }
    return i;
}

// No-break spaces such as 0x00A0 and 0x202F count as white space; the zero-width space 0x200B lies
// just outside the range and does not.
bool isspace_unicode(unsigned short ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// Despite its name, last_index ends at the first unit of the trailing run: for 'a', space, space
// it goes from 2 to 1. A vector of nothing but white space walks down to 0 and becomes empty.
void cc_utf8_trim_ws(std::vector<unsigned short>* str) {
    int len = static_cast<int>(str->size());
    if (len <= 0) {
        return;
    }
    int last_index = len - 1;
    if (!isspace_unicode((*str)[last_index])) {
        return;
    }
    // Walk back over the trailing run of white space.
    for (int i = last_index - 1; i >= 0; --i) {
        if (isspace_unicode((*str)[i])) {
            last_index = i;
        } else {
            break;
        }
    }
    cc_utf8_trim_from(str, last_index);
}

int cc_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c) {
    int len = static_cast<int>(str.size());
    for (int i = len - 1; i >= 0; --i) {
        if (str[i] != c) {
            return i;
        }
    }
    return -1;
}

void cc_utf8_trim_from(std::vector<unsigned short>* str, int index) {
    int size = static_cast<int>(str->size());
    if (index >= size || index < 0) {
        return;
    }
    str->erase(str->begin() + index, str->end());
}

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str) {
    std::vector<unsigned short> str_new;
    if (!str) {
        return str_new;
    }
    int len = cc_wcslen(str);
    str_new.reserve(len);
    for (int i = 0; i < len; ++i) {
        str_new.push_back(str[i]);
    }
    return str_new;
}

long cc_utf8_strlen(const char* p, int max) {
    if (p == NULL || max == 0 || *p == '\0') {
        return 0;
    }
    long len = 0;
    long pos = 0;
    while ((max < 0 || pos < max) && p[pos] != '\0') {
        // Zero means a cut character, and counting ends there. The bytes C3 A9 E2 82 AC with max 4
        // give 1.
        int n = completeCharLength(p, pos, max);
        if (n == 0) {
            break;
        }
        ++len;
        pos += n;
    }
    return len;
}

// Takes the payload bits of the lead byte, then appends six bits per continuation byte: E2 82 AC
// gives 0x2, then 0x82, then 0x20AC. The five- and six-byte forms are decoded too.
unsigned int cc_utf8_get_char(const char* p) {
    unsigned char c = static_cast<unsigned char>(*p);
    int len;
    unsigned int mask;
    if (c < 0x80) {
        len = 1;
        mask = 0x7f;
    } else if ((c & 0xe0) == 0xc0) {
        len = 2;
        mask = 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        len = 3;
        mask = 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        len = 4;
        mask = 0x07;
    } else if ((c & 0xfc) == 0xf8) {
        len = 5;
        mask = 0x03;
    } else if ((c & 0xfe) == 0xfc) {
        len = 6;
        mask = 0x01;
    } else {
        return static_cast<unsigned int>(-1);
    }

    unsigned int result = c & mask;
    // Stops at the first byte that is not a continuation byte (the terminator among
    // them), so nothing past the end of the text is read.
    for (int i = 1; i < len; ++i) {
        unsigned char next = static_cast<unsigned char>(p[i]);
        if ((next & 0xc0) != 0x80) {
            return static_cast<unsigned int>(-1);
        }
        result = (result << 6) | (next & 0x3f);
    }
    return result;
}

unsigned short* cc_utf8_to_utf16(const char* str_old, int length, int* rUtf16Size) {
    int len = static_cast<int>(cc_utf8_strlen(str_old, length));
    if (rUtf16Size != NULL) {
        *rUtf16Size = len;
    }

    // The extra unit is for the terminator, so null or empty input still yields an array that the
    // caller must free.
    unsigned short* str_new = new unsigned short[len + 1];
    str_new[len] = 0;

    const char* p = str_old;
    for (int i = 0; i < len; ++i) {
        str_new[i] = static_cast<unsigned short>(cc_utf8_get_char(p) & 0xffff);
        // Steps by the lead byte's length even when decoding failed, as cc_utf8_strlen did; a
        // different step could carry p past the characters that were counted.
        p += utf8Skip(p);
    }
    return str_new;
}

// Fills from the last byte backwards, six bits at a time, and what remains of v goes into the lead
// byte: 0x20AC gives AC, then 82, then E2. A null outbuf yields the length alone.
int cc_unichar_to_utf8(unsigned short c, char* outbuf) {
    int len;
    unsigned int first;
    if (c < 0x80) {
        first = 0;
        len = 1;
    } else if (c < 0x800) {
        first = 0xc0;
        len = 2;
    } else {
        first = 0xe0;
        len = 3;
    }

    if (outbuf) {
        unsigned int v = c;
        for (int i = len - 1; i > 0; --i) {
            outbuf[i] = static_cast<char>((v & 0x3f) | 0x80);
            v >>= 6;
        }
        outbuf[0] = static_cast<char>(v | first);
    }
    return len;
}

// A surrogate pair's code point written as its four-byte UTF-8 sequence.
static int codePointToUtf8(unsigned int code, char* outbuf) {
    if (outbuf) {
        outbuf[0] = static_cast<char>(0xf0 | (code >> 18));
        outbuf[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        outbuf[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        outbuf[3] = static_cast<char>(0x80 | (code & 0x3f));
    }
    return 4;
}

static inline bool isHighSurrogate(unsigned short c) { return c >= 0xd800 && c < 0xdc00; }
static inline bool isLowSurrogate(unsigned short c) { return c >= 0xdc00 && c < 0xe000; }
static inline unsigned int surrogateToCode(unsigned short high, unsigned short low) {
    // 0xD83D and 0xDE00 give 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
    return (static_cast<unsigned int>(high) - 0xd800) * 0x400 + (low - 0xdc00) + 0x10000;
}

char* cc_utf16_to_utf8(const unsigned short* str, long len, long* items_read, long* items_written) {
    if (str == NULL) {
        return NULL;
    }

    // First pass: validate and count the bytes.
    long n_bytes = 0;
    // The high surrogate still waiting for its partner; 0 when none is pending.
    unsigned short high_surrogate = 0;
    const unsigned short* in = str;
    // A zero unit ends the text even before len is reached.
    while ((len < 0 || in - str < len) && *in) {
        unsigned short c = *in;
        if (isLowSurrogate(c)) {
            if (!high_surrogate) {
                if (items_read) {
                    *items_read = in - str;
                }
                return NULL;
            }
            n_bytes += codePointToUtf8(surrogateToCode(high_surrogate, c), NULL);
            high_surrogate = 0;
        } else {
            if (high_surrogate) {
                // The index reported is that of the unit found in place of a low surrogate, one
                // past the unpaired high surrogate.
                if (items_read) {
                    *items_read = in - str;
                }
                return NULL;
            }
            if (isHighSurrogate(c)) {
                high_surrogate = c;
            } else {
                n_bytes += cc_unichar_to_utf8(c, NULL);
            }
        }
        ++in;
    }

    // A pair cut off at the end is an error unless the caller wants to know how far the
    // conversion got; then the lone high surrogate is left out.
    if (high_surrogate && !items_read) {
        return NULL;
    }

    // Second pass: encode.
    char* result = new char[n_bytes + 1];
    char* out = result;
    in = str;
    // Bounded by bytes, not by input units: a lone high surrogate at the end added nothing to
    // n_bytes, so the loop stops in front of it and in[1] is read only for complete pairs.
    // items_read then receives the index of that surrogate.
    while (out - result < n_bytes) {
        unsigned short c = *in;
        if (isHighSurrogate(c)) {
            out += codePointToUtf8(surrogateToCode(c, in[1]), out);
            in += 2;
        } else {
            out += cc_unichar_to_utf8(c, out);
            ++in;
        }
    }
    *out = '\0';

    if (items_written) {
        *items_written = out - result;
    }
    if (items_read) {
        *items_read = in - str;
    }
    return result;
}

NS_CC_END
