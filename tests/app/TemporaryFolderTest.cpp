// The application's hold on the private temporary folder: what killed runs left goes when no
// other instance holds the folder, and nothing goes while one does; the clipboard file, folders
// and links always stay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "TemporaryFolder.h"

namespace fs = std::filesystem;

TEST(TemporaryFolder, OnlyTheFirstInstanceRemovesWhatKilledRunsLeftAndTheClipboardStays) {
    pelorin_test::TempDir root;
    const fs::path folder = root.path() / "pelorin";
    fs::create_directory(folder);
    chmod(folder.c_str(), 0700);
    const fs::path outside = root.path() / "kept.qvdb";
    std::ofstream(outside) << "someone's drawing";
    const char* const leftovers[] = {"1.000001.qvdb", "1.000001.qvdb-journal", "1.000002.qvdb-wal", "1.000002.qvdb-shm",
                                     "copy.png.partial"};
    auto plant = [&] {
        for (const char* name : leftovers) std::ofstream(folder / name) << "left";
    };
    plant();
    std::ofstream(folder / "copy.png") << "the copied layer";
    fs::create_directory(folder / "folder.qvdb");
    fs::create_symlink(outside, folder / "link.qvdb");

    // another instance runs: nothing goes
    auto other = TemporaryFolder::hold(folder.string());
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->wasAlone());
    EXPECT_EQ(other->removed(), 5);
    plant();
    auto second = TemporaryFolder::hold(folder.string());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->wasAlone());
    EXPECT_EQ(second->removed(), 0);
    for (const char* name : leftovers) EXPECT_TRUE(fs::exists(folder / name)) << name;

    // the last one gone, the next start clears them
    other.reset();
    second.reset();
    auto next = TemporaryFolder::hold(folder.string());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->removed(), 5);
    for (const char* name : leftovers) EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(folder / "copy.png"));
    EXPECT_TRUE(fs::is_directory(folder / "folder.qvdb"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.qvdb"));
    EXPECT_TRUE(fs::is_regular_file(outside));
}
