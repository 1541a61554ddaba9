// A damaged drawing is mended once, and the working copies of its opens do not pile up, whatever
// the user's private state: a folder of the user's, none (no home), or one the user may not write.
// Each open is a process of its own, as the library's users open drawings. A drawing the opener may
// write is mended in place at its first open (its file as it was kept as NAME.damaged); its next 20
// opens open it in place, make no other copy, and say what the first found only where it can be
// proved (the user's key is kept in the state folder), never that it is damaged again. A drawing
// the opener may not replace is opened from one private working copy, in the user's caches, 20
// times over: the copy of the unchanged drawing is opened again (made anew in its place where its
// findings cannot be proved), and no other piles up beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "OpeningFixtures.h"
#include "SelfAsChild.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::EnvSetting;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

const int kLaterOpens = 20;

// In the child: "U|PATH" opens the drawing at PATH in place, as the ordinary user when U is 1,
// and prints "DAMAGE|PRIVATE COPY" ("-1|why" when it does not open).
constexpr const char* kOpenVariable = "PELORIN_TEST_OPEN_MENDED";
void OpenAndSay(const char* job) {
    const std::string path = job + 2;
    const auto open = [&path] {
        CDatabase db(path.c_str(), 8000);
        std::printf("%s\n",
                    db.IsOpen()
                        ? (std::to_string(db.GetOpeningDamage()) + "|" + db.GetCheckFindings().privateCopy).c_str()
                        : ("-1|" + db.GetOpenError()).c_str());
    };
    if (job[0] == '1')
        pelorin_test::RunAsUnprivilegedUser(open);
    else
        open();
    std::fflush(stdout);
}
const bool kIsOpeningChild = pelorin_test::RunJobWhenChild(kOpenVariable, OpenAndSay);

struct Said {
    int damage = -1;
    std::string privateCopy;
};

// An open of the drawing at path in a process of its own, as the ordinary user or not.
Said OpenedByAnotherProcess(const std::string& path, bool asOrdinaryUser) {
    const std::string line = pelorin_test::LastLineOfChildJob(kOpenVariable, (asOrdinaryUser ? "1|" : "0|") + path);
    Said said;
    const size_t bar = line.find('|');
    if (bar == std::string::npos) return said;
    said.damage = std::atoi(line.substr(0, bar).c_str());
    said.privateCopy = line.substr(bar + 1);
    return said;
}

// The names in folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How the drawing is damaged.
struct Damage {
    const char* name;
    void (*make)(const std::string& path);
};
const Damage kDamages[] = {
    {"ATriggerPelorinNeverMakes", [](const std::string& path) { ASSERT_TRUE(RawDb(path).exec(kForeignTrigger)); }},
    {"AnIndexPageZeroed", [](const std::string& path) { ZeroRootPageOf(path, "StrokesDataInfoIndex1"); }},
};

// The user's private state the opens find.
enum class State {
    TheUsers,     // a folder of the user's own: findings are proved by every open
    None,         // no home, no state folder: by none but the open that made them
    NotWritable,  // a state folder the opener may not write (another user's): the same
};
struct StateCase {
    const char* name;
    State state;
};
const StateCase kStates[] = {
    {"InTheUsersStateFolder", State::TheUsers},
    {"WithoutAHomeOrStateFolder", State::None},
    {"InAStateFolderTheOpenerMayNotWrite", State::NotWritable},
};

class RepeatedOpens : public testing::TestWithParam<std::tuple<Damage, StateCase>> {
protected:
    void SetUp() override {
        chmod(dir.path().c_str(), 0755);
        fs::create_directory(folder);
        fs::create_directory(state);
        MakeDrawing(path, 12);
        std::get<0>(GetParam()).make(path);
        switch (std::get<1>(GetParam()).state) {
        case State::TheUsers:
            chmod(state.c_str(), 0700);
            stateHome.reset(new EnvSetting("XDG_STATE_HOME", state.c_str()));
            break;
        case State::None:
            stateHome.reset(new EnvSetting("XDG_STATE_HOME", nullptr));
            home.reset(new EnvSetting("HOME", nullptr));
            break;
        case State::NotWritable:
            // (the test's own, which the ordinary user the opens run as may not write)
            chmod(state.c_str(), 0555);
            stateHome.reset(new EnvSetting("XDG_STATE_HOME", state.c_str()));
            asOrdinaryUser = true;
            pelorin_test::GiveToUnprivilegedUser(folder);
            pelorin_test::GiveToUnprivilegedUser(path);
            break;
        }
    }

