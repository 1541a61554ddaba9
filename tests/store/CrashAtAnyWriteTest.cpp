// A store killed at any write it makes into a drawing or its journal, or cut off by a power cut
// there, leaves a drawing that the next library open finds whole, whatever folder the drawing is in:
// every stroke the store said was written (WaitFinfishSaving) is there, as painted, and of a stroke
// under way at the kill nothing or all. Killed at each write in turn, and by the file-size limit's
// signal at its default action. A power cut is played from a record of every step the library's
// file layers took over the whole session (DiskEvents.h), cut at each write in turn: each file gets
// back what it last synced, with none or a random part of the writes made since, and a name made
// or removed since its folder was last synced is as it was before. The same holds where another user
// removes the journal while the store holds it (a folder others may write that is not sticky),
// the power cut coming at any write of the commits after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// Strokes the child paints after the drawing's own, each a unit of a begin event, its cells and its
// end event, with a change of a layer's row between them.
const int kStrokes = 4;
const int kCellsAStroke = 3;
const int kFirstStroke = 100;
const gid_t kSharingGroup = 4243;

struct FolderCase {
    const char* name;
    mode_t mode;
    bool sharedGroup;  // given a group others belong to
};

const FolderCase kFolders[] = {
    {"OwnersOwn0755", 0755, false},   {"PrivateGroup0775", 0775, false}, {"SharedGroup2775", 02775, true},
    {"AllMayWrite0777", 0777, false}, {"Sticky1777", 01777, false},
};

// Whether the strokes' cells are such that the drawing grows by them, whole (for the file-size
// limit to be met), or a colour each (a few bytes, so that the writes are few).
bool s_growing = false;
// What happens in the child once its first stroke is confirmed (when set).
std::function<void()> s_afterFirstStroke;

std::vector<unsigned char> StrokeCell(int stroke, int c) {
    std::vector<unsigned char> cell = store_test::Cell(static_cast<unsigned char>(stroke * 7 + c));
    unsigned state = unsigned(stroke * 31 + c);
    for (size_t i = 0; s_growing && i < cell.size(); ++i)
        cell[i] = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
    return cell;
}

// In a child: opens the drawing, paints the strokes, and writes each stroke's number to `confirmed`
// once the store says it is written; dies before its dieAt-th write (0: never), as events, when
// given, has it die (and records the steps). The writes made.
int PaintInChild(const std::string& path, int dieAt, int confirmed, DieAtWrite* events = nullptr) {
    static DieAtWrite* s_die = nullptr;
    s_die = events != nullptr ? events : new DieAtWrite(dieAt);  // (the child ends with it)
    kestrum_files::SetDiskEvents(s_die);
    CDatabase db(path.c_str(), 8000);
    if (!db.IsOpen()) return -1;
    int event = db.GetMaxEventIndex();
    for (int s = kFirstStroke; s < kFirstStroke + kStrokes; ++s) {
        RecordStroke(db, event, s, kCellsAStroke, [s](int c) { return StrokeCell(s, c); });
        qv_layer_info row = {2, 0, 2.0, 1, s, 0, 255, 0, 1, 0, 0, 0, 0, 0};
        db.UpdateOrCreateLayer(&row);
        db.WaitFinfishSaving();
        if (!db.Writable()) return -1;
        (void)!write(confirmed, &s, sizeof s);
        if (s == kFirstStroke && s_afterFirstStroke) s_afterFirstStroke();
    }
    return s_die->Writes();
}

struct ChildRun {
    bool ended = false;       // the child ended (by its own exit or a signal)
    int signal = 0;           // the signal that ended it (0: none)
    int writes = -1;          // the writes it made, when it ran to its end
    std::set<int> confirmed;  // the strokes it was told were written
};

