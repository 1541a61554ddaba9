// What the check found, and its table in the working copy (see Findings.h). One row a finding:
// what it is, the type and name of the object or file it is about, and a number (rows lost). The
// first row holds the copy's token (FindingsTokens.h) as its name: the table is believed only when
// the token is one issued to this user.
#include "kestrum/opening/Findings.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "kestrum/DatabaseInternal.h"
#include "kestrum/opening/FindingsTokens.h"
#include "kestrum/opening/Names.h"
#include "kestrum/opening/Sayable.h"
#include "kestrum/opening/Schema.h"

namespace kestrum_opening {

using kestrum_store::ColumnText;
using kestrum_store::Statement;

const char kFindingsTableName[] = "FileCheckFindings";

namespace {

const StoreTable kFindingsTable = {
    kFindingsTableName,
    "CREATE TABLE IF NOT EXISTS FileCheckFindings(finding TEXT, type TEXT, name TEXT, number INTEGER);",
    {{"finding", false}, {"type", false}, {"name", false}, {"number", false}},
    4,
    0};

// What a row says.
const char kToken[] = "token";
const char kFileDamaged[] = "fileDamaged";
const char kRowsLost[] = "rowsLost";
const char kStretchesLost[] = "stretchesLost";
const char kSchemaEntriesLost[] = "schemaEntriesLost";
const char kRowsRead[] = "rowsRead";
const char kRowsFromLostPages[] = "rowsFromLostPages";
const char kTableLost[] = "tableLost";
const char kLeftOut[] = "leftOut";
// How many more objects were left out than are named (a row earlier versions pass over: it names
// nothing).
const char kLeftOutUnnamed[] = "leftOutUnnamed";
const char kJournalUnplayed[] = "journalUnplayed";
const char kKeptAside[] = "keptAside";

// No more rows than this are read, nor longer texts: a check writes a row a finding, and names
// no longer than SQLite's and the system's names.
const int kMostRowsRead = 1024;
const int kLongestText = 4096;

template <typename T>
void AddOnce(std::vector<T>& list, const T& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// a + b, held at the largest number (both not negative).
long long SaturatingSum(long long a, long long b) { return b > LLONG_MAX - a ? LLONG_MAX : a + b; }

// The text of column i of the row, or "" when it is no text or too long to be one a check wrote.
std::string TextOf(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) != SQLITE_TEXT || sqlite3_column_bytes(st, i) > kLongestText) return std::string();
    return ColumnText(st, i);
}

// The token in the first row of db's table of findings (of the store's shape); "" when it holds none.
std::string TokenOf(sqlite3* db) {
    Statement st(db, "SELECT finding, name FROM FileCheckFindings ORDER BY rowid LIMIT 1");
    if (!st.ok() || st.step() != SQLITE_ROW || TextOf(st.get(), 0) != kToken) return std::string();
    return TextOf(st.get(), 1);
}

}  // namespace

bool CheckFindings::Any() const {
    return fileDamaged || rowsLost > 0 || stretchesLost > 0 || schemaEntriesLost > 0 || !tablesLost.empty() ||
           !leftOut.empty() || leftOutUnnamed > 0 || !journalsUnplayed.empty() || !keptAside.empty();
}

bool CheckFindings::LeftOutNamed(std::string_view name) const {
    for (const Object& o : leftOut)
        if (SameName(o.name, name)) return true;
    return false;
}

void CheckFindings::LeaveOut(const Object& o) {
    if (std::find(leftOut.begin(), leftOut.end(), o) != leftOut.end()) return;
    if (leftOut.size() < kMostNamedLeftOut || (FindStoreTable(o.name) != nullptr && !LeftOutNamed(o.name)))
        leftOut.push_back(o);
    else
        leftOutUnnamed = SaturatingSum(leftOutUnnamed, 1);
}

void CheckFindings::Merge(const CheckFindings& other) {
    fileDamaged = fileDamaged || other.fileDamaged;
    // (what a salvage read is that salvage's: the later one's stands)
    if (other.rowsRead > 0) {
        rowsRead = other.rowsRead;
        rowsFromLostPages = other.rowsFromLostPages;
    }
    rowsLost += other.rowsLost;
    stretchesLost += other.stretchesLost;
    schemaEntriesLost += other.schemaEntriesLost;
    for (const std::string& t : other.tablesLost) AddOnce(tablesLost, t);
    for (const Object& o : other.leftOut) LeaveOut(o);
    leftOutUnnamed = SaturatingSum(leftOutUnnamed, other.leftOutUnnamed);
    for (const std::string& j : other.journalsUnplayed) AddOnce(journalsUnplayed, j);
    if (keptAside.empty()) keptAside = other.keptAside;
}

bool IsFindingsTable(sqlite3* db, std::string_view name) {
    return SameName(name, kFindingsTableName) && ShapeOf(db, kFindingsTable) == TableShape::Store &&
           IsIssuedFindingsToken(TokenOf(db));
}

