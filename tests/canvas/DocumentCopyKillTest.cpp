// A process killed (SIGKILL) while it saves its document over an earlier save with the library's
// consistent copy, as the application's Save does: the target is afterwards either the earlier
// save or the whole new copy, never a torn file, and the document itself stays sound; what a
// killed copy leaves beside the target (its private folder) goes at the next save to it. The saving process is this
// test program again, started as a child that copies the document over the target
// in a loop until it is killed; it is killed at moments it shows (a copy begun, a copy finished,
// a copy's private folder there while it is stopped), never after a time.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "EnvSetting.h"
#include "GLFixture.h"

extern char** environ;

using namespace canvas_test;
using store_test::RawDb;
namespace fs = std::filesystem;

namespace {

// "<document>|<target>|<ready file>" in the child's environment.
constexpr const char* kChildVariable = "PELORIN_TEST_COPY_UNTIL_KILLED";
constexpr char kCopying[] = "copying";

int NoHost(int, int) { return 0; }

// The child: opens the document and copies it over the target until it is killed. It writes
// "copying" into the ready file before its first copy, and one "+" more after each whole copy.
[[noreturn]] void CopyUntilKilled(const std::string& job) {
    const size_t a = job.find('|');
    const size_t b = job.find('|', a + 1);
    const std::string document = job.substr(0, a);
    const std::string target = job.substr(a + 1, b - a - 1);
    const std::string ready = job.substr(b + 1);
    pelorin_test::HeadlessGL gl;
    if (!gl.ok() || !gl.makeCurrent()) std::_Exit(3);
    SetResourceDirectory(PELORIN_RESOURCE_DIR);
    if (ZPD_Init((std::string(PELORIN_RESOURCE_DIR) + "/brush.dat").c_str()) == nullptr) std::_Exit(4);
    CanvasHandle handle = ZPD_OpenDatabaseAndTable2(document.c_str(), NoHost, 0, 0, 256, 256, 256, 256);
    if (handle == nullptr) std::_Exit(5);
    std::ofstream(ready) << kCopying;
    for (;;) {
        if (ZPD_SaveCopyTo(handle, target.c_str()) != ZPD_COPY_OK) std::_Exit(6);
        std::ofstream(ready, std::ios::app) << '+';
    }
}

// Runs before the tests when this program was started as the child.
const bool kIsChild = [] {
    if (const char* job = std::getenv(kChildVariable)) CopyUntilKilled(job);
    return false;
}();

// The private folders of saves in the folder.
std::set<std::string> PrivateFolders(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".save") names.insert(e.path().filename().string());
    return names;
}

// Kills and reaps the saving process when a check ends the test early.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    }
};

// When the saving process is killed: once it has begun copying and has finished at least
// copiesBefore whole copies, and then (when insideACopy) while a copy of its own is under way.
struct KillMoment {
    const char* name;
    int copiesBefore;
    bool insideACopy;
};
const KillMoment kMoments[] = {
    {"as it begins", 0, false},
    {"inside a copy", 0, true},
    {"after a whole copy", 1, false},
    {"inside a copy after whole ones", 2, true},
};

int Strokes(const std::string& document) {
    return std::atoi(RawDb(document).one("SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = 10").c_str());
}

}  // namespace

