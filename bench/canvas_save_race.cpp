// Saves under another user's attacks, a race run (thousands of saves; not a test of the suite): a
// document saved over and over (CDatabase::CopyTo, behind Save) into a folder everyone may write
// and into one with the sticky bit, by root and by an ordinary user, while another user watches
// the folder (inotify) and, for every entry a save makes there and for the target while a save
// runs, moves it aside and puts a link to a file of its own, a file of its own or a folder in its
// place, putting back what it moved a little later (for a file made under a name ending in ".new",
// it also strikes at the same name ending in ".tmp", the name such a file takes next). The
// document grows by one cell before every save, so that each copy is told from the earlier ones.
// Counted per folder and saver: saves, saves that failed (their reasons are printed), saves that
// reported success while the target was not the saver's own regular file holding that save's
// copy, or was writable by all (wrong), and files of the other user found holding anything but
// its own bytes (leaked: every file it made is read back through a descriptor it kept, also after
// the name was replaced). From the moment a save is about to rename its copy until the target has
// been looked at, the other user leaves the target alone: what it puts there afterwards is its
// replacing the saved file, which a folder others may write always allows.
// Needs a root process, which alone can act as two users.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/store/StoreTestUtil.h"
#include "EnvSetting.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSaves = 2000;
constexpr int kFirstCells = 64;
constexpr uid_t kOtherUser = pelorin_test::kAnotherUser;
constexpr gid_t kOtherGroup = pelorin_test::kAnotherUser;
const std::string kOtherUsersBytes = "the other user's own bytes";
const char kTargetName[] = "drawing.qvdb";

// What the saver and the other user share.
struct Race {
    // Held by the saver from just before its rename until it has looked at the target.
    std::mutex target;
    std::atomic<bool> over{false};
    std::atomic<long> attacks{0};
    std::atomic<long> leaked{0};
};

// The other user: watches the folder and attacks what appears in it.
class OtherUser {
public:
    OtherUser(const fs::path& folder, const fs::path& bait, Race& race)
        : m_folder(folder), m_bait(bait), m_race(race) {}

    void Run() {
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(watch, m_folder.c_str(), IN_CREATE | IN_MOVED_TO);
        alignas(struct inotify_event) char buffer[64 * 1024];
        while (!m_race.over) {
            pollfd p{watch, POLLIN, 0};
            ::poll(&p, 1, 5);
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len > 0) React(event->name);
            }
            // the target now and then, while a save runs or between saves
            if (m_random() % 8 == 0) AtTarget();
            if (m_random() % 4 == 0) PutBack();
        }
        PutBack();
        CheckOwnFiles();
        ::close(watch);
    }

