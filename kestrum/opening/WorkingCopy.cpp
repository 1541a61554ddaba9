// The check a drawing's file passes before the store writes to it (see WorkingCopy.h), and the
// working copies it makes: through SQLite's online backup when every page is sound, the objects
// the store never makes dropped from the copy; through the salvage of readable rows otherwise,
// read from the file's pages as data.
// Working copies made here are remembered by their file's identity, size and time of change, so
// that opening one does not read it again.
#include "kestrum/opening/WorkingCopy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "kestrum/opening/Header.h"
#include "kestrum/DatabaseInternal.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/Salvage.h"
#include "kestrum/opening/Schema.h"

namespace kestrum_opening {

using kestrum_store::ColumnText;
using kestrum_store::Statement;

bool CheckFindings::LeftOutNamed(const char* name) const {
    for (const Object& o : leftOut)
        if (sqlite3_stricmp(o.name.c_str(), name) == 0) return true;
    return false;
}

namespace {

// How long the check waits for a writer of the file (a document open elsewhere) to finish.
const int kBusyWaitMs = 10000;
// Working copies remembered at most (the oldest is forgotten first).
const size_t kRememberedCopies = 16;

// ---- working copies made here ------------------------------------------------------------------

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long changedNs = 0;
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && changedNs == o.changedNs;
    }
};

bool IdentityOf(const char* path, FileIdentity& id) {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    return true;
}

class CheckedCopies {
public:
    void Remember(const char* path, const CheckFindings& findings) {
        FileIdentity id;
        if (!IdentityOf(path, id)) return;
        std::lock_guard<std::mutex> lk(m_mutex);
        Forget(id);
        m_copies.push_back({id, findings});
        if (m_copies.size() > kRememberedCopies) m_copies.pop_front();
    }
    // The findings of the copy at path when it is one made here and unchanged since; `take` forgets it.
    bool Find(const char* path, CheckFindings& findings, bool take) {
        FileIdentity id;
        if (!IdentityOf(path, id)) return false;
        std::lock_guard<std::mutex> lk(m_mutex);
        for (auto it = m_copies.begin(); it != m_copies.end(); ++it) {
            if (!(it->id == id)) continue;
            findings = it->findings;
            if (take) m_copies.erase(it);
            return true;
        }
        return false;
    }

private:
    void Forget(const FileIdentity& id) {
        for (auto it = m_copies.begin(); it != m_copies.end(); ++it)
            if (it->id.device == id.device && it->id.inode == id.inode) {
                m_copies.erase(it);
                return;
            }
    }
    struct Copy {
        FileIdentity id;
        CheckFindings findings;
    };
    std::mutex m_mutex;
    std::deque<Copy> m_copies;
};

CheckedCopies& Remembered() {
    static CheckedCopies* copies = new CheckedCopies;  // lives as long as the process
    return *copies;
}

// ---- reading the file ------------------------------------------------------------------------

// A database connection closed when it goes out of scope.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void Close() {
        if (db != nullptr) sqlite3_close_v2(db);
        db = nullptr;
    }
};

