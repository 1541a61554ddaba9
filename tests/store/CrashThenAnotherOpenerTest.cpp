// A drawing whose owner's store died in the middle of a commit (as the commit began, and in the
// middle of it), then opened, painted and closed by another opener, then opened by its owner again:
// no stroke any store confirmed is lost, and the drawing opens whole each time. The other opener is
// the owner with another state folder (another session, a sandboxed host), another user of a group
// the drawing and its folder are shared with, and root. Every opener finds the crash's journal
// where SQLite keeps it, beside the drawing, and plays it, since it is the drawing's owner's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "OpeningFixtures.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

const int kCellsAStroke = 3;
const int kOwnersFirstStroke = 100, kOwnersStrokes = 4;
const int kOthersFirstStroke = 200, kOthersStrokes = 3;
// The user the drawing is the owner's of, the other user, each with a group of its own, and the
// group they share besides (as root).
const uid_t kOwner = pelorin_test::kAnotherUser;
const uid_t kOtherUser = pelorin_test::kAnotherUser + 2;
const gid_t kSharedGroup = 4243;

std::vector<unsigned char> StrokeCell(int stroke, int c) {
    return store_test::Cell(static_cast<unsigned char>(stroke * 7 + c));
}

// Paints count strokes from first on db, each a unit of its events and cells, and writes each
// stroke's number to `told` once the store says it is written (then calls confirmed, when given);
// false once it cannot.
bool PaintStrokes(CDatabase& db, int first, int count, int told, const std::function<void()>& confirmed = {}) {
    int event = db.GetMaxEventIndex();
    for (int s = first; s < first + count; ++s) {
        RecordStroke(db, event, s, kCellsAStroke, [s](int c) { return StrokeCell(s, c); });
        db.WaitFinfishSaving();
        if (!db.Writable()) return false;
        (void)!write(told, &s, sizeof s);
        if (confirmed) confirmed();
    }
    return true;
}

// Where a store dies in the commit of its last stroke, its journal written and synced: before its first write into the
// drawing (as the commit begins to write it), or before its second (in the middle of it).
enum class CrashPoint { AsTheCommitBegins, InTheMiddleOfTheCommit };

class DieInTheLastCommit : public kestrum_files::DiskEvents {
public:
    DieInTheLastCommit(CrashPoint point, ino_t drawing, int strokes)
        : m_point(point), m_drawing(drawing), m_strokes(strokes) {}
    void Writing(int fd, const void*, size_t, off_t) override { Count(fd); }
    void Truncating(int fd, off_t) override { Count(fd); }
    int confirmed = 0;

private:
    void Count(int fd) {
        if (confirmed < m_strokes - 1) return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_ino != m_drawing) return;
        if (++m_drawingWrites == (m_point == CrashPoint::AsTheCommitBegins ? 1 : 2)) _exit(0);
    }
    CrashPoint m_point;
    ino_t m_drawing;
    int m_strokes;
    int m_drawingWrites = 0;
};

// A drawing of the owner's, shared with a group (as root: the owner and the other user are
// ordinary users, each of a group of its own and of that group besides; otherwise the owner is
// this process's user), in a folder of the group's that gives what is made in it the maker's own
// group (no set-group-id bit).
class SharedDrawing {
public:
    SharedDrawing() {
        chmod(dir.path().c_str(), 0755);
        fs::create_directory(folder);
        MakeDrawing(path, 5);
        if (root) {
            (void)!chown(folder.c_str(), kOwner, kSharedGroup);
            (void)!chown(path.c_str(), kOwner, kSharedGroup);
        }
        chmod(folder.c_str(), 0775);
        chmod(path.c_str(), 0664);
        struct stat st {};
        stat(path.c_str(), &st);
        inode = st.st_ino;
    }

    // user's store paints count strokes from first and dies in its last commit, at point; the
    // strokes it was told were written.
    std::vector<int> CrashWhilePainting(uid_t user, CrashPoint point, int first, int count) const {
        return InChild(user, {group}, [&](int told) {
            static DieInTheLastCommit* s_die = nullptr;
            s_die = new DieInTheLastCommit(point, inode, count);
            kestrum_files::SetDiskEvents(s_die);
            CDatabase db(path.c_str(), 8000);
            if (db.IsOpen()) PaintStrokes(db, first, count, told, [] { ++s_die->confirmed; });
        });
    }

    // user opens the drawing and paints count strokes from first: its damage, then the strokes it
    // was told were written (nothing painted where it does not open or its damage is not `expected`).
    std::vector<int> Paint(uid_t user, int first, int count, int expected = 0) const {
        return InChild(user, {group}, [&](int told) {
            const pelorin_test::EnvSetting state{"XDG_STATE_HOME", otherState.c_str()};
            testing::internal::CaptureStderr();
            CDatabase db(path.c_str(), 8000);
            const std::string said = testing::internal::GetCapturedStderr();
            const int damage = db.IsOpen() ? db.GetOpeningDamage() : -1;
            (void)!write(told, &damage, sizeof damage);
            if (damage != expected) {
                std::fprintf(stderr, "opened by %u: %s (damage %d)\n%s", unsigned(user), db.GetOpenError().c_str(),
                             damage, said.c_str());
                return;
            }
            PaintStrokes(db, first, count, told);
        });
    }

