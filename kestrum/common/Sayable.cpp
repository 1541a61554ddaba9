// Texts of a drawing's file made sayable (see Sayable.h): read as UTF-8 a character at a time,
// each kept or written as an escape, up to the bound.
#include "kestrum/common/Sayable.h"

#include <cstdint>
#include <cstdio>

namespace kestrum_common {

namespace {

// The mark of a text cut short: HORIZONTAL ELLIPSIS, in UTF-8.
const char kCutMark[] = "\xe2\x80\xa6";
const size_t kCutMarkBytes = sizeof kCutMark - 1;
const char kEmptyName[] = "\"\"";
const char kNoPath[] = "(null)";

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[at] and the character it encodes; 0 for a byte
// that begins none (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF, cut
// short).
size_t Utf8Sequence(std::string_view text, size_t at, uint32_t& character) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length;
    uint32_t least;
    if (lead < 0x80) {
        character = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        least = 0x80;
        character = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        least = 0x800;
        character = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        least = 0x10000;
        character = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(b)) return 0;
        character = character << 6 | (b & 0x3F);
    }
    if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return 0;
    return length;
}

// Whether a character other than ASCII's controls acts on how a line is shown or where it ends, or
// is shown as nothing at all (so that "Layer" and "Layer" with a zero-width space look alike).
bool MovesText(uint32_t c) {
    return (c >= 0x80 && c <= 0x9F) ||                      // C1 controls (a terminal may take them as ESC [)
           c == 0x061C || c == 0x200E || c == 0x200F ||     // direction marks
           (c >= 0x2028 && c <= 0x202E) ||                  // line and paragraph separators, embeddings
           (c >= 0x2066 && c <= 0x2069) ||                  // isolates
           c == 0x00AD || c == 0x180E || c == 0xFEFF ||     // soft hyphen, vowel separator, byte order mark
           (c >= 0x200B && c <= 0x200D) ||                  // zero-width space and joiners
           (c >= 0x2060 && c <= 0x2064) ||                  // word joiner, invisible operators
           (c >= 0xFFF9 && c <= 0xFFFB) ||                  // interlinear annotation
           c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);  // tags
}

std::string Escape(const char* form, uint32_t value) {
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, form, unsigned(value));
    return escaped;
}

}  // namespace

std::string Sayable(std::string_view text, size_t mostBytes) {
    std::string said;
    // The length of what is said up to the last character that leaves room for the cut mark.
    size_t fitsWithMark = 0;
    for (size_t at = 0; at < text.size() && said.size() <= mostBytes;) {
        uint32_t character = 0;
        const size_t length = Utf8Sequence(text, at, character);
        if (length == 0) {
            said += Escape("\\x%02x", static_cast<unsigned char>(text[at]));
            at += 1;
        } else if (character < 0x20 || character == 0x7F) {
            said += Escape("\\x%02x", character);
            at += 1;
        } else if (MovesText(character)) {
            said += Escape("\\u%04x", character);
            at += length;
        } else {
            said.append(text.substr(at, length));
            at += length;
        }
        if (said.size() + kCutMarkBytes <= mostBytes) fitsWithMark = said.size();
    }
    if (said.size() <= mostBytes) return said;
    said.resize(fitsWithMark);
    if (fitsWithMark + kCutMarkBytes <= mostBytes) said += kCutMark;
    return said;
}

std::string SayableName(std::string_view name) {
    return name.empty() ? std::string(kEmptyName) : Sayable(name, kSaidNameBytes);
}

std::string SayablePath(std::string_view path) { return Sayable(path, kSaidPathBytes); }

std::string SayablePath(const char* path) {
    return path != nullptr ? SayablePath(std::string_view(path)) : std::string(kNoPath);
}

}  // namespace kestrum_common
