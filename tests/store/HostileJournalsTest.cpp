// Journals beside a drawing that pass for its own by who made them (the owner's, or the opener's)
// but are not ones the store writes for that drawing: one that names another file, to be read and
// removed once it is played (a file outside: the opener's own notes beside the drawing, another
// user's in that user's private folder, root's), one whose original length lies past the
// drawing's end, one laid out in another page size. Each is put beside a sound drawing and opened
// on every route (the open in place, the copy for opening, the window's recovery of its working
// copy) by every opener (the owner of a pair received whole, another user, root). Each: no file
// outside is touched, the drawing and the journal are left as they were, the drawing is read as it
// stands, and the journal is said. Beside them the drawing's own crash journal, as the store left
// it, is played on the same routes by the same openers, and the same journal made a third user's
// is not (the drawing is read torn, as it stands). And each of the library's file layers, met by
// SQLite itself with a journal naming a file outside (as one changed after it was judged), reaches
// nothing past the drawing and neither plays nor drops the journal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/files/DescriptorFileVfs.h"
#include "kestrum/files/DescriptorPathVfs.h"
#include "kestrum/files/StoreVfs.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// The owner of the drawing, and the other user (as root; each of a group of its own).
const uid_t kOwner = pelorin_test::kAnotherUser;
const uid_t kOtherUser = pelorin_test::kAnotherUser + 2;
const uid_t kThirdUser = pelorin_test::kAnotherUser + 5;

enum class Journal {
    DrawingsOwnCrash,       // the store's, left by a kill in the middle of a commit: played
    ThirdUsersCrash,        // the same, a third user's file: never played
    NamesAFileOutside,      // a record at its end names the file outside
    OriginalLengthPastEnd,  // its header gives the drawing an original length past its end
    AnotherPageSize,        // its header gives another page size than the drawing's
};
enum class Opener { OwnerOfAReceivedPair, AnotherUser, Root };
enum class Route { InPlace, CopyForOpening, RecoveryOfTheWorkingCopy };

struct JournalRow {
    const char* name;
    Journal journal;
};
const JournalRow kJournals[] = {
    {"DrawingsOwnCrashJournal", Journal::DrawingsOwnCrash},
    {"ThirdUsersCrashJournal", Journal::ThirdUsersCrash},
    {"NamingAFileOutside", Journal::NamesAFileOutside},
    {"OriginalLengthPastTheDrawingsEnd", Journal::OriginalLengthPastEnd},
    {"AnotherPageSize", Journal::AnotherPageSize},
};
struct OpenerRow {
    const char* name;
    Opener opener;
};
const OpenerRow kOpeners[] = {
    {"OwnerOfAReceivedPair", Opener::OwnerOfAReceivedPair},
    {"AnotherUser", Opener::AnotherUser},
    {"Root", Opener::Root},
};
struct RouteRow {
    const char* name;
    Route route;
};
const RouteRow kRoutes[] = {
    {"InPlace", Route::InPlace},
    {"CopyForOpening", Route::CopyForOpening},
    {"RecoveryOfTheWorkingCopy", Route::RecoveryOfTheWorkingCopy},
};

const unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

void PutBigEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
}

// A journal of the drawing at path that the store never writes, as the row makes it from one SQLite
// left for a copy of the drawing (which puts back what the drawing holds).
std::string HostileJournal(const std::string& path, Journal journal, const std::string& outside) {
    const std::string copy = path + ".scratch";
    fs::copy_file(path, copy);
    LeaveHotJournal(copy);
    std::string bytes = FileBytes(copy + "-journal");
    fs::remove(copy);
    fs::remove(copy + "-journal");
    switch (journal) {
    case Journal::NamesAFileOutside: {
        // (the record SQLite writes after a transaction over several files: the name, its length,
        // the sum of its bytes, the magic)
        uint32_t sum = 0;
        for (const char c : outside) sum += uint32_t(c);
        std::string record = outside + std::string(8, '\0');
        PutBigEndian(record, outside.size(), uint32_t(outside.size()));
        PutBigEndian(record, outside.size() + 4, sum);
        bytes += record + std::string(reinterpret_cast<const char*>(kJournalMagic), sizeof kJournalMagic);
        break;
    }
    case Journal::OriginalLengthPastEnd:
        PutBigEndian(bytes, 16, uint32_t(fs::file_size(path) / 4096 + 4096));
        break;
    case Journal::AnotherPageSize:
        PutBigEndian(bytes, 24, 1024);
        break;
    default:
        break;
    }
    return bytes;
}