    // user opens the drawing: its damage, then those of the strokes that it holds whole.
    std::vector<int> Held(uid_t user, const std::set<int>& strokes) const {
        return InChild(user, {group}, [&](int told) {
            CDatabase db(path.c_str(), 8000);
            const int damage = db.IsOpen() ? db.GetOpeningDamage() : -1;
            (void)!write(told, &damage, sizeof damage);
            if (!db.IsOpen()) return;
            for (int s : strokes) {
                int whole = 1;
                for (int i = 0; i < kCellsAStroke; ++i) {
                    std::vector<unsigned char> out(CELL_BYTES);
                    whole &= db.GetCellInfoDirect(out.data(), i, s % 5, s) == 0 && out == StrokeCell(s, i);
                }
                if (whole) (void)!write(told, &s, sizeof s);
            }
        });
    }

    const bool root = pelorin_test::RunsAsRoot();
    const uid_t owner = root ? kOwner : 0;
    const gid_t group = root ? kSharedGroup : 0;
    TempDir dir;
    const std::string folder = dir.file("shared"), path = folder + "/drawing.qvdb";
    // A state folder of another session's.
    const std::string otherState = dir.file("another-state");
    ino_t inode = 0;
};

// Who opens the drawing between the owner's crash and its next open.
enum class Other { OwnerWithAnotherStateFolder, AnotherUserOfTheGroup, Root };

struct Case {
    const char* name;
    Other other;
    CrashPoint crash;
};

const Case kCases[] = {
    {"OwnerWithAnotherStateFolder_AsTheCommitBegins", Other::OwnerWithAnotherStateFolder,
     CrashPoint::AsTheCommitBegins},
    {"OwnerWithAnotherStateFolder_InTheMiddleOfTheCommit", Other::OwnerWithAnotherStateFolder,
     CrashPoint::InTheMiddleOfTheCommit},
    {"AnotherUserOfTheGroup_AsTheCommitBegins", Other::AnotherUserOfTheGroup, CrashPoint::AsTheCommitBegins},
    {"AnotherUserOfTheGroup_InTheMiddleOfTheCommit", Other::AnotherUserOfTheGroup, CrashPoint::InTheMiddleOfTheCommit},
    {"Root_AsTheCommitBegins", Other::Root, CrashPoint::AsTheCommitBegins},
    {"Root_InTheMiddleOfTheCommit", Other::Root, CrashPoint::InTheMiddleOfTheCommit},
};

class CrashThenAnotherOpener : public ::testing::TestWithParam<Case> {};

// The strokes after the damage that Held or Paint gives first.
std::set<int> StrokesOf(const std::vector<int>& told) {
    return told.empty() ? std::set<int>() : std::set<int>(told.begin() + 1, told.end());
}

}  // namespace

TEST_P(CrashThenAnotherOpener, NoConfirmedStrokeIsLostByAnyone) {
    const Case& c = GetParam();
    const SharedDrawing d;
    if (!d.root && c.other != Other::OwnerWithAnotherStateFolder)
        GTEST_SKIP() << "another user, and root, open the drawing only where the test runs as root";
    fs::create_directory(d.otherState);
    if (d.root) {
        ASSERT_EQ(chown(d.otherState.c_str(), kOwner, kSharedGroup), 0);
    }

    // The owner's store dies in its last commit; another opener paints and closes.
    const std::vector<int> owners = d.CrashWhilePainting(d.owner, c.crash, kOwnersFirstStroke, kOwnersStrokes);
    ASSERT_EQ(owners.size(), size_t(kOwnersStrokes - 1)) << "the owner's store did not die in its last commit";
    ASSERT_TRUE(HasHotJournal(d.path));
    const uid_t other = c.other == Other::Root ? 0 : c.other == Other::AnotherUserOfTheGroup ? kOtherUser : d.owner;
    const std::vector<int> others = d.Paint(other, kOthersFirstStroke, kOthersStrokes);
    ASSERT_FALSE(others.empty());
    EXPECT_EQ(others[0], 0) << "the other opener found damage";
    EXPECT_EQ(StrokesOf(others).size(), size_t(kOthersStrokes));

    // The owner opens it again: every stroke confirmed by either is there, whole.
    std::set<int> confirmed(owners.begin(), owners.end());
    for (int s : StrokesOf(others)) confirmed.insert(s);
    const std::vector<int> held = d.Held(d.owner, confirmed);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held[0], 0) << "the owner's open found damage";
    const std::set<int> kept = StrokesOf(held);
    EXPECT_EQ(kept, confirmed);
    EXPECT_FALSE(fs::exists(d.path + "-journal"));
    EXPECT_EQ(store_test::RawDb(d.path).one("PRAGMA integrity_check"), "ok");
    std::printf("%s: %zu of %zu confirmed strokes lost\n", c.name, confirmed.size() - kept.size(), confirmed.size());
}

