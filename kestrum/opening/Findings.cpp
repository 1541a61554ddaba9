// What the check found, and its table in the working copy (see Findings.h). One row a finding:
// what it is, the type and name of the object or file it is about, and a number (rows lost). The
// first row holds the copy's token (FindingsTokens.h) as its name: the table is believed only when
// the token is registered for this user for exactly the rows it holds.
#include "kestrum/opening/Findings.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "kestrum/DatabaseInternal.h"
#include "kestrum/opening/FindingsTokens.h"
#include "kestrum/opening/Names.h"
#include "kestrum/opening/Sayable.h"
#include "kestrum/opening/Schema.h"
#include "kestrum/opening/Sha256.h"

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

// A row of the table of findings, as it is stored.
struct StoredRow {
    std::string finding, type, name;
    long long number;
};

// The digest of rows in their exact stored form: every value, its length first, row after row.
std::string DigestOf(const std::vector<StoredRow>& rows) {
    std::string form;
    const auto put = [&form](unsigned long long n) {
        for (int shift = 56; shift >= 0; shift -= 8) form += static_cast<char>((n >> shift) & 0xFF);
    };
    for (const StoredRow& r : rows) {
        for (const std::string* text : {&r.finding, &r.type, &r.name}) {
            put(text->size());
            form += *text;
        }
        put(static_cast<unsigned long long>(r.number));
    }
    return Sha256Hex(form);
}

// Whether db's table of findings (of the store's shape) holds rows this library stored for this
// user under a token registered for exactly those rows: each of the types it stores, no text longer
// and no more rows than a check writes, in the order stored, the token in the first.
bool RowsBelieved(sqlite3* db) {
    Statement st(db, "SELECT finding, type, name, number FROM FileCheckFindings ORDER BY rowid LIMIT ?");
    if (!st.ok()) return false;
    st.bindInt(1, kMostRowsRead + 1);
    std::vector<StoredRow> rows;
    while (st.step() == SQLITE_ROW) {
        if (rows.size() == size_t(kMostRowsRead)) return false;
        for (int i = 0; i < 3; ++i)
            if (sqlite3_column_type(st.get(), i) != SQLITE_TEXT || sqlite3_column_bytes(st.get(), i) > kLongestText)
                return false;
        if (sqlite3_column_type(st.get(), 3) != SQLITE_INTEGER) return false;
        rows.push_back(StoredRow{ColumnText(st.get(), 0), ColumnText(st.get(), 1), ColumnText(st.get(), 2),
                                 sqlite3_column_int64(st.get(), 3)});
    }
    return !rows.empty() && rows[0].finding == kToken && IsRegisteredFindingsToken(rows[0].name, DigestOf(rows));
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
    return SameName(name, kFindingsTableName) && ShapeOf(db, kFindingsTable) == TableShape::Store && RowsBelieved(db);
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
    const std::string token = NewFindingsToken();
    if (token.empty()) return SQLITE_ERROR;
    std::vector<StoredRow> rows;
    auto row = [&rows](const char* finding, const std::string& type, const std::string& name, long long number) {
        rows.push_back(StoredRow{finding, type, name, number});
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
    // (no more rows are stored than are ever read: the token vouches for all of them)
    if (rows.size() > size_t(kMostRowsRead)) rows.resize(size_t(kMostRowsRead));

    int rc = sqlite3_exec(copy, kFindingsTable.create, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    Statement st(copy, "INSERT INTO FileCheckFindings(finding, type, name, number) VALUES(?, ?, ?, ?)");
    if (!st.ok()) return sqlite3_errcode(copy);
    for (const StoredRow& r : rows) {
        sqlite3_bind_text(st.get(), 1, r.finding.c_str(), int(r.finding.size()), SQLITE_STATIC);
        sqlite3_bind_text(st.get(), 2, r.type.c_str(), int(r.type.size()), SQLITE_STATIC);
        sqlite3_bind_text(st.get(), 3, r.name.c_str(), int(r.name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st.get(), 4, r.number);
        if (st.step() != SQLITE_DONE) return sqlite3_errcode(copy);
        sqlite3_reset(st.get());
    }
    // The token vouches for exactly these rows, as stored.
    RegisterFindingsToken(token, DigestOf(rows));
    return SQLITE_OK;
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
