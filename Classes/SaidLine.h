// How the application says what it quotes from outside: a path (the names of a file and of the
// folders above it are whoever made them's, and a folder others can write holds names of their
// choosing), a reason the library or the system gave. Such a text is said as the library says one
// (its one rule, KSSayableText): made printable and bounded, so that nothing it quotes can act on a
// terminal (escape sequences, a title, a bell), forge a line (no line break of any kind), or
// flood it. The application's own words around it are its own, line breaks and all: only what is
// quoted goes through the rule, each quoted text once, as it is put in. Free of any toolkit.
#ifndef PELORIN_CLASSES_SAIDLINE_H
#define PELORIN_CLASSES_SAIDLINE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace said_line {

/// The most bytes of a quoted text: two paths said whole (4096 bytes each) and what is said of
/// them (a reason naming both).
constexpr size_t kLineBytes = 2 * 4096 + 1024;

/// text as it may be said (the library's rule): control characters (C0, DEL, C1), characters that
/// break lines, turn the direction of text or are shown as nothing, and bytes that are no part of
/// UTF-8 written as escapes of printable ASCII ("\x1b", "\u202e", "\xff"); cut at a character
/// within mostBytes, "…" marking the cut.
std::string sayable(std::string_view text, size_t mostBytes = kLineBytes);

/// The most bytes of a text the window quotes on one line: as many as standard error quotes, so
/// that a reason naming two paths is shown whole, as it is said there.
constexpr size_t kWindowLineBytes = kLineBytes;

/// A text from outside as the window quotes it (in a notice, the window's title, a menu entry or
/// its tip): sayable within kWindowLineBytes. Every name, path or reason from outside goes
/// through it on its way to the window; the window's own words around it do not.
std::string windowLine(std::string_view text);

/// Writes on standard error what printf's format makes of the arguments, and a line end (the one
/// the format ends with, if any). The format is the application's own, its line breaks kept; each
/// text argument (%s) is quoted from outside and said as sayable makes it.
void sayLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Writes on standard error a notice of the application's own, as the window shows it, after
/// "Pelorin: ", and a line end: its sentences and their line breaks are the application's, and
/// whatever it quotes from outside was made sayable as it was put in (windowLine).
void sayNotice(std::string_view notice);

}  // namespace said_line

#endif
