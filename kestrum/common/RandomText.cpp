// Random bytes and hexadecimal digits from the system (see RandomText.h).
#include "kestrum/common/RandomText.h"

#include <sys/random.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace kestrum_common {

bool RandomBytes(unsigned char* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
        // The system may give fewer bytes than asked for, so each pass asks only for the remainder
        // and writes it after what has already come; a size of 0 succeeds without a call.
        const ssize_t n = ::getrandom(bytes + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

bool RandomHexDigits(size_t count, std::string& digits) {
    // Each byte gives two digits, so an odd count is rounded up: 5 digits take 3 bytes, which make
    // 6, and the resize drops the last.
    std::vector<unsigned char> bytes((count + 1) / 2);
    if (!RandomBytes(bytes.data(), bytes.size())) return false;
    std::string text;
    text.reserve(2 * bytes.size());
    for (const unsigned char b : bytes) {
        text += "0123456789abcdef"[b >> 4];
        text += "0123456789abcdef"[b & 0xF];
    }
    text.resize(count);
    digits = std::move(text);
    return true;
}

}  // namespace kestrum_common