TEST_F(CanvasTest, AProcessKilledWhileItSavesLeavesTheEarlierSaveOrTheWholeNewOne) {
    ASSERT_FALSE(kIsChild);
    // (the saves' records, which the saving process started below shares)
    const pelorin_test::EnvSetting records("XDG_STATE_HOME", dir.file("state").c_str());
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    for (int i = 0; i < 3; ++i) Stroke(b, 0x0000FF, 20, 20 + i * 30, 230, 40 + i * 30);
    const std::string target = dir.file("saved.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(handle, target.c_str()), ZPD_COPY_OK);
    const int earlier = Strokes(target);
    ASSERT_EQ(earlier, 3);
    // enough strokes more that a copy takes a while
    for (int i = 0; i < 60; ++i) Stroke(b, 0x10000 * (i * 4) + 0xFF, 10 + i * 3, 10, 250 - i * 3, 250, 24);
    ASSERT_TRUE(PumpUntilIdle());
    Close();
    const int whole = Strokes(path);
    ASSERT_EQ(whole, 63);

    const char* self = "/proc/self/exe";
    int newer = 0;
    int cutShort = 0;
    for (const KillMoment moment : kMoments) {
        SCOPED_TRACE(moment.name);
        const std::string ready = dir.file("ready");
        fs::remove(ready);
        const std::set<std::string> leftBefore = PrivateFolders(dir.path());
        const std::string job = std::string(kChildVariable) + "=" + path + "|" + target + "|" + ready;
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
        env.push_back(const_cast<char*>(job.c_str()));
        env.push_back(nullptr);
        char* argv[] = {const_cast<char*>(self), const_cast<char*>("--gtest_filter=-*"), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, env.data()), 0);
        ChildGuard guard{child};
        // Bounds only against a child that hangs; each wait ends as soon as its condition holds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
        const auto waitFor = [&](const std::function<bool()>& condition) {
            while (!condition() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return condition();
        };
        const auto copiesDone = [&] {
            std::error_code error;
            const auto size = fs::file_size(ready, error);
            return error || size < sizeof kCopying - 1 ? -1 : static_cast<int>(size - (sizeof kCopying - 1));
        };
        ASSERT_TRUE(waitFor([&] { return copiesDone() >= 0; })) << "the saving process never started copying";
        ASSERT_TRUE(waitFor([&] { return copiesDone() >= moment.copiesBefore; })) << "no copy ever finished";
        if (moment.insideACopy) {
            // Stopped while a private folder of its own is there, the child is inside a copy.
            const auto ownPrivateFolder = [&] {
                for (const std::string& name : PrivateFolders(dir.path()))
                    if (leftBefore.count(name) == 0) return true;
                return false;
            };
            bool inside = false;
            while (!inside) {
                ASSERT_TRUE(waitFor(ownPrivateFolder)) << "the saving process never began a copy";
                ASSERT_EQ(kill(child, SIGSTOP), 0);
                int stopped = 0;
                ASSERT_EQ(waitpid(child, &stopped, WUNTRACED), child);
                ASSERT_TRUE(WIFSTOPPED(stopped));
                inside = ownPrivateFolder();
                if (!inside) {
                    ASSERT_EQ(kill(child, SIGCONT), 0);
                }
            }
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        guard.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process stopped by itself with " << WEXITSTATUS(status);

        EXPECT_EQ(RawDb(target).one("PRAGMA integrity_check"), "ok");
        const int saved = Strokes(target);
        EXPECT_TRUE(saved == earlier || saved == whole) << "a save holding " << saved << " strokes";
        if (moment.copiesBefore > 0) {
            EXPECT_EQ(saved, whole) << "a whole copy was made before the kill";
        }
        newer += saved == whole ? 1 : 0;
        EXPECT_EQ(RawDb(path).one("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Strokes(path), whole);
        // a kill inside a copy leaves its private folder (a hidden name beside the target) behind,
        // until the next save to the target removes it: never more than one is there
        const int left = static_cast<int>(PrivateFolders(dir.path()).size());
        EXPECT_LE(left, 1);
        if (moment.insideACopy) {
            EXPECT_EQ(left, 1) << "the copy the kill cut short left its private folder";
        }
        cutShort += left;
    }
    EXPECT_GT(newer, 0) << "no copy was ever finished before the kill";
    EXPECT_GT(cutShort, 0) << "no kill ever landed inside a copy";
    Open();
    ASSERT_EQ(ZPD_SaveCopyTo(handle, target.c_str()), ZPD_COPY_OK);
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".save") << e.path();
}
