// The files a save (or a check) keeps beside its copy in its private folder, made with
// CopyFile::MakeBeside: each goes with the folder when the save ends and, when it is killed, with
// the folder the next save to the same target removes; nothing else is made there by that name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "TempDir.h"
#include "kestrum/saving/PrivateSaveFolder.h"
#include "kestrum/saving/SaveTarget.h"

using kestrum_saving::CopyFile;
using kestrum_saving::PrivateSaveFolder;
using kestrum_saving::SaveTarget;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// The private folders beside the target in folder.
std::vector<std::string> PrivateFolders(const std::string& folder) {
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".save") found.push_back(e.path().filename().string());
    return found;
}

struct Kept {
    const char* name;
    std::vector<const char*> suffixes;  // the files kept beside the copy
};

const Kept kKept[] = {
    {"TheCopyAlone", {}},
    {"AJournalToPlay", {"-journal"}},
    {"ALogToPlay", {"-wal"}},
    {"TheBytesOfTheFileAsItWas", {"-original"}},
    {"AJournalAndTheBytesOfTheFile", {"-journal", "-original"}},
};

class FilesKeptBesideCopy : public ::testing::TestWithParam<Kept> {
protected:
    void SetUp() override {
        fs::create_directory(state);
        fs::create_directory(folder);
    }

    // Makes the private folder, the copy and the files kept beside it; false where one is not made.
    bool MakeAll(std::unique_ptr<SaveTarget>& target, std::unique_ptr<PrivateSaveFolder>& made) {
        std::string why;
        target = SaveTarget::Open(folder + "/drawing.qvdb", &why);
        made = target != nullptr ? PrivateSaveFolder::Make(*target, &why) : nullptr;
        if (made == nullptr || CopyFile::Make(*made, "copy.qvdb", &why) == nullptr) return false;
        for (const char* suffix : GetParam().suffixes)
            if (CopyFile::MakeBeside(*made, suffix, &why) == nullptr) return false;
        return true;
    }

    TempDir dir;
    const std::string state = dir.file("state"), folder = dir.file("folder");
    const pelorin_test::EnvSetting stateHome{"XDG_STATE_HOME", state.c_str()};
};

TEST_P(FilesKeptBesideCopy, GoWithTheFolderWhenTheSaveEnds) {
    {
        std::unique_ptr<SaveTarget> target;
        std::unique_ptr<PrivateSaveFolder> made;
        ASSERT_TRUE(MakeAll(target, made));
        EXPECT_EQ(PrivateFolders(folder).size(), 1u);
    }
    EXPECT_EQ(PrivateFolders(folder), std::vector<std::string>());
}

TEST_P(FilesKeptBesideCopy, GoWithTheFolderOfAKilledSaveAtTheNextSave) {
    // A save in a process of its own that ends at once (as a kill ends it) once they are made.
    const pid_t child = fork();
    if (child == 0) {
        std::unique_ptr<SaveTarget> target;
        std::unique_ptr<PrivateSaveFolder> made;
        _exit(MakeAll(target, made) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(PrivateFolders(folder).size(), 1u);

    std::string why;
    const std::unique_ptr<SaveTarget> target = SaveTarget::Open(folder + "/drawing.qvdb", &why);
    ASSERT_NE(target, nullptr) << why;
    PrivateSaveFolder::RemoveLeftovers(*target);
    EXPECT_EQ(PrivateFolders(folder), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Kept, FilesKeptBesideCopy, ::testing::ValuesIn(kKept),
                         [](const ::testing::TestParamInfo<Kept>& info) { return std::string(info.param.name); });

TEST(FilesKeptBesideCopyRefused, OnlyTheKeptSuffixesBesideANotedCopyAreMade) {
    TempDir dir;
    const std::string state = dir.file("state");
    fs::create_directory(state);
    const pelorin_test::EnvSetting stateHome("XDG_STATE_HOME", state.c_str());
    std::string why;
    const std::unique_ptr<SaveTarget> target = SaveTarget::Open(dir.file("drawing.qvdb"), &why);
    ASSERT_NE(target, nullptr) << why;
    std::unique_ptr<PrivateSaveFolder> made = PrivateSaveFolder::Make(*target, &why);
    ASSERT_NE(made, nullptr) << why;
    // Before the copy is made there is nothing to keep a file beside.
    EXPECT_EQ(CopyFile::MakeBeside(*made, "-journal", &why), nullptr);
    ASSERT_NE(CopyFile::Make(*made, "copy.qvdb", &why), nullptr) << why;
    // SQLite's shared memory file is its own to make; any other name is no file kept beside it.
    for (const char* suffix : {"-shm", "", "-other", "/../../escape", "-journal/x"}) {
        SCOPED_TRACE(suffix);
        why.clear();
        EXPECT_EQ(CopyFile::MakeBeside(*made, suffix, &why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    // None of them was made.
    std::vector<std::string> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(made->Path())) entries.push_back(e.path().filename());
    EXPECT_EQ(entries, std::vector<std::string>({"copy.qvdb"}));
}

}  // namespace