// Opens the file for reading, as the store reads documents: no schema function or trigger runs.
// Opened for writing when it may be, so that SQLite rolls back a journal a crash left beside it.
int OpenToRead(const char* path, Connection& c) {
    int rc = sqlite3_open_v2(path, &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        c.Close();
        rc = sqlite3_open_v2(path, &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) return rc;
    HardenConnection(c.db, ConnectionRole::ReadFile);
    sqlite3_busy_timeout(c.db, kBusyWaitMs);
    return SQLITE_OK;
}

// Opens (making it) the file a copy is written to, emptied first.
int OpenToWrite(const char* path, Connection& c) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return SQLITE_CANTOPEN;
    ::close(fd);
    const int rc = sqlite3_open_v2(path, &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return rc;
    HardenConnection(c.db, ConnectionRole::WriteCopy);
    // Written once, whole, and synced by its maker; nobody reads it before.
    sqlite3_exec(c.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

// What the examination of a file found.
struct Examined {
    bool headerDamaged = false;
    bool pagesDamaged = false;
    std::vector<CheckFindings::Object> foreign;
    Connection source;  // open in a read transaction, unless the header is damaged
    bool NeedsCopy() const { return headerDamaged || pagesDamaged || !foreign.empty(); }
};

// The schema objects of db the store never makes.
std::vector<CheckFindings::Object> ForeignObjects(sqlite3* db) {
    std::vector<CheckFindings::Object> found;
    Statement st(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    if (!st.ok()) return found;
    while (st.step() == SQLITE_ROW) {
        const std::string type = ColumnText(st.get(), 0), name = ColumnText(st.get(), 1),
                          table = ColumnText(st.get(), 2);
        const bool statistics = type == "table" && sqlite3_strnicmp(name.c_str(), "sqlite_stat", 11) == 0;
        bool foreign = type == "trigger" || type == "view" || statistics;
        if (type == "index" && sqlite3_column_type(st.get(), 3) != SQLITE_NULL) {
            // An index of the store's name must be the store's; no other index may sit on a store
            // table (a unique one would make the store's writes replace rows) or take a table's name.
            const StoreIndex* own = FindStoreIndex(name.c_str());
            foreign = own != nullptr
                          ? !IsStoreIndexAsMade(db, *own)
                          : FindStoreTable(table.c_str()) != nullptr || FindStoreTable(name.c_str()) != nullptr;
        }
        if (foreign) found.push_back({type, name});
    }
    return found;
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

int Examine(const char* path, Examined& e, std::string& why) {
    switch (CheckDatabaseFile(path, &why)) {
    case DatabaseHeader::NotADatabase:
        return -1;
    case DatabaseHeader::Damaged:
        std::fprintf(stderr, "kestrum: \"%s\": %s\n", path, why.c_str());
        why.clear();
        e.headerDamaged = true;
        return 0;
    case DatabaseHeader::Sound:
        break;
    }
    if (OpenToRead(path, e.source) != SQLITE_OK) {
        why = std::string("the file cannot be read: ") +
              (e.source.db != nullptr ? sqlite3_errmsg(e.source.db) : "out of memory");
        return -1;
    }
    // One read transaction for the check and the copy: what is copied is what was checked.
    sqlite3_exec(e.source.db, "BEGIN", nullptr, nullptr, nullptr);
    std::string problem;
    e.pagesDamaged = !PagesSound(e.source.db, problem);
    if (e.pagesDamaged) {
        std::replace(problem.begin(), problem.end(), '\n', ' ');
        std::fprintf(stderr, "kestrum: \"%s\": pages of the file are damaged: %s\n", path, problem.c_str());
    } else {
        e.foreign = ForeignObjects(e.source.db);
    }
    return 0;
}

// ---- writing the working copy -------------------------------------------------------------------

int CopyPages(sqlite3* source, sqlite3* copy) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (backup == nullptr) return sqlite3_extended_errcode(copy);
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Drops the objects the store never makes from the copy; false when one cannot be dropped.
bool DropForeign(sqlite3* copy, const std::vector<CheckFindings::Object>& objects) {
    for (const CheckFindings::Object& o : objects) {
        const std::string kind = o.type == "trigger" ? "TRIGGER"
                                 : o.type == "view"  ? "VIEW"
                                 : o.type == "index" ? "INDEX"
                                                     : "TABLE";
        const std::string sql = "DROP " + kind + " IF EXISTS main." + QuotedName(o.name);
        if (sqlite3_exec(copy, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    }
    return true;
}

// Fills destination from what e found, and records in findings what was done.
int WriteCopy(const char* path, Examined& e, const char* destination, CheckFindings& findings, std::string& why) {
    Connection copy;
    if (OpenToWrite(destination, copy) != SQLITE_OK) {
        why = std::string("the working copy cannot be made: ") +
              (copy.db ? sqlite3_errmsg(copy.db) : std::strerror(errno));
        return -1;
    }
    if (!e.headerDamaged && !e.pagesDamaged) {
        if (CopyPages(e.source.db, copy.db) == SQLITE_OK && DropForeign(copy.db, e.foreign)) {
            findings.leftOut = e.foreign;
            return 0;
        }
        // What cannot be dropped is left out of a copy made row by row.
        copy.Close();
        if (OpenToWrite(destination, copy) != SQLITE_OK) {
            why = std::string("the working copy cannot be made: ") + std::strerror(errno);
            return -1;
        }
    }
    // The file as it stands is read page by page: nothing of it reaches SQLite.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = std::string("the file cannot be read: ") + std::strerror(errno);
        return -1;
    }
    SalvageReport report;
    const int rc = SalvageFile(fd, copy.db, report, why);
    ::close(fd);
    if (rc != 0) return -1;
    if (report.rowsCopied == 0 && report.AnythingLost()) {
        why = "the drawing is damaged beyond reading (none of its strokes, layers or history can be read)";
        return -1;
    }
    findings.fileDamaged = true;
    findings.rowsRead = report.rowsCopied;
    findings.rowsFromLostPages = report.rowsFromLostPages;
    findings.rowsLost = report.rowsLost;
    findings.stretchesLost = report.pagesLost;
    findings.schemaEntriesLost = report.schemaEntriesLost;
    findings.tablesLost = report.tablesLost;
    for (const std::string& object : report.leftOut) {
        const size_t space = object.find(' ');
        findings.leftOut.push_back({object.substr(0, space), object.substr(space + 1)});
    }
    std::fprintf(stderr,
                 "kestrum: \"%s\": made again from what could be read: %lld rows read (%lld of them on pages no "
                 "table reached), %lld rows and %lld pages of rows lost, %lld entries of its list of tables lost%s\n",
                 path, report.rowsCopied, report.rowsFromLostPages, report.rowsLost, report.pagesLost,
                 report.schemaEntriesLost, report.tablesLost.empty() ? "" : ", some tables lost whole");
    return 0;
}

bool SyncFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

void SayLeftOut(const char* path, const CheckFindings& findings) {
    for (const CheckFindings::Object& o : findings.leftOut)
        std::fprintf(stderr, "kestrum: \"%s\": its %s %s was not made by Pelorin; it is left out of the copy opened\n",
                     path, o.type.c_str(), o.name.c_str());
}

// The first name path.damaged, path.damaged-2, ... that names nothing.
std::string FreeAsideName(const std::string& path) {
    for (int n = 1; n < 1000; ++n) {
        const std::string name = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
    }
    return std::string();
}

}  // namespace

int MakeCheckedCopy(const char* source, const char* destination, CheckFindings& findings, std::string& why) {
    findings = CheckFindings();
    if (source == nullptr || destination == nullptr) {
        why = "no file was named";
        return -1;
    }
    CheckFindings earlier;
    if (Remembered().Find(source, earlier, false)) {
        // A working copy made here: copied as it is, with what was found when it was made.
        Examined e;
        if (OpenToRead(source, e.source) == SQLITE_OK) {
            sqlite3_exec(e.source.db, "BEGIN", nullptr, nullptr, nullptr);
            Connection copy;
            if (OpenToWrite(destination, copy) == SQLITE_OK && CopyPages(e.source.db, copy.db) == SQLITE_OK) {
                copy.Close();
                findings = earlier;
                findings.keptAside.clear();
                Remembered().Remember(destination, findings);
                return 0;
            }
        }
    }
    Examined e;
    if (Examine(source, e, why) != 0) return -1;
    if (WriteCopy(source, e, destination, findings, why) != 0) return -1;
    e.source.Close();
    SayLeftOut(source, findings);
    Remembered().Remember(destination, findings);
    return 0;
}

int CheckBeforeOpening(const char* path, CheckFindings& findings, std::string& why) {
    findings = CheckFindings();
    struct stat st {};
    if (::stat(path, &st) != 0) return 0;  // a new document
    if (S_ISDIR(st.st_mode)) {
        why = "the path is a folder";
        return -1;
    }
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return 0;
    if (Remembered().Find(path, findings, true)) return 0;

    Examined e;
    if (Examine(path, e, why) != 0) return -1;
    if (!e.NeedsCopy()) return 0;

    // The file is kept as it was; its working copy, made beside it, takes its name.
    const std::string target = path;
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string temporary =
        (slash == std::string::npos ? "./." + target : folder + "." + target.substr(slash + 1)) + ".checked-XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) {
        why = "the drawing is damaged and its folder cannot take a mended copy: " + std::string(std::strerror(errno));
        return -1;
    }
    ::close(fd);
    const std::string aside = FreeAsideName(target);
    bool ok = WriteCopy(path, e, temporary.c_str(), findings, why) == 0;
    e.source.Close();
    if (ok && !SyncFile(temporary.c_str())) {
        why = "the mended copy cannot be written: " + std::string(std::strerror(errno));
        ok = false;
    }
    // The file as it was gets a second name first, so that it is never without one.
    if (ok && (aside.empty() || (::link(path, aside.c_str()) != 0 && ::rename(path, aside.c_str()) != 0))) {
        why = "the drawing is damaged and cannot be kept as it was beside its mended copy: " +
              std::string(aside.empty() ? "no free name" : std::strerror(errno));
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path) != 0) {
        why = "the mended copy cannot take the drawing's place: " + std::string(std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return -1;
    }
    findings.keptAside = aside;
    SayLeftOut(path, findings);
    std::fprintf(stderr, "kestrum: \"%s\" is opened from a mended copy; the file as it was is kept as \"%s\"\n", path,
                 aside.c_str());
    return 0;
}

}  // namespace kestrum_opening
