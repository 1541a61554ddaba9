// Names of a drawing's file compared as SQLite compares them (see Names.h).
#include "kestrum/common/Names.h"

namespace kestrum_common {

namespace {

// The byte with an ASCII capital letter in lower case; every other byte as it is (the C library's
// tolower would depend on the locale).
char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The first byte that is not a control one, and DEL.
const unsigned char kFirstPrintable = 0x20;
const unsigned char kDelete = 0x7f;

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i])) return false;
    return true;
}

bool NameBeginsWith(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && SameName(name.substr(0, prefix.size()), prefix);
}

std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = Folded(c);
    return folded;
}

bool IsPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < kFirstPrintable || byte == kDelete) return false;
    }
    return true;
}

}  // namespace kestrum_common
