// Lines of the application made sayable (SaidLine.h): the text read as UTF-8 a character at a
// time, each kept or written as an escape, up to the bound.
#include "SaidLine.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace said_line {

namespace {

// The mark of a text cut short: HORIZONTAL ELLIPSIS.
const std::string kCutMark = "\xe2\x80\xa6";

// The length of the valid UTF-8 sequence at text[at] and the character it encodes; 0 for a byte
// that begins none (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF, cut
// short).
size_t CharacterAt(std::string_view text, size_t at, uint32_t& c) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length == 0 || text.size() - at < length) return 0;
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[at + i]);
        if ((b & 0xC0) != 0x80) return 0;
        c = c << 6 | (b & 0x3F);
    }
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// Whether a character is a control one (C0, DEL, C1), breaks lines, turns the direction of text,
// or is shown as nothing at all (zero-width spaces and joiners, soft hyphen, byte order mark,
// invisible operators, interlinear annotation, tags).
bool Unsayable(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x00AD || c == 0x180E || c == 0xFEFF ||
           (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) || (c >= 0xFFF9 && c <= 0xFFFB) ||
           c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace

std::string sayable(std::string_view text, size_t mostBytes) {
    std::string said;
    // The length of what is said up to the last character that leaves room for the cut mark.
    size_t fitsWithMark = 0;
    for (size_t at = 0; at < text.size() && said.size() <= mostBytes;) {
        uint32_t c = 0;
        const size_t length = CharacterAt(text, at, c);
        char escaped[16];
        if (length == 0) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(static_cast<unsigned char>(text[at])));
            said += escaped;
            at += 1;
        } else if (Unsayable(c)) {
            std::snprintf(escaped, sizeof escaped, c < 0x80 ? "\\x%02x" : "\\u%04x", unsigned(c));
            said += escaped;
            at += length;
        } else {
            said.append(text.substr(at, length));
            at += length;
        }
        if (said.size() + kCutMark.size() <= mostBytes) fitsWithMark = said.size();
    }
    if (said.size() <= mostBytes) return said;
    said.resize(fitsWithMark);
    return fitsWithMark + kCutMark.size() <= mostBytes ? said + kCutMark : said;
}

std::string windowLine(std::string_view text) { return sayable(text, kWindowLineBytes); }

void sayLine(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::vector<char> line(length > 0 ? size_t(length) + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(line.data(), line.size(), format, again);
    va_end(again);
    std::string_view text(line.data(), length > 0 ? size_t(length) : 0);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::fprintf(stderr, "%s\n", sayable(text).c_str());
}

}  // namespace said_line