// Runs the painting child; limitBytes, when given, is the file-size limit it paints under, the
// limit's signal at its default action; events, when given, is its observer of the disk.
ChildRun RunChild(const std::string& path, int dieAt, rlim_t limitBytes = 0, DieAtWrite* events = nullptr) {
    int channel[2];
    ChildRun run;
    if (pipe(channel) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (limitBytes != 0) {
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit{limitBytes, limitBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // (after the strokes: the writes made, told apart from a stroke's number as -1 - writes)
        const int writes = -1 - PaintInChild(path, dieAt, channel[1], events);
        (void)!write(channel[1], &writes, sizeof writes);
        _exit(0);
    }
    close(channel[1]);
    std::vector<int> said;
    int value = 0;
    while (read(channel[0], &value, sizeof value) == sizeof value) said.push_back(value);
    close(channel[0]);
    int status = 0;
    run.ended = waitpid(child, &status, 0) == child;
    if (run.ended && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    for (int v : said) {
        if (v >= 0)
            run.confirmed.insert(v);
        else
            run.writes = -1 - v;
    }
    return run;
}

// ---- a power cut, played from a record of the disk's steps ----

// A step of the library's file layers on the disk, as the child records it (the bytes written, or
// the name made or removed, follow it).
struct Step {
    enum Kind : char { Write = 'W', Truncate = 'T', Sync = 'S', Made = 'M', Removed = 'R', FolderSync = 'D' };
    char kind = 0;
    unsigned long long file = 0;   // the inode written, truncated, synced or named
    long long offset = 0;          // a write's offset, a truncation's size
    unsigned long long bytes = 0;  // the bytes (or name) that follow
};

// In the child: every step recorded into the file open as log, in order, until it dies before its
// dieAt-th write (which is never recorded: it never happened).
class StepRecorder : public DieAtWrite {
public:
    StepRecorder(int dieAt, int log) : DieAtWrite(dieAt), m_log(log) {}
    void Writing(int fd, const void* data, size_t size, off_t offset) override {
        DieAtWrite::Writing(fd, data, size, offset);
        Record(Step::Write, InodeOf(fd), offset, data, size);
    }
    void Truncating(int fd, off_t size) override {
        DieAtWrite::Truncating(fd, size);
        Record(Step::Truncate, InodeOf(fd), size, nullptr, 0);
    }
    void Synced(int fd) override { Record(Step::Sync, InodeOf(fd), 0, nullptr, 0); }
    void Made(int, const char* name, int fd) override { Record(Step::Made, InodeOf(fd), 0, name, std::strlen(name)); }
    void Removing(int, const char* name) override { Record(Step::Removed, 0, 0, name, std::strlen(name)); }
    void FolderSynced(int) override { Record(Step::FolderSync, 0, 0, nullptr, 0); }

private:
    static unsigned long long InodeOf(int fd) {
        struct stat st {};
        return fstat(fd, &st) == 0 ? st.st_ino : 0;
    }
    void Record(char kind, unsigned long long file, long long offset, const void* data, size_t size) {
        Step step;
        step.kind = kind;
        step.file = file;
        step.offset = offset;
        step.bytes = size;
        (void)!write(m_log, &step, sizeof step);
        if (size > 0) (void)!write(m_log, data, size);
    }
    int m_log;
};

// What the disk holds after a power cut at the end of the recorded steps: each file what it last
// synced, with a part of the writes made since (none, or each kept at random), and each name as it
// stood when its folder was last synced. The files the session began with are given with what
// they held (on the disk, synced).
class DiskAfterACut {
public:
    DiskAfterACut(const std::map<unsigned long long, std::string>& initial, const std::string& folder)
        : m_folder(folder) {
        for (const auto& f : initial) m_files[f.first].synced = m_files[f.first].current = f.second;
    }
    // Plays the steps in the file at log.
    void Play(const std::string& log) {
        const std::string all = FileBytes(log);
        for (size_t at = 0; at + sizeof(Step) <= all.size();) {
            Step step;
            std::memcpy(&step, all.data() + at, sizeof step);
            at += sizeof step;
            const std::string bytes = all.substr(at, step.bytes);
            at += step.bytes;
            File& f = m_files[step.file];
            switch (step.kind) {
            case Step::Write:
            case Step::Truncate:
                Apply(f.current, step, bytes);
                f.since.emplace_back(step, bytes);
                break;
            case Step::Sync:
                f.synced = f.current;
                f.since.clear();
                break;
            case Step::Made:
                m_names[bytes].current = step.file;
                break;
            case Step::Removed:
                m_names[bytes].current = 0;
                break;
            case Step::FolderSync:
                for (auto& n : m_names) n.second.durable = n.second.current;
                break;
            }
        }
    }
    // Puts on the disk what it holds after the cut: the drawing at path (inode drawing) and the
    // names made in the session.
    void Cut(const std::string& path, unsigned long long drawing, bool keepSome, unsigned seed) {
        std::mt19937 random(seed);
        auto contentOf = [&](const File& f) {
            std::string held = f.synced;
            for (const auto& w : f.since)
                if (keepSome && random() % 2 == 0) Apply(held, w.first, w.second);
            return held;
        };
        WriteInPlace(path, contentOf(m_files[drawing]));
        for (const auto& n : m_names) {
            const std::string name = m_folder + "/" + n.first;
            if (n.second.durable == 0)
                fs::remove(name);
            else
                WriteInPlace(name, contentOf(m_files[n.second.durable]));
        }
    }

private:
    struct File {
        std::string synced, current;
        std::vector<std::pair<Step, std::string>> since;
    };
    struct Name {
        unsigned long long durable = 0, current = 0;  // the inode at the name; 0 for none
    };
    static void Apply(std::string& content, const Step& step, const std::string& bytes) {
        if (step.kind == Step::Truncate) {
            content.resize(size_t(step.offset));
            return;
        }
        if (content.size() < size_t(step.offset) + bytes.size()) content.resize(size_t(step.offset) + bytes.size());
        content.replace(size_t(step.offset), bytes.size(), bytes);
    }
    static void WriteInPlace(const std::string& path, const std::string& content) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        (void)!write(fd, content.data(), content.size());
        close(fd);
    }
    std::string m_folder;
    std::map<unsigned long long, File> m_files;
    std::map<std::string, Name> m_names;
};

class CrashAtAnyWrite : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        chmod(dir.path().c_str(), 0755);
        fs::create_directory(folder);
        if (GetParam().sharedGroup && pelorin_test::RunsAsRoot()) {
            ASSERT_EQ(chown(folder.c_str(), geteuid(), kSharingGroup), 0);
        }
        ASSERT_EQ(chmod(folder.c_str(), GetParam().mode), 0);
        MakeDrawing(pristine, 5);
        rows = CellRows(pristine);
    }

    // Puts the pristine drawing at path again, as the same file (its inode kept).
    void Restore() { fs::copy_file(pristine, path, fs::copy_options::overwrite_existing); }

    // Opens the drawing as the library does after the crash: it must be whole, with what was
    // confirmed, and every stroke whole or absent.
    void ExpectWhole(const ChildRun& run, const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(run.ended);
        testing::internal::CaptureStderr();
        std::unique_ptr<CDatabase> db(new CDatabase(path.c_str(), 8000));
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(db->IsOpen()) << said;
        EXPECT_EQ(db->GetOpeningDamage(), 0) << said;
        for (int s = kFirstStroke; s < kFirstStroke + kStrokes; ++s) {
            int held = 0;
            for (int c = 0; c < kCellsAStroke; ++c) {
                std::vector<unsigned char> out(CELL_BYTES);
                held += db->GetCellInfoDirect(out.data(), c, s % 5, s) == 0 && out == StrokeCell(s, c);
            }
            const bool confirmed = run.confirmed.count(s) != 0;
            EXPECT_TRUE(held == kCellsAStroke || (held == 0 && !confirmed))
                << "stroke " << s << (confirmed ? " (confirmed)" : "") << " holds " << held << " cells\n"
                << said;
        }
        db.reset();
        std::vector<std::string> cells = CellRows(path);
        ASSERT_GE(cells.size(), rows.size());
        cells.resize(rows.size());
        EXPECT_EQ(cells, rows) << "the drawing's own cells changed";
        EXPECT_EQ(store_test::RawDb(path).one("PRAGMA integrity_check"), "ok");
    }

    TempDir dir;
    const std::string folder = dir.file("folder");
    const std::string pristine = dir.file("pristine.qvdb");
    const std::string path = folder + "/drawing.qvdb";
    std::vector<std::string> rows;
};

}  // namespace

