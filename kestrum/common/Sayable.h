// The one way a text that comes from a drawing's file (a name, a value of its rows, a finding stored
// in it, a message of SQLite's about it), or a path, is said: on standard error, in the findings a
// working copy stores, in the reasons given to the host. A path is text from outside as well: the
// names of a file and of the folders above it are whoever made them's, and a folder others can
// write holds names of their choosing. It is made printable and bounded, so that what a hostile author
// writes can neither act on a terminal (escape sequences, a title, a bell), nor forge a line of
// the library's (no line break of any kind), nor flood it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum_common {

// The most bytes a name is said in, and a whole message (it may hold a path and several names).
constexpr size_t kSaidNameBytes = 200;
constexpr size_t kSaidMessageBytes = 1024;
// The most bytes a path is said in: the longest path the system takes, so that an ordinary path,
// however long, is said whole (unless escapes lengthen it).
constexpr size_t kSaidPathBytes = 4096;
// The most bytes of a reason given to the host: two paths said whole and what is said of them.
constexpr size_t kSaidReasonBytes = 2 * kSaidPathBytes + kSaidMessageBytes;

// text as it may be said: valid UTF-8 without control characters. A control byte (NUL to US,
// DEL), a byte that is no part of valid UTF-8, a character that moves or breaks lines or turns
// the direction of text (C1 controls, line and paragraph separators, bidirectional marks), and one
// shown as nothing (zero-width spaces and joiners, soft hyphen, byte order mark, tags) are
// written as an escape of printable ASCII ("\x1b", "\u202e"); every other character is kept. When
// that is longer than mostBytes it is cut at a character, and "…" marks the cut, the whole within
// mostBytes. What it gives is given back unchanged: a text said once may be said again.
std::string Sayable(std::string_view text, size_t mostBytes = kSaidMessageBytes);

// A name of the file as it is said (Sayable within kSaidNameBytes); an empty name is said as "".
std::string SayableName(std::string_view name);

// A path as it is said (Sayable within kSaidPathBytes); a null path is said as "(null)".
std::string SayablePath(std::string_view path);
std::string SayablePath(const char* path);

}  // namespace kestrum_common
