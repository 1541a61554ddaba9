// Pelorin started where there is no display: the built program says that it needs one and how to
// start it headless, and exits with status 1 (never Qt's abort); the platforms that draw without
// a display server are left to Qt.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DisplayCheck.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// The built application, beside its PlugIns folder.
const fs::path kPelorin = fs::path(PELORIN_PLUGIN_DIR).parent_path() / "Pelorin";

// An X display number that no server on this machine answers.
std::string unservedDisplay() {
    // The search starts at 4242 and steps past each number whose X socket file exists: with X4242
    // present and X4243 absent, the result is ":4243".
    int number = 4242;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    return ":" + std::to_string(number);
}

// One environment to start the program in. The name becomes the test's suffix, so it must stay
// free of spaces and punctuation; "says" is matched as a part of the error output, not as the
// whole of it.
struct NoDisplay {
    const char* name;
    std::map<std::string, std::string> set;  // besides HOME and the XDG folders
    const char* says;
};

class StartWithoutDisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(StartWithoutDisplay, SaysThatPelorinNeedsOneAndHowToStartItHeadlessAndExitsWithStatusOne) {
    // Declared before the process, so the folder outlives it and the run leaves the account's own
    // settings alone.
    pelorin_test::TempDir home;
    // The rest of the inherited environment stays, but what could name a display or a platform
    // goes, so that the result doesn't depend on the session running the tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
        environment.remove(name);
    }
    environment.insert("HOME", QString::fromStdString(home.path().string()));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        environment.insert(name, QString::fromStdString(home.file(name)));
    }
    // Applied after the removals above, otherwise a case's own DISPLAY or QT_QPA_PLATFORM would be
    // lost.
    for (const auto& [name, value] : GetParam().set) {
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    QProcess pelorin;
    pelorin.setProcessEnvironment(environment);
    pelorin.start(QString::fromStdString(kPelorin.string()), {});
    // -1 waits without a time limit, so a slow machine can't fail the test; a program that kept
    // running would hold it here.
    ASSERT_TRUE(pelorin.waitForStarted(-1)) << kPelorin;
    ASSERT_TRUE(pelorin.waitForFinished(-1));
    const std::string said = pelorin.readAllStandardError().toStdString();
    // An abort ends as a crash, for which the exit code means nothing, so the way it ended is
    // checked apart from the code.
    EXPECT_EQ(pelorin.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(pelorin.exitCode(), 1) << said;
    EXPECT_NE(said.find(GetParam().says), std::string::npos) << said;
    EXPECT_NE(said.find("Pelorin needs a display"), std::string::npos) << said;
    EXPECT_NE(said.find("xvfb-run -a scripts/run"), std::string::npos) << said;
    EXPECT_NE(said.find("xvfb-run -a Pelorin"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, StartWithoutDisplay,
    ::testing::Values(NoDisplay{"NoDisplayNamed", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
                      NoDisplay{"X11PlatformWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}, "DISPLAY is not set"},
                      NoDisplay{"ADisplayNoServerAnswers", {{"DISPLAY", unservedDisplay()}}, "cannot be opened"}),
    [](const ::testing::TestParamInfo<NoDisplay>& info) { return info.param.name; });

// Asks the check directly, with no process started: each case supplies its own variables and
// arguments, and the real environment is not read by the lookup.
TEST(DisplayCheck, OnlyAPlatformThatNeedsADisplayServerWithoutOneIsMissingADisplay) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<const char*> arguments;
        bool missing;
    } cases[] = {
        {"nothing named", {}, {}, true},
        {"an X display", {{"DISPLAY", ":0"}}, {}, false},
        {"a Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        {"an empty DISPLAY", {{"DISPLAY", ""}}, {}, true},
        {"X11 asked for without a display", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {"off screen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
        {"VNC with options", {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, {}, false},
        {"X11, else off screen", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, false},
        {"off screen on the command line", {}, {"-platform", "offscreen"}, false},
        {"X11 on the command line over the environment's",
         {{"QT_QPA_PLATFORM", "offscreen"}},
         {"-platform", "xcb"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program's name takes index 0, as in main, so "-platform offscreen" gives a count of
        // 3.
        std::vector<const char*> argv = {"Pelorin"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Null stands for an unset variable, as with getenv, while an empty DISPLAY comes back as
        // "". The pointers stay valid because the case owns the strings.
        const auto lookUp = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found != c.environment.end() ? found->second.c_str() : nullptr;
        };
        // An empty result means that no display is missing, hence the negation.
        EXPECT_EQ(!DisplayCheck::missingDisplay(lookUp, static_cast<int>(argv.size()), argv.data()).empty(), c.missing);
    }
}

}  // namespace