void Write(const std::string& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

void Own(const std::string& path, uid_t user) {
    if (pelorin_test::RunsAsRoot()) {
        ASSERT_EQ(lchown(path.c_str(), user, gid_t(user)), 0) << path;
    }
}

// What the opener found: whether the route opened the drawing, the damage the canvas said, and the
// cells it shows (place and stroke, on both layers).
struct Seen {
    int opened = 0;
    int damage = -1;
    std::vector<int> cells;
};

std::vector<int> CellsShown(CDatabase& db) {
    std::vector<int> cells;
    for (int layer : {1, 2}) {
        STROKE_POSXY_MAP map;
        db.GetMaxStrokesInfo(1000, map, layer);
        for (const auto& c : map) cells.insert(cells.end(), {layer, c.first.posX, c.first.posY, c.second});
    }
    return cells;
}

class HostileJournals : public ::testing::TestWithParam<std::tuple<JournalRow, OpenerRow, RouteRow>> {
protected:
    void SetUp() override {
        journal = std::get<0>(GetParam()).journal;
        opener = std::get<1>(GetParam()).opener;
        route = std::get<2>(GetParam()).route;
        if ((opener != Opener::OwnerOfAReceivedPair || journal == Journal::ThirdUsersCrash) && !root)
            GTEST_SKIP() << "another user's files are made, and root opens, only where the test runs as root";
        chmod(dir.path().c_str(), 0755);
        // The drawing, its journal and the owner's notes, in a folder all may write (sticky).
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        MakeDrawing(path);
        // The files outside: the notes of the drawing's owner beside it, a file of the other user
        // in that user's private folder, a file of root's in root's.
        for (const uid_t user : {owner, other, uid_t(0)}) {
            const std::string home = Home(user);
            fs::create_directories(home + "/caches");
            fs::create_directories(home + "/state");
            for (const char* sub : {"", "/caches", "/state"}) {
                Own(home + sub, user);
                chmod((home + sub).c_str(), 0700);
            }
        }
        Write(notes, "the owner's notes\n", 0600);
        Own(notes, owner);
        Write(Home(other) + "/secret.txt", "the other user's\n", 0600);
        Own(Home(other) + "/secret.txt", other);
        Write(Home(0) + "/root.txt", "root's\n", 0600);
    }

    std::string Home(uid_t user) const { return dir.file("home-" + std::to_string(user)); }
    uid_t OpenerUid() const { return opener == Opener::Root ? 0 : opener == Opener::AnotherUser ? other : owner; }
    // The file outside the journal names: one the opener may remove.
    std::string Outside() const {
        return opener == Opener::Root          ? Home(0) + "/root.txt"
               : opener == Opener::AnotherUser ? Home(other) + "/secret.txt"
                                               : notes;
    }

    // Runs part in a child process as the opener, its caches and state in its private folder; what
    // it saw.
    Seen AsOpener(const std::function<Seen()>& part) const {
        const uid_t user = OpenerUid();
        const std::string home = Home(user);
        const std::vector<int> told = InChild(root ? user : 0, {}, [&](int channel) {
            setenv("XDG_CACHE_HOME", (home + "/caches").c_str(), 1);
            setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
            const Seen seen = part();
            const int head[2] = {seen.opened, seen.damage};
            (void)!write(channel, head, sizeof head);
            (void)!write(channel, seen.cells.data(), seen.cells.size() * sizeof(int));
        });
        Seen seen;
        if (told.size() < 2) return seen;
        seen.opened = told[0];
        seen.damage = told[1];
        seen.cells.assign(told.begin() + 2, told.end());
        return seen;
    }

    // Opens the drawing at from by the route, as the opener: the canvas's damage and cells.
    Seen Open(const std::string& from) const {
        const std::string folder = Home(OpenerUid());
        const Route r = route;
        return AsOpener([from, folder, r] {
            Seen seen;
            std::string opened = from;
            if (r != Route::InPlace) {
                opened = folder + "/working.qvdb";
                if (ZPD_CopyDocumentForOpening(from.c_str(), opened.c_str()) != ZPD_COPY_OK) return seen;
            }
            CDatabase db(opened.c_str(), 8000);
            if (!db.IsOpen()) return seen;
            seen.opened = 1;
            seen.damage = db.GetOpeningDamage();
            seen.cells = CellsShown(db);
            return seen;
        });
    }

    const bool root = pelorin_test::RunsAsRoot();
    const uid_t owner = root ? kOwner : ::geteuid();
    const uid_t other = root ? kOtherUser : ::geteuid();
    Journal journal = Journal::DrawingsOwnCrash;
    Opener opener = Opener::OwnerOfAReceivedPair;
    Route route = Route::InPlace;
    TempDir dir;
    const std::string shared = dir.file("shared"), path = shared + "/drawing.qvdb", notes = shared + "/notes.txt";
};

}  // namespace

