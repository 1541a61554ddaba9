// What a test reads of what the library or the application said (standard error, a reason given
// to the host, a finding stored in a file): whether it could act on a terminal, forge a line or
// flood it. Printable means valid UTF-8 without control characters (C0, DEL, C1) or characters
// that break lines or turn the direction of text.
#pragma once

#include <string>

namespace said_text {

// The length of the valid UTF-8 sequence at text[at] of a character that may be said (none of
// C0, DEL, C1, line separators, direction controls), 0 for none.
inline size_t SayableAt(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0x20 && lead < 0x7f) return 1;
    const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    unsigned long c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[at + i]);
        if ((b & 0xC0) != 0x80) return 0;
        c = c << 6 | (b & 0x3F);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    if (c <= 0x9F || c == 0x61C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069))
        return 0;
    return length;
}

// What in text (its lines, when lines) cannot be said as it is: a description, "" for nothing.
// Each line (or the whole text) holds at most mostBytes bytes.
inline std::string Unsayable(const std::string& text, bool lines, size_t mostBytes) {
    size_t lineStart = 0;
    for (size_t at = 0; at < text.size();) {
        if (lines && text[at] == '\n') {
            if (at - lineStart > mostBytes) return "a line of " + std::to_string(at - lineStart) + " bytes";
            lineStart = ++at;
            continue;
        }
        const size_t length = SayableAt(text, at);
        if (length == 0)
            return "the byte " + std::to_string(static_cast<unsigned char>(text[at])) + " at " + std::to_string(at);
        at += length;
    }
    if (text.size() - lineStart > mostBytes) return std::to_string(text.size() - lineStart) + " bytes";
    return std::string();
}

}  // namespace said_text
