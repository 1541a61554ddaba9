// The one rule by which a name read from a drawing's file (a table's, an index's, a column's, a
// trigger's or a view's) is compared: as SQLite compares names, every byte of it (its length
// counts: a name is never cut at a NUL byte), the letters of ASCII without their case and no other
// byte changed. A name holding a NUL or another control byte, or none at all, is never one the
// store makes: whatever bears it is no store table, index or column, and is left out.
#pragma once

#include <string>
#include <string_view>

namespace kestrum_common {

// Whether a and b are one name.
bool SameName(std::string_view a, std::string_view b);

// Whether name begins with prefix ("sqlite_", ...).
bool NameBeginsWith(std::string_view name, std::string_view prefix);

// The name as maps of names hold it: its ASCII letters in lower case, its length kept. Two names
// are the same exactly when their folded names are equal.
std::string FoldedName(std::string_view name);

// Whether the name can be one the store makes: not empty, without a NUL or another control byte
// (nor DEL).
bool IsPlainName(std::string_view name);

}  // namespace kestrum_common
