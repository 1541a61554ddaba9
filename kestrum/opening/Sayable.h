// The one way a text that comes from a drawing's file (a name, a finding stored in it, a message of
// SQLite's about it) is said: on standard error, in the findings a working copy stores, in the
// reasons given to the host. It is made printable and bounded, so that what a hostile author
// writes can neither act on a terminal (escape sequences, a title, a bell), nor forge a line of
// the library's (no line break of any kind), nor flood it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum_opening {

// The most bytes a name is said in, and a whole message (it may hold a path and several names).
constexpr size_t kSaidNameBytes = 200;
constexpr size_t kSaidMessageBytes = 1024;

// text as it may be said: valid UTF-8 without control characters. A control byte (NUL to US,
// DEL), a byte that is no part of valid UTF-8, and a character that moves or breaks lines or turns
// the direction of text (C1 controls, line and paragraph separators, bidirectional marks) are
// written as an escape of printable ASCII ("\x1b", "\u202e"); every other character is kept. When
// that is longer than mostBytes it is cut at a character, and "…" marks the cut, the whole within
// mostBytes. What it gives is given back unchanged: a text said once may be said again.
std::string Sayable(std::string_view text, size_t mostBytes = kSaidMessageBytes);

// A name of the file as it is said (Sayable within kSaidNameBytes); an empty name is said as "".
std::string SayableName(std::string_view name);

}  // namespace kestrum_opening