INSTANTIATE_TEST_SUITE_P(Openers, CrashThenAnotherOpener, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The other way round: the store of another user of the group dies in the middle of a commit. Its
// journal is that user's, not the drawing's owner's: the owner's open never plays it, and paints in
// a private copy, the drawing and the journal left as they were; that user's next open plays it,
// with every stroke it confirmed, and the owner's open after finds the drawing whole.
TEST(CrashOfAnotherUserOfTheGroup, ItsJournalIsPlayedByItsMakerAndTheOwnerPaintsInAPrivateCopyMeanwhile) {
    const SharedDrawing d;
    if (!d.root) GTEST_SKIP() << "another user opens the drawing only where the test runs as root";
    fs::create_directory(d.otherState);
    const std::vector<int> theirs =
        d.CrashWhilePainting(kOtherUser, CrashPoint::InTheMiddleOfTheCommit, kOthersFirstStroke, kOthersStrokes);
    ASSERT_EQ(theirs.size(), size_t(kOthersStrokes - 1));
    const std::string torn = FileBytes(d.path), journal = FileBytes(d.path + "-journal");

    const std::vector<int> owners =
        d.Paint(d.owner, kOwnersFirstStroke, 1, ZPD_DAMAGE_JOURNAL | ZPD_DAMAGE_PRIVATE_COPY);
    ASSERT_FALSE(owners.empty());
    EXPECT_EQ(owners[0], ZPD_DAMAGE_JOURNAL | ZPD_DAMAGE_PRIVATE_COPY);
    EXPECT_EQ(StrokesOf(owners).size(), 1u) << "the owner could not paint in its private copy";
    EXPECT_TRUE(FileBytes(d.path) == torn) << "the drawing was written";
    EXPECT_TRUE(FileBytes(d.path + "-journal") == journal) << "the other user's journal was written";

    const std::set<int> confirmed(theirs.begin(), theirs.end());
    const std::vector<int> played = d.Held(kOtherUser, confirmed);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0], 0);
    EXPECT_EQ(StrokesOf(played), confirmed);
    EXPECT_FALSE(fs::exists(d.path + "-journal"));
    const std::vector<int> after = d.Held(d.owner, confirmed);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], 0);
    EXPECT_EQ(StrokesOf(after), confirmed);
}

// An idle journal of the owner's, left by a store killed between commits, that another user of the
// group may read but not write (one made with a mode that keeps the group from writing it): that
// user's open makes the journal again as its own, paints, and leaves none once it closes.
TEST(IdleJournalOfTheOwner, ThatAGroupMemberMayNotWriteIsMadeAgainAsItsOwn) {
    const SharedDrawing d;
    if (!d.root) GTEST_SKIP() << "another user opens the drawing only where the test runs as root";
    // (killed before the first write of a stroke that never comes: after the open's own commits)
    InChild(d.owner, {d.group}, [&](int) {
        CDatabase db(d.path.c_str(), 8000);
        if (db.IsOpen()) _exit(0);
    });
    const std::string journal = d.path + "-journal";
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_FALSE(HasHotJournal(d.path));
    ASSERT_EQ(chmod(journal.c_str(), 0644), 0);
    const std::vector<int> theirs = d.Paint(kOtherUser, kOthersFirstStroke, 1);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(theirs[0], 0);
    EXPECT_EQ(StrokesOf(theirs).size(), 1u);
    EXPECT_FALSE(fs::exists(journal));
}

// A drawing whose group its owner is not of, in a folder that gives what is made in it another
// group: the journal cannot take the drawing's group, and then takes none of the drawing's group
// permissions, so that the folder's group, which may not write the drawing, may not write its
// journal either (and so rewrite the drawing after a crash).
TEST(JournalPermissions, AJournalThatCannotTakeTheDrawingsGroupLetsNoGroupWriteIt) {
    const SharedDrawing d;
    if (!d.root) GTEST_SKIP() << "a drawing of a group its owner is not of is made only as root";
    const gid_t notTheOwners = kSharedGroup + 7;
    ASSERT_EQ(chown(d.path.c_str(), kOwner, notTheOwners), 0);
    ASSERT_EQ(chmod(d.path.c_str(), 0664), 0);
    ASSERT_EQ(chmod(d.folder.c_str(), 02775), 0);  // (made in it: the shared group's)
    // The owner's open makes the journal; its group and permissions while the drawing is open.
    const std::vector<int> said = InChild(d.owner, {d.group}, [&](int told) {
        CDatabase db(d.path.c_str(), 8000);
        struct stat st {};
        const int opened = db.IsOpen() && stat((d.path + "-journal").c_str(), &st) == 0 ? 1 : 0;
        const int values[] = {opened, int(st.st_gid), int(st.st_mode & 0777)};
        for (int v : values) (void)!write(told, &v, sizeof v);
    });
    ASSERT_EQ(said.size(), 3u);
    ASSERT_EQ(said[0], 1) << "the owner's open made no journal";
    EXPECT_EQ(gid_t(said[1]), kSharedGroup);
    EXPECT_EQ(said[2], 0604) << std::oct << said[2];
}