TEST_P(CrashAtAnyWrite, KilledAtEachWriteTheNextOpenFindsTheDrawingWholeWithEveryConfirmedStroke) {
    fs::copy_file(pristine, path);
    const ChildRun full = RunChild(path, 0);
    ASSERT_EQ(full.confirmed.size(), size_t(kStrokes));
    ASSERT_GT(full.writes, kStrokes);
    int sound = 0;
    for (int n = 1; n <= full.writes; ++n) {
        Restore();
        const ChildRun run = RunChild(path, n);
        ExpectWhole(run, "killed before write " + std::to_string(n));
        sound += !HasFailure();
    }
    std::printf("%s: %d of %d kills left the drawing whole\n", GetParam().name, sound, full.writes);
}

TEST_P(CrashAtAnyWrite, EndedByTheFileSizeLimitAtItsDefaultTheNextOpenFindsTheDrawingWhole) {
    s_growing = true;
    fs::copy_file(pristine, path);
    const rlim_t size = rlim_t(fs::file_size(path));
    int sound = 0, runs = 0, ended = 0;
    for (rlim_t room : {rlim_t(1), rlim_t(4096), rlim_t(16384), rlim_t(40000), rlim_t(100000)}) {
        Restore();
        const ChildRun run = RunChild(path, 0, size + room);
        ExpectWhole(run, "a limit " + std::to_string(room) + " bytes above the drawing");
        ++runs;
        sound += !HasFailure();
        ended += run.signal == SIGXFSZ;
    }
    s_growing = false;
    EXPECT_GT(ended, 0) << "no run met the limit";
    std::printf("%s: %d of %d runs under a limit (%d ended by it) left the drawing whole\n", GetParam().name, sound,
                runs, ended);
}

