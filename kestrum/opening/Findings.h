// What the check of a drawing's file found, and the table of the store that carries it in the
// working copy made from the file: whichever process of the same user opens the copy later, and
// however often, reads there what the check found and says it. What the table holds is said only
// when it is proved: stored by this library for this user, its rows exactly as stored, under a
// keyed digest (HMAC-SHA-256) of this user's key (FindingsKey.h). A table of the store's shape that
// cannot be proved (the drawing's own words, rows changed, another user's copy, a copy proved under
// a key this process cannot read), or a table of its name of another shape, is not said, and is no
// reason to copy the drawing: it is passed over, and left out of any copy. (The proof travels with
// the table, as the findings do with the copy: a file made from the copy says them too.) A drawing
// saved from the copy is what the painter chose to keep and leaves the table out (DatabaseCopy.cpp):
// it opens as the sound drawing it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kestrum_opening {

// What the check found in a file and left out of its working copy.
struct CheckFindings {
    // The header or pages were damaged: the copy holds what could be read.
    bool fileDamaged = false;
    long long rowsRead = 0;           // rows the copy holds (of the last salvage)
    long long rowsFromLostPages = 0;  // of them, rows found on pages no table's tree reached
    long long rowsLost = 0;           // rows whose content could not be read
    long long stretchesLost = 0;      // pages of rows that could not be read (how many rows each held is unknown)
    long long schemaEntriesLost = 0;  // entries of the file's list of tables that could not be read
    std::vector<std::string> tablesLost;
    // Schema objects left out of the copy (type and name): triggers, views, statistics, indexes,
    // virtual tables. Of many, the first kMostNamedLeftOut are named (and any that bore a store
    // table's name, whose place the store takes again), the rest counted in leftOutUnnamed: a
    // drawing may carry any number, and what is said of them is bounded.
    struct Object {
        std::string type, name;
        bool operator==(const Object& o) const { return type == o.type && name == o.name; }
    };
    static constexpr size_t kMostNamedLeftOut = 32;
    std::vector<Object> leftOut;
    long long leftOutUnnamed = 0;
    // Journals beside the file that were not played into it (another user's, or one that others
    // may write): their names. The file was read as it stands on disk.
    std::vector<std::string> journalsUnplayed;
    // Where the file as it was is kept, when the check put its working copy in the file's place.
    std::string keptAside;
    // The private working copy of the opener's (PrivateCopies.h) the drawing is opened from and
    // written to, when the file is left as it was: its mended copy could not take its place with its
    // owner, group and permissions. (Not stored: it is said of the file, not of the copy.)
    std::string privateCopy;

    bool Any() const;
    // Whether rows of the drawing were lost (not whether the file was damaged: a damaged header,
    // index or page whose rows were all read elsewhere loses none).
    bool RowsLost() const { return rowsLost > 0 || stretchesLost > 0 || !tablesLost.empty(); }
    // Whether an object left out held the name (a table of the store, say, replaced by a view).
    bool LeftOutNamed(std::string_view name) const;
    // Adds an object left out: named once, while fewer than kMostNamedLeftOut are (or when it bore
    // the name of a store table that none named holds), counted otherwise.
    void LeaveOut(const Object& o);
    // Adds what other found that this does not hold yet.
    void Merge(const CheckFindings& other);
};

// The name of the store's table of findings.
extern const char kFindingsTableName[];

// Stores findings in the copy (open to write, see Connection.h), in the store's table of them,
// made when missing, proved under this user's key (FindingsKey.h). An SQLite result code.
int StoreFindings(sqlite3* copy, const CheckFindings& findings);

// Reads the findings a drawing's file carries into findings (merged with what it holds), when its
// table is of the store's shape and its rows are proved: true then, false when nothing was read.
// The table is read as data like the rest of the file, and no more of it than a check ever writes:
// a table that holds more rows or longer texts, or values of another type, is not proved.
bool ReadStoredFindings(sqlite3* db, CheckFindings& findings);

// Leaves the findings out of a copy of the drawing that is saved. An SQLite result code.
int LeaveFindingsOut(sqlite3* copy);

// Whether a table of db named `name` is the store's table of findings: any table of that name,
// whatever it holds. It is never an object the store does not make, to be left out of the drawing:
// nothing of it runs, the store never writes it in a drawing it opens, what of it is not proved is
// never read (ReadStoredFindings), and every copy leaves it out.
bool IsFindingsTable(sqlite3* db, std::string_view name);

}  // namespace kestrum_opening
