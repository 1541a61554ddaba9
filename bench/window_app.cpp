// The application under Xvfb: the time from starting the process to the first frame of the
// window with the working document open and the workspace set up, against a bare QOpenGLWidget
// window program started the same way; and the frames per second the running application holds
// idle and while a synthetic drag paints, against the engine's frame driver with an empty scene.
//
// The start-up figures come from new processes (fresh folders each; a second launch on the same
// folders, which copies the working file aside first, is measured too, and so are first starts
// on accounts holding files that must not stall or swamp the start). Mesa's shader cache is warm
// for both programs, as on a user's machine after the first start.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "EngineWindow.h"
#include "PelorinHarness.h"
#include "TempDir.h"

extern char** environ;

using Clock = std::chrono::steady_clock;
using pel2d::CCPoint;

namespace {

// Frames counted for a frames-per-second figure.
constexpr unsigned kFramesPerIteration = 60;

// The environment of this process with the variables replaced or added.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& change : changes) {
            if (entry.compare(0, change.first.size() + 1, change.first + "=") == 0) replaced = true;
        }
        if (!replaced) result.push_back(entry);
    }
    for (const auto& change : changes) result.push_back(change.first + "=" + change.second);
    return result;
}

// Runs the program until it prints a line holding marker; the seconds from the start to that
// line, or a negative value when it never came (the program is killed after 60 s).
double secondsToLine(const std::string& program, const std::vector<std::string>& environment,
                     const std::string& marker) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    std::string output;
    double seconds = -1;
    while (seconds < 0) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (poll(&fd, 1, 60000) <= 0) break;
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        if (got <= 0) break;
        output.append(buffer, static_cast<size_t>(got));
        if (output.find(marker) != std::string::npos) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    if (seconds < 0) {
        kill(pid, SIGKILL);
    }
    // the program quits by itself after its first frame: what it still writes is read to the end
    char rest[4096];
    while (read(pipeFds[0], rest, sizeof(rest)) > 0) {
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

std::string userShaderCache() {
    if (const char* set = std::getenv("MESA_SHADER_CACHE_DIR")) return set;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    return (cache != nullptr ? std::string(cache) : std::string(home != nullptr ? home : "/tmp") + "/.cache") +
           "/mesa_shader_cache";
}

// Files of the user's that would stall or swamp a start, planted in the account's folders.
enum Hostile { kFavouritesFifo = 3, kHugeFavourites = 4, kManyRecentDocuments = 5 };

// Plants the hostile file of that kind (an ordinary account for any other).
bool plantHostile(int kind, const std::filesystem::path& home, const std::filesystem::path& config) {
    const std::filesystem::path favourites = home / "Documents" / "favouritebrushconfig.txt";
    std::filesystem::create_directories(home / "Documents");
    switch (kind) {
    case kFavouritesFifo:
        return mkfifo(favourites.c_str(), 0600) == 0;
    case kHugeFavourites: {
        // 200 MiB of good names
        const std::string block = [] {
            std::string b;
            while (b.size() < (1 << 20)) b += "brush_1\npen_3\nbrush_5\n";
            return b.substr(0, 1 << 20);
        }();
        std::ofstream out(favourites, std::ios::binary);
        for (int i = 0; i < 200; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out.close();
        // on the disk before the clock starts: the start is not charged with the write-back
        sync();
        return !out.fail();
    }
    case kManyRecentDocuments: {
        std::filesystem::create_directories(config / "Pelorin");
        std::ofstream out(config / "Pelorin" / "Pelorin.conf");
        out << "[General]\nRecentDocuments=";
        for (int i = 0; i < 100000; ++i) out << (i > 0 ? ", " : "") << "/home/someone/drawing-" << i << ".qvdb";
        out << "\n";
        return static_cast<bool>(out);
    }
    default:
        return true;
    }
}

// Process start to first frame: Pelorin (range 0: a first run in fresh folders; 1: a later run,
// which copies the previous working file aside first; 3-5: a first run whose account holds a
// hostile file, the favourite-brush list as a FIFO or of 200 MiB, or 100,000 recent documents in
// the settings) or the bare window (range 2).
void BM_StartToFirstFrame(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string program = kind == 2 ? PELORIN_BARE_WINDOW : PELORIN_APP_EXECUTABLE;
    const std::string marker = kind == 2 ? "first frame" : "Pelorin: first frame";
    double total = 0;
    for (auto _ : state) {
        pelorin_test::TempDir folders;
        if (!plantHostile(kind, folders.path(), folders.path() / "config")) {
            state.SkipWithError("the hostile file cannot be planted");
            return;
        }
        const auto environment = environmentWith({{"HOME", folders.path().string()},
                                                  {"XDG_CACHE_HOME", (folders.path() / "cache").string()},
                                                  {"XDG_CONFIG_HOME", (folders.path() / "config").string()},
                                                  {"MESA_SHADER_CACHE_DIR", userShaderCache()},
                                                  {"PELORIN_QUIT_AFTER_FIRST_FRAME", "1"}});
        if (kind == 1 && secondsToLine(program, environment, marker) < 0) {
            state.SkipWithError("the first run never showed its first frame");
            return;
        }
        const double seconds = secondsToLine(program, environment, marker);
        if (seconds < 0) {
            state.SkipWithError("the program never showed its first frame (no display?)");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ms"] = 1000 * total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartToFirstFrame)
    // 0 Pelorin first run, 1 Pelorin later run, 2 bare QOpenGLWidget window, 3 favourites as a
    // FIFO, 4 favourites of 200 MiB, 5 100,000 recent documents
    ->ArgName("program")
    ->Arg(2)
    ->Arg(0)
    ->Arg(1)
    ->Arg(kFavouritesFifo)
    ->Arg(kHugeFavourites)
    ->Arg(kManyRecentDocuments)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Frames per second the running application holds: idle (range 0) or while a drag paints
// across the canvas, one pointer move every 10 ms (range 1).
void BM_ApplicationFrames(benchmark::State& state) {
    pelorin_test::PelorinHarness harness;
    if (harness.start() != AppController::StartStatus::Running) {
        state.SkipWithError("the application did not start (no display?)");
        return;
    }
    const bool dragging = state.range(0) == 1;
    const float y = static_cast<float>(harness.viewHeight()) / 2;
    float x = 200;
    float direction = 1;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        x += 6 * direction;
        if (x > 900 || x < 200) direction = -direction;
        harness.move(CCPoint(x, y + (direction > 0 ? 0 : 30)));
    });
    if (dragging) {
        harness.press(CCPoint(x, y));
        mover.start(10);
    }
    double frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const unsigned first = pel2d::CCDirector::sharedDirector()->getTotalFrames();
        const auto start = Clock::now();
        harness.pumpFrames(kFramesPerIteration);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        frames += pel2d::CCDirector::sharedDirector()->getTotalFrames() - first;
        seconds += elapsed;
        state.SetIterationTime(elapsed / kFramesPerIteration);
    }
    if (dragging) {
        mover.stop();
        harness.release(CCPoint(x, y));
    }
    state.counters["frames_per_second"] = frames / seconds;
}
BENCHMARK(BM_ApplicationFrames)
    ->ArgName("dragging")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Baseline: the engine's frame driver with one colour layer in a window of the same size.
void BM_EmptySceneFrames(benchmark::State& state) {
    pelorin_test::qtApplication();
    pelorin_test::EngineWindow window(pel2d::ccc4(255, 255, 255, 255), 1, 1280, 800);
    if (!window.start() || !window.waitFrames(2)) {
        state.SkipWithError("the window did not come up (no display?)");
        return;
    }
    double frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const unsigned first = pel2d::CCDirector::sharedDirector()->getTotalFrames();
        const auto start = Clock::now();
        window.waitFrames(kFramesPerIteration);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        frames += pel2d::CCDirector::sharedDirector()->getTotalFrames() - first;
        seconds += elapsed;
        state.SetIterationTime(elapsed / kFramesPerIteration);
    }
    state.counters["frames_per_second"] = frames / seconds;
}
BENCHMARK(BM_EmptySceneFrames)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    pelorin_test::qtApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