TEST_P(CrashAtAnyWrite, CutOffByAPowerCutAtEachWriteTheNextOpenFindsTheDrawingWholeWithEveryConfirmedStroke) {
    fs::copy_file(pristine, path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const unsigned long long drawing = st.st_ino;
    const ChildRun full = RunChild(path, 0);
    ASSERT_EQ(full.confirmed.size(), size_t(kStrokes));
    const std::string log = dir.file("steps");
    int sound = 0, runs = 0, kept = 0, confirmedStrokes = 0;
    for (int n = 1; n <= full.writes; ++n) {
        for (const bool keepSome : {false, true}) {
            Restore();
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            StepRecorder recorder(n, fd);
            const ChildRun run = RunChild(path, n, 0, &recorder);
            close(fd);
            DiskAfterACut disk({{drawing, FileBytes(pristine)}}, folder);
            disk.Play(log);
            disk.Cut(path, drawing, keepSome, unsigned(n));
            ExpectWhole(run, "a power cut before write " + std::to_string(n) +
                                 (keepSome ? ", some writes since the last sync kept" : ", none kept"));
            ++runs;
            sound += !HasFailure();
            confirmedStrokes += int(run.confirmed.size());
            kept += HasFailure() ? 0 : int(run.confirmed.size());
        }
    }
    std::printf("%s: %d of %d power cuts left the drawing whole; %d of %d confirmed strokes kept\n", GetParam().name,
                sound, runs, kept, confirmedStrokes);
}

INSTANTIATE_TEST_SUITE_P(Folders, CrashAtAnyWrite, ::testing::ValuesIn(kFolders),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

namespace {

// In a folder others may write that is not sticky, another user removes the drawing's journal while
// the store holds it, once the first stroke is confirmed (the removal on the disk at once).
class JournalRemovedThenAPowerCut : public CrashAtAnyWrite {
protected:
    // Runs the painting child, recording its steps into log (and the removal among them), cut off
    // before its dieAt-th write (0: never).
    ChildRun Run(int dieAt, const std::string& log) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        StepRecorder recorder(dieAt, fd);
        s_afterFirstStroke = [&] {
            const std::string journal = path + "-journal";
            pelorin_test::RunAsUnprivilegedUser([&] { EXPECT_EQ(unlink(journal.c_str()), 0); });
            recorder.Removing(-1, "drawing.qvdb-journal");
            recorder.FolderSynced(-1);
        };
        const ChildRun run = RunChild(path, dieAt, 0, &recorder);
        s_afterFirstStroke = nullptr;
        close(fd);
        return run;
    }
};

// The failures the running test has had so far.
int FailuresSoFar() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failures += result->GetTestPartResult(i).failed();
    return failures;
}

// The writes recorded in the steps at log before the journal was removed.
int WritesBeforeTheRemoval(const std::string& log) {
    const std::string all = FileBytes(log);
    int writes = 0;
    for (size_t at = 0; at + sizeof(Step) <= all.size();) {
        Step step;
        std::memcpy(&step, all.data() + at, sizeof step);
        at += sizeof step + step.bytes;
        if (step.kind == Step::Removed) return writes;
        writes += step.kind == Step::Write || step.kind == Step::Truncate;
    }
    return -1;
}

}  // namespace

TEST_P(JournalRemovedThenAPowerCut, TheStoreMakesItsJournalAgainAndACutAtEachLaterWriteKeepsEveryConfirmedStroke) {
    fs::copy_file(pristine, path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const unsigned long long drawing = st.st_ino;
    const std::string log = dir.file("steps");
    const ChildRun full = Run(0, log);
    ASSERT_EQ(full.confirmed.size(), size_t(kStrokes));
    const int removedAt = WritesBeforeTheRemoval(log);
    ASSERT_GT(removedAt, 0);
    int sound = 0, runs = 0, kept = 0, confirmedStrokes = 0;
    for (int n = removedAt + 1; n <= full.writes; ++n) {
        for (const bool keepSome : {false, true}) {
            Restore();
            const ChildRun run = Run(n, log);
            DiskAfterACut disk({{drawing, FileBytes(pristine)}}, folder);
            disk.Play(log);
            disk.Cut(path, drawing, keepSome, unsigned(n));
            const int failures = FailuresSoFar();
            ExpectWhole(run, "a power cut before write " + std::to_string(n) +
                                 (keepSome ? ", some writes since the last sync kept" : ", none kept"));
            const bool whole = FailuresSoFar() == failures;
            ++runs;
            sound += whole;
            confirmedStrokes += int(run.confirmed.size());
            kept += whole ? int(run.confirmed.size()) : 0;
        }
    }
    std::printf(
        "%s: %d of %d power cuts after the journal was removed left the drawing whole; %d of %d confirmed "
        "strokes kept\n",
        GetParam().name, sound, runs, kept, confirmedStrokes);
}

INSTANTIATE_TEST_SUITE_P(Folders, JournalRemovedThenAPowerCut,
                         ::testing::Values(FolderCase{"AllMayWrite0777", 0777, false}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });
