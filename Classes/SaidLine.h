// How the application writes a line on standard error. Whatever a line quotes is text from
// outside: a path (the names of a file and of the folders above it are whoever made them's, and a
// folder others can write holds names of their choosing), a reason the library or the system gave.
// So a line is said as the library says what it quotes: made printable and bounded, so that
// nothing it quotes can act on a terminal (escape sequences, a title, a bell), forge a line of the
// application's or the library's (no line break of any kind), or flood it. The window says what it
// quotes the same way, each on one line. Free of any toolkit.
#ifndef PELORIN_CLASSES_SAIDLINE_H
#define PELORIN_CLASSES_SAIDLINE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace said_line {

/// The most bytes of a line: two paths said whole (4096 bytes each) and what is said of them.
constexpr size_t kLineBytes = 2 * 4096 + 1024;

/// text as it may be said: control characters (C0, DEL, C1), characters that break lines, turn
/// the direction of text or are shown as nothing (zero-width ones, soft hyphen, byte order mark,
/// tags), and bytes that are no part of UTF-8 written as escapes of printable
/// ASCII ("\x1b", "\u202e", "\xff"); cut at a character within mostBytes, "…" marking the cut.
std::string sayable(std::string_view text, size_t mostBytes = kLineBytes);

/// The most bytes of a text the window says on one line: as many as a line of standard error, so
/// that a reason naming two paths is shown whole, as it is said there.
constexpr size_t kWindowLineBytes = kLineBytes;

/// text as the window says it on one line (a notice, the window's title, a menu entry or its tip):
/// sayable within kWindowLineBytes. Every name, path or reason from outside goes through it on its
/// way to the window; the window's own words around it are not.
std::string windowLine(std::string_view text);

/// Writes on standard error the line printf's format makes of the arguments, made sayable, and a
/// line end (the one the format ends with, if any).
void sayLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace said_line

#endif