private:
    void React(const std::string& name) {
        if (name.find(".aside") != std::string::npos) return;
        if (name == kTargetName) {
            AtTarget();
        } else if (name.rfind(std::string(".") + kTargetName + ".", 0) == 0 && !OthersOwn(m_folder / name)) {
            Strike(m_folder / name);  // a save's private folder
            // and the name a save's file made as ".new" would be renamed to next
            const size_t made = name.rfind(".new");
            if (made != std::string::npos && made + 4 == name.size())
                Strike(m_folder / (name.substr(0, made) + ".tmp"));
        }
    }
    void AtTarget() {
        std::unique_lock<std::mutex> lock(m_race.target, std::try_to_lock);
        if (lock.owns_lock() && !OthersOwn(m_folder / kTargetName)) Strike(m_folder / kTargetName);
    }
    static bool OthersOwn(const fs::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && st.st_uid == kOtherUser;
    }
    // What stands at path moved aside, and a link, a file or a folder of the other user's put there.
    void Strike(const fs::path& path) {
        ++m_race.attacks;
        const fs::path aside = path.string() + ".aside" + std::to_string(m_moved++);
        if (::rename(path.c_str(), aside.c_str()) == 0) m_aside.emplace_back(aside, path);
        switch (m_random() % 4) {
        case 0:
            if (::symlink(m_bait.c_str(), path.c_str()) == 0) m_planted.push_back(path);
            break;
        case 1: {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                (void)::fchmod(fd, 0666);
                (void)!::write(fd, kOtherUsersBytes.data(), kOtherUsersBytes.size());
                m_ownFiles.push_back(fd);
                m_planted.push_back(path);
            }
            break;
        }
        case 2:
            if (::mkdir(path.c_str(), 0777) == 0) m_planted.push_back(path);
            break;
        default:
            break;  // only moved aside
        }
    }
    // What the other user put goes, and what it moved aside goes back where its name is free;
    // at the target only while no save is renaming.
    void PutBack() {
        std::unique_lock<std::mutex> lock(m_race.target, std::try_to_lock);
        const auto now = [&](const fs::path& path) { return lock.owns_lock() || path.filename() != kTargetName; };
        std::vector<fs::path> planted;
        for (const fs::path& path : m_planted) {
            if (!now(path)) {
                planted.push_back(path);
            } else if (OthersOwn(path)) {
                (void)(fs::is_directory(fs::symlink_status(path)) ? ::rmdir(path.c_str()) : ::unlink(path.c_str()));
            }
        }
        m_planted.swap(planted);
        std::vector<std::pair<fs::path, fs::path>> aside;
        for (const auto& [moved, path] : m_aside) {
            if (!now(path)) {
                aside.emplace_back(moved, path);
            } else {
                (void)::renameat2(AT_FDCWD, moved.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
            }
        }
        m_aside.swap(aside);
        CheckOwnFiles();
    }
    // Every file the other user made still holds its own bytes, read through the descriptor it kept.
    void CheckOwnFiles() {
        for (const int fd : m_ownFiles) {
            std::string bytes(kOtherUsersBytes.size() + 1, '\0');
            const ssize_t read = ::pread(fd, bytes.data(), bytes.size(), 0);
            if (read != ssize_t(kOtherUsersBytes.size()) || bytes.compare(0, read, kOtherUsersBytes) != 0)
                ++m_race.leaked;
            ::close(fd);
        }
        m_ownFiles.clear();
    }

    fs::path m_folder;
    fs::path m_bait;
    Race& m_race;
    std::mt19937 m_random{7};
    long m_moved = 0;
    std::vector<std::pair<fs::path, fs::path>> m_aside;  // (where it went, where it was)
    std::vector<fs::path> m_planted;
    std::vector<int> m_ownFiles;
};

