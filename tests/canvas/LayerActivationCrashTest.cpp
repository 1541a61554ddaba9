// A process killed while it moves the active flag from one layer to another leaves a document
// with exactly one active layer: the old row cleared and the new one set are one transaction.
//
// The test runs this same program again as a child that opens the document, makes the other
// layer active and is killed with SIGKILL from inside the write of the rows (through the store's
// row hook); the parent then looks at what the file holds.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"

extern char** environ;

using namespace canvas_test;

namespace {

const char* const kChildDocument = "PELORIN_ACTIVATION_CHILD_DOCUMENT";
const char* const kChildKillAfterRows = "PELORIN_ACTIVATION_CHILD_KILL_AFTER_ROWS";
// What the child reports by its exit status when it was not killed.
const int kChildNotKilled = 5;
const int kChildCouldNotOpen = 4;

int s_killAfterRows = 0;

// In the child: the whole of its work, before any test runs; it never returns.
class ActivationChild : public ::testing::Environment {
public:
    void SetUp() override {
        const char* document = std::getenv(kChildDocument);
        if (document == nullptr) return;
        s_killAfterRows = std::atoi(std::getenv(kChildKillAfterRows));
        pelorin_test::HeadlessGL gl;
        if (!gl.ok() || !gl.makeCurrent()) _exit(kChildCouldNotOpen);
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        CanvasHandle handle = ZPD_OpenDatabaseAndTable2(document, nullptr, 0, 0, 256, 256, 256, 256);
        if (handle == nullptr) _exit(kChildCouldNotOpen);
        CDatabase::SetLayerRowHook([](int written) {
            if (written == s_killAfterRows) kill(getpid(), SIGKILL);
        });
        ZPD_Layer_SetActive(handle, 1);
        static_cast<CPaintCanvas*>(handle->canvas)->GetDatabase()->WaitFinfishSaving();
        _exit(kChildNotKilled);
    }
};
const ::testing::Environment* const s_child = ::testing::AddGlobalTestEnvironment(new ActivationChild);

// Runs the child on the document; its wait status.
int RunChild(const std::string& document, int killAfterRows) {
    setenv(kChildDocument, document.c_str(), 1);
    setenv(kChildKillAfterRows, std::to_string(killAfterRows).c_str(), 1);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char program[] = "/proc/self/exe";
    char* argv[] = {program, filter.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    unsetenv(kChildDocument);
    unsetenv(kChildKillAfterRows);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST_F(CanvasTest, KilledWhileChangingTheActiveLayerTheDocumentKeepsOneActiveLayer) {
    ZPD_Layer_Add(handle, 1);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(ZPD_Layer_GetActive(handle), 2);
    Close();
    auto active = [&] { return store_test::RawDb(path).rows("SELECT layerID, bActive FROM Layer ORDER BY layerID"); };

    // Killed after the first row and after the second, before the transaction is committed:
    // neither row is in the file, layer 2 is still the active one.
    for (int killAfter : {1, 2}) {
        const int status = RunChild(path, killAfter);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with status " << status << " after " << killAfter;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(active(), (std::vector<std::string>{"1|0", "2|1"})) << "killed after " << killAfter;
    }
    // Not killed: both rows together.
    const int status = RunChild(path, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kChildNotKilled);
    EXPECT_EQ(active(), (std::vector<std::string>{"1|1", "2|0"}));

    // The document opens as it is and takes a stroke.
    Open();
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 1);
    const std::vector<unsigned char> before = Shown();
    Stroke(Brush(), 0x0000FF, 20, 20, 200, 60);
    EXPECT_NE(Shown(), before);
}
