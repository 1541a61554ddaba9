// The examination of a drawing's file and the working copy written from it (see Examination.h).
#include "kestrum/opening/Examination.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "kestrum/common/Statement.h"
#include "kestrum/kestrum.h"
#include "kestrum/opening/DrawingFile.h"
#include "kestrum/files/Header.h"
#include "kestrum/opening/Indexes.h"
#include "kestrum/opening/ListOfTables.h"
#include "kestrum/common/Names.h"
#include "kestrum/opening/Salvage.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/Schema.h"

namespace kestrum_opening {

using kestrum_common::ColumnText;
using kestrum_common::FoldedName;
using kestrum_common::IsPlainName;
using kestrum_common::NameBeginsWith;
using kestrum_common::SameName;
using kestrum_common::Sayable;
using kestrum_common::SayableName;
using kestrum_common::SayablePath;
using kestrum_common::Statement;
using kestrum_files::CheckDatabaseFile;
using kestrum_files::ColumnOfTable;
using kestrum_files::DatabaseHeader;
using kestrum_files::FindStoreIndex;
using kestrum_files::FindStoreTable;
using kestrum_files::GeneratedColumns;
using kestrum_files::kCheckOfTable;
using kestrum_files::kGeneratedColumn;
using kestrum_files::MayDeclareCheck;
using kestrum_files::QuotedName;
using kestrum_files::StoreIndex;

namespace {

const char kVirtualTable[] = "virtual table";
// The memory the copy's connection sorts the rows of an index in before it spills to a file
// (negative: in KiB), set once its pages are written (a page copy needs no more than the least).
const char kIndexingCache[] = "PRAGMA cache_size = -65536";

// Whether a table's entry of the schema makes a virtual table: it has no pages of its own, or its
// statement says VIRTUAL before its arguments.
bool IsVirtualTable(const std::string& sql, long long rootPage) {
    if (rootPage == 0) return true;
    std::string word;
    for (size_t i = 0; i <= sql.size() && (i == sql.size() || sql[i] != '('); ++i) {
        const unsigned char c = i < sql.size() ? static_cast<unsigned char>(sql[i]) : ' ';
        if (std::isalnum(c) || c == '_') {
            word += static_cast<char>(c);  // (its letters' case left to SameName: the locale's is not SQL's)
            continue;
        }
        if (SameName(word, "VIRTUAL")) return true;
        word.clear();
    }
    return false;
}

// Whether a text holds a NUL byte, where SQLite, which reads the list of tables' texts as C
// strings, takes it to end.
bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The name of an entry as SQLite knows it, with what it names: tables and views share their
// names, indexes and triggers have names of their own. SQLite reads the list's texts up to a NUL
// byte, and compares names as Names.h does.
std::string NameToSqlite(const std::string& type, const std::string& name) {
    const std::string kind = type == "view" ? "table" : type;
    return kind + '\0' + FoldedName(name.substr(0, name.find('\0')));
}

// The schema objects of db the store never makes; virtual says whether a virtual table is among
// them, misread whether an entry of the list of tables is one SQLite reads otherwise than it
// stands: a text holding a NUL byte (SQLite's end of it), a type in capitals (which SQLite takes
// for its own, but whose entry its DROP does not remove), or a name another entry bears too (one
// name, two objects: which one SQLite takes is the list's order, not what they hold).
std::vector<CheckFindings::Object> ForeignObjects(sqlite3* db, bool& virtualTable, bool& misread) {
    std::vector<CheckFindings::Object> found;
    Statement st(db, "SELECT type, name, tbl_name, sql, rootpage FROM sqlite_master");
    if (!st.ok()) return found;
    std::unordered_set<std::string> named;
    while (st.step() == SQLITE_ROW) {
        // (its type as SQLite reads it, in any letter case: "TRIGGER" is a trigger's)
        const std::string stored = ColumnText(st.get(), 0), type = FoldedName(stored), name = ColumnText(st.get(), 1),
                          table = ColumnText(st.get(), 2), sql = ColumnText(st.get(), 3);
        if (stored != type || HoldsNul(type) || HoldsNul(name) || HoldsNul(table) || HoldsNul(sql)) misread = true;
        if (!named.insert(NameToSqlite(type, name)).second) misread = true;
        const bool statistics = type == "table" && NameBeginsWith(name, "sqlite_stat");
        if (type == "table" && !statistics && IsVirtualTable(sql, sqlite3_column_int64(st.get(), 4))) {
            found.push_back({kVirtualTable, name});
            virtualTable = true;
            continue;
        }
        // (the index SQLite keeps for a table's key goes with its table)
        const bool tablesOwnIndex = type == "index" && sqlite3_column_type(st.get(), 3) == SQLITE_NULL;
        // An object whose name is none the store makes (Names.h) is left out, a table too.
        bool foreign = type == "trigger" || type == "view" || statistics || (!IsPlainName(name) && !tablesOwnIndex);
        // A table of the findings' name is the store's (what of it cannot be proved is passed
        // over, never a reason to copy the drawing); one of a store index's name is none (the
        // store's index is made again under its name).
        if (type == "table" && IsFindingsTable(db, name)) foreign = false;
        if (type == "table" && FindStoreIndex(name) != nullptr) foreign = true;
        if (type == "index" && !tablesOwnIndex && !foreign) {
            // An index of the store's name must be the store's; no other index may sit on a store
            // table (a unique one would make the store's writes replace rows), on its table of
            // findings, or take a table's name.
            const StoreIndex* own = FindStoreIndex(name);
            foreign = own != nullptr ? !IsStoreIndexAsMade(db, *own, table)
                                     : FindStoreTable(table) != nullptr || FindStoreTable(name) != nullptr ||
                                           SameName(table, kFindingsTableName);
        }
        if (foreign) found.push_back({type, name});
    }
    return found;
}

// The expressions stored in db's definitions that SQLite evaluates when it checks or reads rows
// (Schema.h): its generated columns, named in found, and whether a table may declare a CHECK.
// Read from the list of tables and the definitions SQLite parsed; no row is read. A virtual
// table's columns are not asked for (that would connect it, running its module's code).
bool StoredExpressions(sqlite3* db, std::vector<CheckFindings::Object>& found) {
    bool any = false;
    Statement st(db, "SELECT name, sql, rootpage FROM sqlite_master WHERE sql IS NOT NULL");
    if (!st.ok()) return false;
    // (every entry whatever its type says: SQLite makes what its statement says)
    while (st.step() == SQLITE_ROW) {
        const std::string name = ColumnText(st.get(), 0), sql = ColumnText(st.get(), 1);
        if (MayDeclareCheck(sql)) any = true;
        if (IsVirtualTable(sql, sqlite3_column_int64(st.get(), 2))) continue;
        for (const std::string& column : GeneratedColumns(db, name)) {
            found.push_back({kGeneratedColumn, ColumnOfTable(column, name)});
            any = true;
        }
    }
    return any;
}

// Whether SQLite's quick check finds every page of db sound; problem receives its first finding.
bool PagesSound(sqlite3* db, std::string& problem) {
    Statement st(db, "PRAGMA quick_check");
    if (!st.ok()) {
        problem = sqlite3_errmsg(db);
        return false;
    }
    const int rc = st.step();
    problem = rc == SQLITE_ROW ? ColumnText(st.get(), 0) : sqlite3_errmsg(db);
    if (rc != SQLITE_ROW || problem != "ok") return false;
    return st.step() == SQLITE_DONE;
}

int CopyPages(sqlite3* source, sqlite3* copy) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (backup == nullptr) return sqlite3_extended_errcode(copy);
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Drops the objects the store never makes from the copy (no virtual table among them): an SQLite
// result code.
int DropForeign(sqlite3* copy, const std::vector<CheckFindings::Object>& objects) {
    for (const CheckFindings::Object& o : objects) {
        const std::string kind = o.type == "trigger" ? "TRIGGER"
                                 : o.type == "view"  ? "VIEW"
                                 : o.type == "index" ? "INDEX"
                                                     : "TABLE";
        const std::string sql = "DROP " + kind + " IF EXISTS main." + QuotedName(o.name);
        const int rc = sqlite3_exec(copy, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// "virtual table v", "trigger t1", ... as the salvage names what it left out.
CheckFindings::Object ObjectNamed(const std::string& said) {
    // (the types of more than one word)
    for (const char* type : {kVirtualTable, kGeneratedColumn, kCheckOfTable}) {
        const std::string prefix = std::string(type) + " ";
        if (said.compare(0, prefix.size(), prefix) == 0) return {type, said.substr(prefix.size())};
    }
    const size_t space = said.find(' ');
    return {said.substr(0, space), space == std::string::npos ? std::string() : said.substr(space + 1)};
}

// An object of the file as the findings name it.
CheckFindings::Object Said(const CheckFindings::Object& o) { return {SayableName(o.type), SayableName(o.name)}; }

// The bytes of the file open at fd.
long long FileBytes(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

long long QueryNumber(sqlite3* db, const char* sql) {
    Statement st(db, sql);
    return st.ok() && st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

// Holds the copy to the working copy's bound for a file of fileBytes, as pages SQLite will not
// write past: whatever is made from here on (the indexes) fails as on a full disk at the bound.
void HoldToBound(sqlite3* copy, long long fileBytes) {
    const long long pageBytes = QueryNumber(copy, "PRAGMA page_size");
    if (pageBytes <= 0) return;
    const std::string sql = "PRAGMA max_page_count = " + std::to_string(WorkingCopyBound(fileBytes) / pageBytes);
    sqlite3_exec(copy, sql.c_str(), nullptr, nullptr, nullptr);
}

// Whether a write to the copy that failed as on a full disk met the bound HoldToBound set: the
// disk holds room for the copy up to it.
bool MetBound(sqlite3* copy, int copyFd) {
    struct statvfs disk {};
    const long long room = QueryNumber(copy, "PRAGMA max_page_count") * QueryNumber(copy, "PRAGMA page_size") -
                           QueryNumber(copy, "PRAGMA page_count") * QueryNumber(copy, "PRAGMA page_size");
    return ::fstatvfs(copyFd, &disk) == 0 &&
           static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize) >= room;
}

std::string Failed(const char* what, sqlite3* db, int rc) {
    return std::string(what) + ": " +
           (db != nullptr && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

int Examine(const DrawingFile& drawing, Examination& e, std::string& why) {
    e.fd = drawing.Fd();
    switch (CheckDatabaseFile(e.fd, &why)) {
    case DatabaseHeader::NotADatabase:
        return -1;
    case DatabaseHeader::Damaged:
        std::fprintf(stderr, "kestrum: \"%s\": %s\n", SayablePath(drawing.ResolvedPath()).c_str(), why.c_str());
        why.clear();
        e.headerDamaged = true;
        return 0;  // read page by page, whatever its header says
    case DatabaseHeader::Sound:
        break;
    }
    // Before SQLite reads the list of tables (at its first step, whatever is asked), it is counted
    // page by page: a list SQLite would read without end, or one longer than any drawing's, is
    // read by the salvage alone.
    const ListOfTables list = CountListOfTables(e.fd, kLongestListOfTables);
    switch (list.shape) {
    case ListOfTables::Shape::Misshapen:
        std::fprintf(stderr, "kestrum: \"%s\": %s: the drawing is made again from its rows\n",
                     SayablePath(drawing.ResolvedPath()).c_str(), list.why.c_str());
        e.pagesDamaged = true;
        return 0;
    case ListOfTables::Shape::Longer:
        std::fprintf(stderr,
                     "kestrum: \"%s\": its list of tables holds more than %llu entries (a drawing holds a "
                     "handful): the drawing is made again from its rows, without what Pelorin never makes\n",
                     SayablePath(drawing.ResolvedPath()).c_str(), kLongestListOfTables);
        e.listTooLong = true;
        return 0;
    case ListOfTables::Shape::Sound:
        break;
    }
    e.source = OpenAsItStands(e.fd, why);
    if (e.source == nullptr) return -1;
    // One read transaction for the check and the copy: what is copied is what was checked.
    sqlite3_exec(e.source.get(), "BEGIN", nullptr, nullptr, nullptr);
    // Before SQLite checks any row: the check evaluates every stored expression of every row.
    e.storedExpression = StoredExpressions(e.source.get(), e.expressions);
    if (e.storedExpression) {
        std::fprintf(stderr,
                     "kestrum: \"%s\": it holds expressions SQLite would run on its rows (generated columns or "
                     "checks, which Pelorin never makes): the drawing is made again from its rows, without them\n",
                     SayablePath(drawing.ResolvedPath()).c_str());
        return 0;
    }
    std::string problem;
    e.pagesDamaged = !PagesSound(e.source.get(), problem);
    if (e.pagesDamaged) {
        // (SQLite's finding names objects of the file)
        std::fprintf(stderr, "kestrum: \"%s\": pages of the file are damaged: %s\n",
                     SayablePath(drawing.ResolvedPath()).c_str(), Sayable(problem).c_str());
    } else {
        e.foreign = ForeignObjects(e.source.get(), e.virtualTable, e.listMisread);
        if (e.listMisread)
            std::fprintf(
                stderr,
                "kestrum: \"%s\": its list of tables holds an entry SQLite reads otherwise than it stands (a "
                "text with a NUL byte in it, a type in capitals, or a name another entry bears too): the drawing "
                "is made again from its rows\n",
                SayablePath(drawing.ResolvedPath()).c_str());
    }
    return 0;
}

bool ExaminedIndexesSound(const Examination& e) { return StoreIndexesMatchRows(e.source.get()); }

namespace {

enum class PageCopy { Written, EntriesLeft, Failed };

// Copies the pages of the file examined into the copy and drops what the store never makes:
// Written; EntriesLeft when the copy's list of tables still holds an entry of what was dropped
// (SQLite's DROP removes the entry under the name it knows the object by, which its definition
// gives: an entry naming it in other letters outlives it, and would make it again at the next
// open); Failed, with a ZPD_COPY_ code and why.
PageCopy CopyPageByPage(Examination& e, sqlite3* copy, int& status, std::string& why) {
    int rc;
    if ((rc = CopyPages(e.source.get(), copy)) != SQLITE_OK) {
        why = Failed("the working copy cannot be written", copy, rc);
        status = (rc & 0xFF) == SQLITE_FULL || rc == SQLITE_IOERR_WRITE ? ZPD_COPY_WRITE_FAILED : ZPD_COPY_READ_FAILED;
        return PageCopy::Failed;
    }
    if ((rc = DropForeign(copy, e.foreign)) != SQLITE_OK) {
        why = Failed("what Pelorin never makes cannot be left out of the working copy", copy, rc);
        status = ZPD_COPY_WRITE_FAILED;
        return PageCopy::Failed;
    }
    bool virtualTable = false, misread = false;
    return ForeignObjects(copy, virtualTable, misread).empty() && !misread ? PageCopy::Written : PageCopy::EntriesLeft;
}

}  // namespace

int WriteWorkingCopy(const char* path, Examination& e, int copyFd, CheckFindings& findings, std::string& why) {
    Connection copy = OpenCopyToWrite(copyFd, why);
    if (copy == nullptr) return ZPD_COPY_WRITE_FAILED;
    int rc;
    // (a copy of the pages leaves out a few objects, each dropped with a reading of the list)
    bool rowByRow = e.headerDamaged || e.pagesDamaged || e.virtualTable || e.listMisread || e.listTooLong ||
                    e.storedExpression || e.foreign.size() > kMostObjectsDropped;
    if (!rowByRow) {
        const CheckFindings before = findings;
        // What an earlier check found stays with the drawing, told once with what this one found.
        ReadStoredFindings(e.source.get(), findings);
        int status = ZPD_COPY_OK;
        switch (CopyPageByPage(e, copy.get(), status, why)) {
        case PageCopy::Written:
            for (const CheckFindings::Object& o : e.foreign) findings.LeaveOut(Said(o));
            break;
        case PageCopy::EntriesLeft:
            // Made again from the start, row by row, where no entry is copied.
            findings = before;
            copy.reset();
            if (::ftruncate(copyFd, 0) != 0) {
                why = std::string("the working copy cannot be written: ") + std::strerror(errno);
                return ZPD_COPY_WRITE_FAILED;
            }
            copy = OpenCopyToWrite(copyFd, why);
            if (copy == nullptr) return ZPD_COPY_WRITE_FAILED;
            rowByRow = true;
            break;
        case PageCopy::Failed:
            return status;
        }
    }
    if (rowByRow) {
        // The file is read page by page, as data: nothing of it reaches SQLite.
        e.source.reset();
        SalvageReport report;
        if (SalvageFile(e.fd, copy.get(), report, why) != 0) return ZPD_COPY_READ_FAILED;
        if (report.rowsCopied == 0 && report.AnythingLost()) {
            why = "the drawing is damaged beyond reading (none of its strokes, layers or history can be read)";
            return ZPD_COPY_READ_FAILED;
        }
        // What an earlier check found, in the rows read, stays with the drawing, when it is proved;
        // its table is no object the store never makes, nor a table lost, whatever was read of it.
        ReadStoredFindings(copy.get(), findings);
        CheckFindings found;
        // Each object once, whether the examination or the salvage found it: what was met is kept
        // by its type and name (a NUL byte between, which neither holds as it is said), since
        // the findings name a few and count the rest.
        std::unordered_set<std::string> met;
        const auto leaveOut = [&met, &found, &copy](const CheckFindings::Object& o) {
            if (o.type == "table" && IsFindingsTable(copy.get(), o.name)) return;
            if (met.insert(o.type + '\0' + o.name).second) found.LeaveOut(o);
        };
        // (a list of tables misread is damage of the file's, as a damaged page is: every copy of
        // it is made from its rows, and each says so)
        found.fileDamaged = e.headerDamaged || e.pagesDamaged || e.listMisread;
        found.rowsRead = report.rowsCopied;
        found.rowsFromLostPages = report.rowsFromLostPages;
        found.rowsLost = report.rowsLost;
        found.stretchesLost = report.pagesLost;
        found.schemaEntriesLost = report.schemaEntriesLost;
        for (const std::string& table : report.tablesLost)
            if (!IsFindingsTable(copy.get(), table)) found.tablesLost.push_back(table);
        for (const CheckFindings::Object& o : e.foreign) leaveOut(Said(o));
        for (const CheckFindings::Object& o : e.expressions) leaveOut(Said(o));
        for (const std::string& object : report.leftOut) leaveOut(ObjectNamed(object));
        findings.Merge(found);
        if (found.fileDamaged)
            std::fprintf(stderr,
                         "kestrum: \"%s\": made again from what could be read: %lld rows read (%lld of them on "
                         "pages no table reached), %lld rows and %lld pages of rows lost, %lld entries of its list "
                         "of tables lost%s\n",
                         SayablePath(path).c_str(), report.rowsCopied, report.rowsFromLostPages, report.rowsLost,
                         report.pagesLost, report.schemaEntriesLost,
                         report.tablesLost.empty() ? "" : ", some tables lost whole");
        if (report.rowsSetAside > 0)
            std::fprintf(stderr,
                         "kestrum: \"%s\": %lld rows of tables that SQLite takes for one of Pelorin's are left "
                         "out of the copy (another entry of the name, whose rows read as Pelorin's, is taken, or "
                         "the name is none Pelorin makes); the file as it was keeps them\n",
                         SayablePath(path).c_str(), report.rowsSetAside);
    }
    sqlite3_exec(copy.get(), kIndexingCache, nullptr, nullptr, nullptr);
    HoldToBound(copy.get(), FileBytes(e.fd));
    if ((rc = MakeStoreIndexesAgain(copy.get())) != SQLITE_OK) {
        why = (rc & 0xFF) == SQLITE_FULL && MetBound(copy.get(), copyFd)
                  ? "the drawing's indexes, made again, would take the working copy past " +
                        std::to_string(kWorkingCopyGrowth) + " times the drawing's size: its keys are none a " +
                        "drawing holds"
                  : Failed("the working copy's indexes cannot be made", copy.get(), rc);
        return ZPD_COPY_WRITE_FAILED;
    }
    if ((rc = LeaveFindingsOut(copy.get())) != SQLITE_OK || (rc = StoreFindings(copy.get(), findings)) != SQLITE_OK) {
        why = Failed("what the check found cannot be stored in the working copy", copy.get(), rc);
        return ZPD_COPY_WRITE_FAILED;
    }
    sqlite3* written = copy.release();
    if ((rc = sqlite3_close(written)) != SQLITE_OK) {
        sqlite3_close_v2(written);
        why = Failed("the working copy cannot be written", nullptr, rc);
        return ZPD_COPY_WRITE_FAILED;
    }
    return ZPD_COPY_OK;
}

void SayLeftOut(const char* path, const CheckFindings& findings) {
    for (const CheckFindings::Object& o : findings.leftOut)
        std::fprintf(stderr, "kestrum: \"%s\": its %s %s was not made by Pelorin; it is left out of the copy opened\n",
                     SayablePath(path).c_str(), SayableName(o.type).c_str(), SayableName(o.name).c_str());
    if (findings.leftOutUnnamed > 0)
        std::fprintf(stderr,
                     "kestrum: \"%s\": %lld more objects of it were not made by Pelorin; they are left out of the "
                     "copy opened\n",
                     SayablePath(path).c_str(), findings.leftOutUnnamed);
    for (const std::string& journal : findings.journalsUnplayed)
        std::fprintf(stderr,
                     "kestrum: \"%s\": %s beside it bears the name of its journal or log but is not the "
                     "drawing's own; it is never played into it, and the drawing is read as it stands on disk\n",
                     SayablePath(path).c_str(), SayablePath(journal).c_str());
}

}  // namespace kestrum_opening