// Standard error sent nowhere while this lives (a failed save says why there).
class QuietStandardError {
public:
    QuietStandardError() : m_saved(::dup(2)) {
        const int none = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(none, 2);
        ::close(none);
    }
    ~QuietStandardError() {
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved;
};

// The reason of a failed save without the names that change from save to save.
std::string Plain(const std::string& why) {
    static const std::regex random(R"(\.[0-9a-f]{16}\.save)");
    return std::regex_replace(why, random, ".<random>.save");
}

void BM_SavesUnderAttack(benchmark::State& state) {
    if (!pelorin_test::RunsAsRoot()) {
        state.SkipWithError("acting as another user needs a root process");
        return;
    }
    const bool sticky = state.range(0) != 0;
    const bool rootSaves = state.range(1) != 0;
    for (auto _ : state) {
        pelorin_test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const fs::path shared = dir.path() / "shared";
        const fs::path home = dir.path() / "home";
        const fs::path others = dir.path() / "other";
        const fs::path target = shared / kTargetName;
        const fs::path bait = others / "file";
        fs::create_directory(shared);
        ::chmod(shared.c_str(), sticky ? 01777 : 0777);
        fs::create_directory(home);
        if (!rootSaves) pelorin_test::GiveToUnprivilegedUser(home);
        fs::create_directory(others);
        ::chown(others.c_str(), kOtherUser, kOtherGroup);
        pelorin_test::RunAsUser(kOtherUser, kOtherGroup, [&] {
            const int fd = ::open(bait.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            (void)!::write(fd, kOtherUsersBytes.data(), kOtherUsersBytes.size());
            ::fchmod(fd, 0666);
            ::close(fd);
        });
        // the saver's records of its saves, in a folder of its own
        const fs::path records = dir.path() / "state";
        fs::create_directory(records);
        ::chmod(records.c_str(), 0700);
        if (!rootSaves) pelorin_test::GiveToUnprivilegedUser(records);
        const pelorin_test::EnvSetting recordsSetting("XDG_STATE_HOME", records.c_str());
        const mode_t savedUmask = ::umask(022);

        Race race;
        std::thread other(
            [&] { pelorin_test::RunAsUser(kOtherUser, kOtherGroup, [&] { OtherUser(shared, bait, race).Run(); }); });
        long saved = 0, failed = 0, wrong = 0;
        std::map<std::string, int> reasons;
        const auto save = [&] {
            const uid_t saver = ::geteuid();
            CDatabase db((home / "doc.qvdb").c_str(), 8000);
            for (int i = 0; i < kFirstCells; ++i) {
                auto cell = store_test::Cell(static_cast<unsigned char>(i));
                db.SaveCellInfo(cell.data(), i, 0, 1, 1);
            }
            // the saver's own earlier save, before the other user comes
            std::ofstream(target) << "the earlier save";
            bool renaming = false;
            db.SetCopyHook([&](const CDatabase::CopyStepInfo& info) {
                if (info.step != CDatabase::CopyStep::BeforeRename) return;
                race.target.lock();
                renaming = true;
            });
            for (int i = 0; i < kSaves; ++i) {
                auto cell = store_test::Cell(static_cast<unsigned char>(i));
                db.SaveCellInfo(cell.data(), i, 1, 2 + i, 1);
                const int status = db.CopyTo(target.c_str());
                if (status == ZPD_COPY_OK) {
                    ++saved;
                    struct stat st {};
                    const bool own = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == saver &&
                                     (st.st_mode & S_IWOTH) == 0 &&
                                     store_test::RawDb(target.string()).one("SELECT count(*) FROM StrokesDataInfo") ==
                                         std::to_string(kFirstCells + i + 1);
                    wrong += own ? 0 : 1;
                } else {
                    ++failed;
                    ++reasons[Plain(CDatabase::LastCopyError())];
                }
                if (renaming) {
                    renaming = false;
                    race.target.unlock();
                }
                // what the other user moved aside of the saver's in an open folder goes
                for (const auto& e : fs::directory_iterator(shared)) {
                    struct stat st {};
                    if (e.path().string().find(".aside") != std::string::npos && ::lstat(e.path().c_str(), &st) == 0 &&
                        st.st_uid == saver)
                        fs::remove_all(e.path());
                }
            }
            db.SetCopyHook({});
        };
        {
            const QuietStandardError quiet;
            if (rootSaves) {
                save();
            } else {
                pelorin_test::RunAsUnprivilegedUser(save);
            }
        }
        race.over = true;
        other.join();
        ::umask(savedUmask);

        // what the other user still has: its file behind the links, and what it left
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            struct stat st {};
            if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == kOtherUser) {
                std::ifstream in(e.path(), std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (bytes != kOtherUsersBytes) ++race.leaked;
            }
        }
        for (const auto& [why, count] : reasons)
            std::printf("  %s, %s saving: %d saves failed: %s\n", sticky ? "sticky folder" : "open folder",
                        rootSaves ? "root" : "a user", count, why.c_str());
        state.counters["saves"] = kSaves;
        state.counters["saved"] = double(saved);
        state.counters["failed"] = double(failed);
        state.counters["wrong"] = double(wrong);
        state.counters["leaked"] = double(race.leaked);
        state.counters["attacks"] = double(race.attacks);
    }
}
BENCHMARK(BM_SavesUnderAttack)
    ->ArgNames({"sticky", "root"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
