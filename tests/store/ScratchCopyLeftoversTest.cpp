// The check's scratch copy (the copy of a drawing it plays the drawing's own journal into, in a
// folder of its own in the private temporary folder) never outlives the check: after any number of
// copy exports of a drawing with such a journal the private temporary folder holds no folder of a
// check, and a check killed while it held its copy leaves one that the next check removes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "OpeningFixtures.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"
#include "kestrum/opening/DrawingFile.h"
#include "kestrum/opening/Scratch.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// The entries of the private temporary folder that are folders of a check.
std::vector<std::string> ChecksFolders() {
    char temporary[PATH_MAX];
    if (KSPrivateTempDirectory(temporary, sizeof temporary) != ZPD_OK) return {"(no private temporary folder)"};
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(temporary)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".opening-check.", 0) == 0) found.push_back(name);
    }
    return found;
}

class ScratchCopyLeftovers : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(temporary);
        fs::create_directory(state);
        MakeDrawing(path);
        rows = CellRows(path);
        LeaveHotJournal(path);  // (the copy export plays it in its scratch copy, never in the drawing)
        ASSERT_GT(fs::file_size(path + "-journal"), 0u);
    }

    bool CopyExport(const std::string& to) {
        testing::internal::CaptureStderr();
        const int copied = ZPD_CopyDocumentForOpening(path.c_str(), to.c_str());
        testing::internal::GetCapturedStderr();
        return copied == ZPD_COPY_OK;
    }

    TempDir dir;
    const std::string temporary = dir.file("tmp"), state = dir.file("state"), path = dir.file("drawing.qvdb");
    const pelorin_test::EnvSetting stateHome{"XDG_STATE_HOME", state.c_str()}, runtime{"XDG_RUNTIME_DIR", nullptr},
        tmp{"TMPDIR", temporary.c_str()};
    std::vector<std::string> rows;
};

TEST_F(ScratchCopyLeftovers, EveryCopyExportOfADrawingWithItsOwnJournalTakesItsScratchCopyAway) {
    for (int n = 1; n <= 3; ++n) {
        const std::string out = dir.file("out" + std::to_string(n) + ".qvdb");
        ASSERT_TRUE(CopyExport(out));
        EXPECT_EQ(CellRows(out), rows);  // (the journal was played, in the copy)
        EXPECT_EQ(ChecksFolders(), std::vector<std::string>()) << "after copy export " << n;
    }
    EXPECT_GT(fs::file_size(path + "-journal"), 0u);  // the drawing's own is never played
}

TEST_F(ScratchCopyLeftovers, AScratchCopyOfACheckKilledWhileItHeldItGoesAtTheNextCheck) {
    // A check in a process of its own that ends at once (as a kill ends it) while it holds its
    // scratch copy, the journal played into it.
    const pid_t child = fork();
    if (child == 0) {
        kestrum_opening::DrawingFile::Refusal refusal;
        std::string why;
        const std::unique_ptr<kestrum_opening::DrawingFile> drawing =
            kestrum_opening::DrawingFile::Open(path.c_str(), refusal, why);
        std::unique_ptr<kestrum_opening::ScratchCopy> copy =
            drawing != nullptr ? kestrum_opening::ScratchCopy::Make(*drawing, {"-journal"}, why) : nullptr;
        _exit(copy != nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(ChecksFolders().size(), 1u);

    ASSERT_TRUE(CopyExport(dir.file("out.qvdb")));
    EXPECT_EQ(ChecksFolders(), std::vector<std::string>());
    EXPECT_EQ(CellRows(dir.file("out.qvdb")), rows);
}

}  // namespace
