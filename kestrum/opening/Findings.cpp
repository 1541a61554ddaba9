// What the check found, and its table in the working copy (see Findings.h). One row a finding:
// what it is, the type and name of the object or file it is about, and a number (rows lost). The
// first row holds the proof of the others as its name: their keyed digest under this user's key
// (FindingsKey.h), of their exact stored form; the rows are read only when a key of this user's
// gives that digest.
#include "kestrum/opening/Findings.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "kestrum/common/Statement.h"
#include "kestrum/opening/FindingsKey.h"
#include "kestrum/common/HmacSha256.h"
#include "kestrum/common/Names.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/Schema.h"

namespace kestrum_opening {

using kestrum_common::ColumnText;
using kestrum_common::HmacSha256Hex;
using kestrum_common::SameDigest;
using kestrum_common::SameName;
using kestrum_common::Sayable;
using kestrum_common::SayableName;
using kestrum_common::Statement;
using kestrum_files::FindStoreTable;
using kestrum_files::StoreTable;
using kestrum_files::TableShape;

const char kFindingsTableName[] = "FileCheckFindings";

namespace {

// (its columns declared without types, as a copy made row by row declares a table it does not know
// (SalvageCopy.cpp): what it read of an earlier check's table is then found in the store's shape)
const StoreTable kFindingsTable = {kFindingsTableName,
                                   "CREATE TABLE IF NOT EXISTS FileCheckFindings(finding, type, name, number);",
                                   {{"finding", false}, {"type", false}, {"name", false}, {"number", false}},
                                   4,
                                   0};

// What a row says.
const char kProof[] = "proof";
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
// What the digest of the rows begins with, so that it proves rows of findings and nothing else.
const char kProofLabel[] = "pelorin file check findings 1";
// A proof: a digest, as hex digits.
const size_t kProofDigits = 64;

template <typename T>
void AddOnce(std::vector<T>& list, const T& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// a + b, held at the largest number (both not negative).
long long SaturatingSum(long long a, long long b) { return b > LLONG_MAX - a ? LLONG_MAX : a + b; }

// A row of the table of findings, as it is stored.
struct StoredRow {
    std::string finding, type, name;
    long long number;
};

// The proof of rows under key: their keyed digest, of their exact stored form (every value, its
// length first, row after row), after the label.
std::string ProofOf(const std::string& key, const std::vector<StoredRow>& rows) {
    std::string form(kProofLabel, sizeof kProofLabel);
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
    return HmacSha256Hex(key, form);
}

// The rows of db's table of findings (of the store's shape) that this library stored for this
// user, into rows, the proof taken off: true when the first row is a proof that the rest give
// under a key of this user's; each of the types stored, no text longer and no more rows than a
// check writes, in the order stored.
bool ReadProvedRows(sqlite3* db, std::vector<StoredRow>& rows) {
    Statement st(db, "SELECT finding, type, name, number FROM FileCheckFindings ORDER BY rowid LIMIT ?");
    if (!st.ok()) return false;
    st.bindInt(1, kMostRowsRead + 1);
    rows.clear();
    while (st.step() == SQLITE_ROW) {
        if (rows.size() == size_t(kMostRowsRead)) return false;
        for (int i = 0; i < 3; ++i)
            if (sqlite3_column_type(st.get(), i) != SQLITE_TEXT || sqlite3_column_bytes(st.get(), i) > kLongestText)
                return false;
        if (sqlite3_column_type(st.get(), 3) != SQLITE_INTEGER) return false;
        rows.push_back(StoredRow{ColumnText(st.get(), 0), ColumnText(st.get(), 1), ColumnText(st.get(), 2),
                                 sqlite3_column_int64(st.get(), 3)});
    }
    if (rows.empty() || rows[0].finding != kProof || !rows[0].type.empty() || rows[0].number != 0 ||
        rows[0].name.size() != kProofDigits)
        return false;
    const std::string proof = rows[0].name;
    rows.erase(rows.begin());
    for (const std::string& key : FindingsKeysToProve())
        if (SameDigest(ProofOf(key, rows), proof)) return true;
    return false;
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

bool IsFindingsTable(sqlite3*, std::string_view name) { return SameName(name, kFindingsTableName); }

int StoreFindings(sqlite3* copy, const CheckFindings& f) {
    if (!f.Any()) return SQLITE_OK;
    // (findings no later open could prove are not stored: the copy is not written)
    const std::string key = FindingsKeyToStore();
    if (key.empty()) return SQLITE_ERROR;
    std::vector<StoredRow> rows;
    auto row = [&rows](const char* finding, const std::string& type, const std::string& name, long long number) {
        rows.push_back(StoredRow{finding, type, name, number});
    };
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
    // (no more rows are stored than are ever read, the proof among them: it proves all of them)
    if (rows.size() > size_t(kMostRowsRead) - 1) rows.resize(size_t(kMostRowsRead) - 1);
    // The proof first, the row read for it.
    rows.insert(rows.begin(), StoredRow{kProof, "", ProofOf(key, rows), 0});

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
    return SQLITE_OK;
}

bool ReadStoredFindings(sqlite3* db, CheckFindings& f) {
    // None stored, a table of another shape, or rows this library did not store for this user.
    std::vector<StoredRow> rows;
    if (ShapeOf(db, kFindingsTable) != TableShape::Store || !ReadProvedRows(db, rows)) return false;
    CheckFindings stored;
    for (const StoredRow& r : rows) {
        const std::string& finding = r.finding;
        const long long number = r.number > 0 ? r.number : 0;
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
        } else if (r.name.empty()) {
            continue;  // every other finding names something
        } else if (finding == kTableLost) {
            // (stored as they are said; said so again, whatever a later library makes of them)
            AddOnce(stored.tablesLost, SayableName(r.name));
        } else if (finding == kLeftOut && !r.type.empty()) {
            stored.LeaveOut(CheckFindings::Object{SayableName(r.type), SayableName(r.name)});
        } else if (finding == kJournalUnplayed) {
            AddOnce(stored.journalsUnplayed, Sayable(r.name));
        } else if (finding == kKeptAside) {
            stored.keptAside = Sayable(r.name);
        }
    }
    // What is lost is lost from a damaged file.
    stored.fileDamaged =
        stored.fileDamaged || stored.rowsLost > 0 || stored.stretchesLost > 0 || stored.schemaEntriesLost > 0;
    f.Merge(stored);
    return true;
}

int LeaveFindingsOut(sqlite3* copy) {
    return sqlite3_exec(copy, "DROP TABLE IF EXISTS FileCheckFindings", nullptr, nullptr, nullptr);
}

}  // namespace kestrum_opening