    TempDir dir;
    const std::string folder = dir.file("drawings"), path = folder + "/drawing.qvdb", state = dir.file("state");
    std::unique_ptr<EnvSetting> stateHome, home;
    bool asOrdinaryUser = false;
};

}  // namespace

TEST_P(RepeatedOpens, MendTheDrawingOnceAndSayItDamagedOnlyWhereThatIsProved) {
    const Said first = OpenedByAnotherProcess(path, asOrdinaryUser);
    ASSERT_GT(first.damage, 0) << first.privateCopy;
    EXPECT_EQ(first.damage & ZPD_DAMAGE_PRIVATE_COPY, 0);
    const std::vector<std::string> mended = {"drawing.qvdb", "drawing.qvdb.damaged"};
    ASSERT_EQ(Entries(folder), mended);
    const std::vector<std::string> cells = CellRows(path);

    // Proved where the user's key is kept; elsewhere nothing is said, and nothing is mended again.
    const int later = std::get<1>(GetParam()).state == State::TheUsers ? first.damage : 0;
    for (int open = 1; open <= kLaterOpens; ++open) {
        SCOPED_TRACE("open " + std::to_string(open + 1));
        const Said said = OpenedByAnotherProcess(path, asOrdinaryUser);
        ASSERT_EQ(said.damage, later) << said.privateCopy;
        EXPECT_TRUE(said.privateCopy.empty()) << said.privateCopy;
        ASSERT_EQ(Entries(folder), mended);
    }
    EXPECT_EQ(CellRows(path), cells);
}

INSTANTIATE_TEST_SUITE_P(EachDamageEachState, RepeatedOpens,
                         testing::Combine(testing::ValuesIn(kDamages), testing::ValuesIn(kStates)),
                         [](const testing::TestParamInfo<std::tuple<Damage, StateCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

namespace {

class RepeatedPrivateOpens : public testing::TestWithParam<StateCase> {};

}  // namespace

TEST_P(RepeatedPrivateOpens, OfADrawingTheOpenerMayNotReplaceOpenOneWorkingCopyAgain) {
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("drawings"), path = folder + "/drawing.qvdb";
    const std::string state = dir.file("state"), cache = dir.file("cache"), copies = cache + "/pelorin/opened-copies";
    for (const std::string& made : {folder, state, cache}) {
        fs::create_directory(made);
        pelorin_test::GiveToUnprivilegedUser(made);
        chmod(made.c_str(), 0700);
    }
    chmod(folder.c_str(), 0755);
    MakeDrawing(path, 12);
    ASSERT_TRUE(RawDb(path).exec(kForeignTrigger));
    pelorin_test::GiveToUnprivilegedUser(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = FileBytes(path);
    const EnvSetting caches("XDG_CACHE_HOME", cache.c_str()),
        stateHome("XDG_STATE_HOME", GetParam().state == State::TheUsers ? state.c_str() : nullptr),
        home("HOME", GetParam().state == State::TheUsers ? std::getenv("HOME") : nullptr);

    const Said first = OpenedByAnotherProcess(path, true);
    ASSERT_NE(first.damage & ZPD_DAMAGE_PRIVATE_COPY, 0) << first.privateCopy;
    EXPECT_NE(first.damage & ZPD_DAMAGE_FOREIGN_OBJECTS, 0);
    ASSERT_EQ(first.privateCopy.rfind(copies + "/", 0), 0u) << first.privateCopy;
    const std::string copy = fs::path(first.privateCopy).filename().string();
    struct stat st {};
    ASSERT_EQ(stat(copies.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, pelorin_test::UnprivilegedUser());
    for (int open = 1; open <= kLaterOpens; ++open) {
        SCOPED_TRACE("open " + std::to_string(open + 1));
        const Said said = OpenedByAnotherProcess(path, true);
        // What the copy's check found is said by every open: proved, or found again in a new copy.
        ASSERT_EQ(said.damage, first.damage) << said.privateCopy;
        EXPECT_EQ(said.privateCopy, first.privateCopy);
        EXPECT_EQ(Entries(copies), std::vector<std::string>{copy});
    }
    EXPECT_TRUE(FileBytes(path) == before);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"drawing.qvdb"});
}

INSTANTIATE_TEST_SUITE_P(EachState, RepeatedPrivateOpens, testing::Values(kStates[0], kStates[1]),
                         [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });
