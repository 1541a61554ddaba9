// The check a drawing's file passes before the store writes to it, whichever way it is opened: its
// header, every page (SQLite's quick check) and the schema objects the store never makes
// (triggers, views, statistics, indexes on the store's tables other than its own). A file that
// passes is written as it is. Any other is never written: a working copy is made from it, from
// its pages when they are sound (the objects the store never makes left out), otherwise from
// every row that can be read, in a fresh file. What was found is kept with the copy for the
// store to say when it opens it.
#pragma once

#include <string>
#include <vector>

namespace kestrum_opening {

// What the check found in a file and left out of its working copy.
struct CheckFindings {
    // The header or pages were damaged: the copy holds what could be read.
    bool fileDamaged = false;
    long long rowsRead = 0;           // rows the copy holds
    long long rowsFromLostPages = 0;  // of them, rows found on pages no table's tree reached
    long long rowsLost = 0;           // rows whose content could not be read
    long long stretchesLost = 0;      // pages of rows that could not be read (how many rows each held is unknown)
    long long schemaEntriesLost = 0;  // entries of the file's list of tables that could not be read
    std::vector<std::string> tablesLost;
    // Schema objects left out of the copy (type and name): triggers, views, statistics, indexes.
    struct Object {
        std::string type, name;
    };
    std::vector<Object> leftOut;
    // Where the file as it was is kept, when the check put its working copy in the file's place.
    std::string keptAside;

    bool Any() const { return fileDamaged || !leftOut.empty(); }
    // Whether an object left out held the name (a table of the store, say, replaced by a view).
    bool LeftOutNamed(const char* name) const;
};

// Makes destination (absent, or an empty file) the working copy of the drawing at source, checked
// as above; source is never written. 0, or -1 with the reason in why: source is no database, or
// nothing of a drawing can be read from it, or the copy cannot be written.
int MakeCheckedCopy(const char* source, const char* destination, CheckFindings& findings, std::string& why);

// Checks the file at path before the store opens it to write (nothing to check for a file that
// does not exist yet or is empty: a new document). A file that fails is kept as it was beside it
// (findings.keptAside) and its working copy takes its place. A working copy that MakeCheckedCopy
// made and nobody changed since is not checked again: its findings are handed over. 0, or -1 with
// the reason in why.
int CheckBeforeOpening(const char* path, CheckFindings& findings, std::string& why);

}  // namespace kestrum_opening