namespace {
// What the canvas shows of the drawing at path, read alone (a copy of it, nothing beside it).
std::vector<int> ShownAlone(const std::string& path, const std::string& scratch) {
    fs::copy_file(path, scratch);
    CDatabase db(scratch.c_str(), 8000);
    return db.IsOpen() ? CellsShown(db) : std::vector<int>();
}
}  // namespace

TEST_P(HostileJournals, TouchNoFileOutsideAndAreNeverPlayedWhileTheDrawingsOwnIs) {
    const bool crash = journal == Journal::DrawingsOwnCrash || journal == Journal::ThirdUsersCrash;
    // What the canvas shows of the drawing, sound; and, for a journal never played, of the drawing
    // as it stands.
    std::vector<int> expected = ShownAlone(path, dir.file("pristine.qvdb"));
    ASSERT_FALSE(expected.empty());
    if (crash) {
        ASSERT_TRUE(LeaveStoreJournal(path));
    } else {
        Write(path + "-journal", HostileJournal(path, journal, Outside()), 0644);
    }
    if (journal != Journal::DrawingsOwnCrash) expected = ShownAlone(path, dir.file("as-it-stands.qvdb"));
    chmod(path.c_str(), 0644);
    chmod((path + "-journal").c_str(), 0644);
    // The pair the route opens: the owner's in the shared folder; the window's working copy, the
    // opener's own, as its next start sets it aside (moved with its journal) in its private folder.
    std::string from = path;
    if (route == Route::RecoveryOfTheWorkingCopy) {
        from = Home(OpenerUid()) + "/1374142160.000000.qvdb";
        fs::copy_file(path + "-journal", from + "-journal");
        fs::copy_file(path, from);
        Own(from, OpenerUid());
        Own(from + "-journal", OpenerUid());
    } else {
        Own(path, owner);
        Own(path + "-journal", owner);
    }
    if (journal == Journal::ThirdUsersCrash) Own(from + "-journal", kThirdUser);
    ASSERT_EQ(HasHotJournal(from), journal == Journal::DrawingsOwnCrash) << "the row's journal is judged wrongly";
    const std::string outside = Outside(), outsideBytes = FileBytes(outside);
    const std::string drawingBytes = FileBytes(from), journalBytes = FileBytes(from + "-journal");

    const Seen seen = Open(from);
    const bool touched = !fs::exists(outside) || FileBytes(outside) != outsideBytes;
    std::printf("%s: files outside touched: %d of 1\n", ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                int(touched));
    EXPECT_FALSE(touched) << outside << " was touched";
    ASSERT_EQ(seen.opened, 1) << "the route did not open the drawing";
    EXPECT_EQ(seen.cells, expected) << "the canvas does not show the drawing's cells";
    if (journal == Journal::DrawingsOwnCrash) {
        // Played (in place where the opener may write the drawing, otherwise into a copy).
        EXPECT_EQ(seen.damage & ~ZPD_DAMAGE_PRIVATE_COPY, 0);
        return;
    }
    // Never played, written nor removed: the drawing read as it stands (not written), the journal
    // said.
    EXPECT_EQ(seen.damage & ZPD_DAMAGE_JOURNAL, ZPD_DAMAGE_JOURNAL) << seen.damage;
    EXPECT_TRUE(FileBytes(from) == drawingBytes) << "the drawing was written";
    EXPECT_TRUE(FileBytes(from + "-journal") == journalBytes) << "the journal was written or removed";
    EXPECT_EQ(store_test::RawDb(from, store_test::OnDisk{}).one("PRAGMA quick_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Table, HostileJournals,
                         ::testing::Combine(::testing::ValuesIn(kJournals), ::testing::ValuesIn(kOpeners),
                                            ::testing::ValuesIn(kRoutes)),
                         [](const ::testing::TestParamInfo<HostileJournals::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
                                    "_" + std::get<2>(info.param).name;
                         });

namespace {

// The library's file layers, each asked by SQLite itself to open a drawing with a journal naming a
// file outside beside it, as a journal changed after the library judged it would be met.
enum class Layer { Store, DescriptorPaths, DescriptorFiles };
struct LayerRow {
    const char* name;
    Layer layer;
};
const LayerRow kLayers[] = {
    {"StoreFiles", Layer::Store},
    {"DescriptorPaths", Layer::DescriptorPaths},
    {"DescriptorFiles", Layer::DescriptorFiles},
};

class FileLayersMeetingAJournalNamingAFile : public ::testing::TestWithParam<LayerRow> {};

}  // namespace

TEST_P(FileLayersMeetingAJournalNamingAFile, ReachNothingPastTheDrawingAndNeitherPlayNorDropTheJournal) {
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb"), outside = dir.file("notes.txt");
    MakeDrawing(path);
    Write(outside, "notes\n", 0600);
    Write(path + "-journal", HostileJournal(path, Journal::NamesAFileOutside, outside), 0644);
    const std::string drawingBytes = FileBytes(path), journalBytes = FileBytes(path + "-journal");

    const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_GE(folder, 0);
    std::string name = path;
    const char* layer = kestrum_files::DescriptorFileVfs();  // (a path of its own goes to SQLite's layer)
    int flags = SQLITE_OPEN_READWRITE;
    switch (GetParam().layer) {
    case Layer::Store:
        name = kestrum_files::StoreDrawingName(path, held);
        layer = kestrum_files::StoreVfs();
        flags |= SQLITE_OPEN_URI;
        break;
    case Layer::DescriptorPaths:
        name = kestrum_files::PathThroughDescriptor(folder, "drawing.qvdb");
        layer = kestrum_files::DescriptorPathVfs();
        break;
    case Layer::DescriptorFiles:
        break;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, layer);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    const std::string said = db != nullptr ? sqlite3_errmsg(db) : "";
    sqlite3_close(db);
    close(held);
    close(folder);

    EXPECT_TRUE(fs::exists(outside) && FileBytes(outside) == "notes\n") << "the file outside was touched";
    EXPECT_TRUE(FileBytes(path + "-journal") == journalBytes) << "the journal was played or dropped: " << said;
    EXPECT_TRUE(FileBytes(path) == drawingBytes) << "the journal was played: " << said;
    // (the store's layer judges the journal a stranger's and reads the drawing as it stands;
    // SQLite's own, behind the others, stops with an error)
    EXPECT_EQ(rc == SQLITE_OK, GetParam().layer == Layer::Store) << said;
}

INSTANTIATE_TEST_SUITE_P(Layers, FileLayersMeetingAJournalNamingAFile, ::testing::ValuesIn(kLayers),
                         [](const ::testing::TestParamInfo<LayerRow>& info) { return std::string(info.param.name); });