std::string ForeignFindingsTable(sqlite3* db) {
    Statement st(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!st.ok()) return std::string();
    while (st.step() == SQLITE_ROW) {
        const std::string name = ColumnText(st.get(), 0);
        if (SameName(name, kFindingsTableName)) return IsFindingsTable(db, name) ? std::string() : name;
    }
    return std::string();
}

int StoreFindings(sqlite3* copy, const CheckFindings& f) {
    if (!f.Any()) return SQLITE_OK;
    // (findings no later open could believe are not stored: the copy is not written)
    const std::string token = IssueFindingsToken();
    if (token.empty()) return SQLITE_ERROR;
    int rc = sqlite3_exec(copy, kFindingsTable.create, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    Statement st(copy, "INSERT INTO FileCheckFindings(finding, type, name, number) VALUES(?, ?, ?, ?)");
    if (!st.ok()) return sqlite3_errcode(copy);
    auto row = [&st, &rc, copy](const char* finding, const std::string& type, const std::string& name,
                                long long number) {
        if (rc != SQLITE_OK) return;
        sqlite3_bind_text(st.get(), 1, finding, -1, SQLITE_STATIC);
        sqlite3_bind_text(st.get(), 2, type.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st.get(), 4, number);
        if (st.step() != SQLITE_DONE) rc = sqlite3_errcode(copy);
        sqlite3_reset(st.get());
    };
    row(kToken, "", token, 0);  // the first row, the one read for it
    if (f.fileDamaged) row(kFileDamaged, "", "", 1);
    if (f.rowsLost > 0) row(kRowsLost, "", "", f.rowsLost);
    if (f.stretchesLost > 0) row(kStretchesLost, "", "", f.stretchesLost);
    if (f.schemaEntriesLost > 0) row(kSchemaEntriesLost, "", "", f.schemaEntriesLost);
    if (f.rowsRead > 0) row(kRowsRead, "", "", f.rowsRead);
    if (f.rowsFromLostPages > 0) row(kRowsFromLostPages, "", "", f.rowsFromLostPages);
    // (stored as they are said: every later open says them again)
    for (const std::string& t : f.tablesLost) row(kTableLost, "table", SayableName(t), 0);
    for (const CheckFindings::Object& o : f.leftOut) row(kLeftOut, SayableName(o.type), SayableName(o.name), 0);
    if (f.leftOutUnnamed > 0) row(kLeftOutUnnamed, "", "", f.leftOutUnnamed);
    for (const std::string& j : f.journalsUnplayed) row(kJournalUnplayed, "file", Sayable(j), 0);
    if (!f.keptAside.empty()) row(kKeptAside, "file", Sayable(f.keptAside), 0);
    return rc;
}

void ReadStoredFindings(sqlite3* db, CheckFindings& f) {
    // None stored, a table of another shape, or one this library did not store for this user.
    if (!IsFindingsTable(db, kFindingsTableName)) return;
    Statement st(db, "SELECT finding, type, name, number FROM FileCheckFindings LIMIT ?");
    if (!st.ok()) return;
    st.bindInt(1, kMostRowsRead);
    CheckFindings stored;
    while (st.step() == SQLITE_ROW) {
        const std::string finding = TextOf(st.get(), 0), type = TextOf(st.get(), 1), name = TextOf(st.get(), 2);
        const bool counted =
            sqlite3_column_type(st.get(), 3) == SQLITE_INTEGER && sqlite3_column_int64(st.get(), 3) > 0;
        const long long number = counted ? sqlite3_column_int64(st.get(), 3) : 0;
        if (finding == kFileDamaged) {
            stored.fileDamaged = true;
        } else if (long long* total = finding == kRowsLost            ? &stored.rowsLost
                                      : finding == kStretchesLost     ? &stored.stretchesLost
                                      : finding == kSchemaEntriesLost ? &stored.schemaEntriesLost
                                      : finding == kRowsRead          ? &stored.rowsRead
                                      : finding == kRowsFromLostPages ? &stored.rowsFromLostPages
                                      : finding == kLeftOutUnnamed    ? &stored.leftOutUnnamed
                                                                      : nullptr) {
            *total = SaturatingSum(*total, number);
        } else if (name.empty()) {
            continue;  // every other finding names something
        } else if (finding == kTableLost) {
            // (the file's texts, whoever wrote them, as they are said)
            AddOnce(stored.tablesLost, SayableName(name));
        } else if (finding == kLeftOut && !type.empty()) {
            stored.LeaveOut(CheckFindings::Object{SayableName(type), SayableName(name)});
        } else if (finding == kJournalUnplayed) {
            AddOnce(stored.journalsUnplayed, Sayable(name));
        } else if (finding == kKeptAside) {
            stored.keptAside = Sayable(name);
        }
    }
    // What is lost is lost from a damaged file.
    stored.fileDamaged =
        stored.fileDamaged || stored.rowsLost > 0 || stored.stretchesLost > 0 || stored.schemaEntriesLost > 0;
    f.Merge(stored);
}

int LeaveFindingsOut(sqlite3* copy) {
    return sqlite3_exec(copy, "DROP TABLE IF EXISTS FileCheckFindings", nullptr, nullptr, nullptr);
}

}  // namespace kestrum_opening
