// The platform helpers' files: copies that never leave a half-written or lost destination, the
// favourite-brush list on a fresh account, and the caches folder. No window.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "ApplicationFolders.h"
#include "EngineWindow.h"
#include "EnvSetting.h"
#include "ImageFiles.h"
#include "PlatformHelpers.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using pelorin_test::EnvSetting;
using pelorin_test::FileBytes;
using pelorin_test::TempDir;

namespace {

// The unnamed stream is destroyed at the end of the statement, so the text is flushed and the file
// closed before the caller reads or copies it. Opening truncates, so a second write to the same
// file replaces its contents.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A small SQLite document with one table of n rows.
void makeDocument(const fs::path& file, int rows) {
    // ASSERT_EQ may stand here because the function returns void. A failure leaves only this
    // helper, not the test that called it, which then goes on without the document.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t(v INTEGER)", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) sqlite3_exec(db, "INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Counts the rows of t, or gives -1 when the file cannot be opened or has no such table. A
// document that was damaged or lost therefore differs from one with zero rows.
int rows(const fs::path& file) {
    sqlite3* db = nullptr;
    int n = -1;
    // Read-only keeps the count from creating a missing file, which would also upset the later
    // count of folder entries.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM t", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        // The statement goes before its connection, as sqlite3_close refuses to close while one is
        // outstanding. Finalizing null, after a failed prepare, does nothing.
        sqlite3_finalize(s);
    }
    // Closed after a failed open too, since SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return n;
}

// Counts the folder's direct entries, files and subfolders alike, without descending into them.
int entries(const fs::path& folder) {
    return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST(PlatformFiles, CopyFileReplacesTheDestinationWholeOrNotAtAll) {
    TempDir dir;
    const fs::path source = dir.path() / "source.txt";
    const fs::path destination = dir.path() / "destination.txt";
    write(source, "new");
    write(destination, "old");
    EXPECT_TRUE(CopyFile(source.c_str(), destination.c_str()));
    EXPECT_EQ(FileBytes(destination), "new");

    // Put back to "old" so that the two failing copies below can be told from the successful one,
    // which left "new". The first fails for want of a source, the second for want of the
    // destination's folder.
    write(destination, "old");
    EXPECT_FALSE(CopyFile((dir.path() / "missing").c_str(), destination.c_str()));
    EXPECT_EQ(FileBytes(destination), "old");
    EXPECT_FALSE(CopyFile(source.c_str(), (dir.path() / "no-folder" / "x.txt").c_str()));
    // no temporary file is left behind
    EXPECT_EQ(entries(dir.path()), 2);
}

TEST(PlatformFiles, CopyDocumentFileCopiesDocumentsKeepsPermissionsAndRefusesOtherFiles) {
    TempDir dir;
    const fs::path document = dir.path() / "a.qvdb";
    const fs::path copy = dir.path() / "b.qvdb";
    // The two documents differ in rows, 3 against 1, so the count alone tells whether the copy
    // replaced the old contents.
    makeDocument(document, 3);
    makeDocument(copy, 1);
    // Mode 0640 is set on the destination only. Finding it again after the copy shows that the
    // replaced file's permissions are kept, not those of the source.
    fs::permissions(copy, fs::perms(0640));
    std::string error;
    ASSERT_TRUE(CopyDocumentFile(document.string(), copy.string(), &error)) << error;
    EXPECT_EQ(rows(copy), 3);
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms(0640));

    const fs::path text = dir.path() / "notes.txt";
    write(text, "not a document at all, though longer than a header");
    EXPECT_FALSE(CopyDocumentFile(text.string(), copy.string(), &error));
    EXPECT_NE(error.find("not a Pelorin document"), std::string::npos) << error;
    // The refused copy must leave the three rows of the earlier one. The three entries expected
    // next are a.qvdb, b.qvdb and notes.txt.
    EXPECT_EQ(rows(copy), 3);
    EXPECT_EQ(entries(dir.path()), 3);
}

TEST(PlatformFiles, TheFavouritesStartAsTheShippedListOnAFreshAccountAndStayAsEdited) {
    pelorin_test::qtApplication();
    TempDir dir;
    // Both variables point into the temporary folder before any path is asked for, so the test
    // neither reads nor changes the real account's list.
    EnvSetting home("HOME", dir.path().c_str());
    EnvSetting config("XDG_CONFIG_HOME", (dir.path() / "config").c_str());
    setApplicationFolders(PELORIN_RESOURCE_DIR, "");
    bool ok = false;
    const std::string path = configFavouriteBrushFile(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, (dir.path() / "Documents" / "favouritebrushconfig.txt").string());
    EXPECT_EQ(FileBytes(path), FileBytes(fs::path(PELORIN_RESOURCE_DIR) / "favouritebrushconfig.txt"));

    // A list shorter than the shipped one stands for the user's edit. The second call finds the
    // file present and must return its path without copying over it.
    write(path, "brush_2\n");
    EXPECT_EQ(configFavouriteBrushFile(&ok), path);
    EXPECT_TRUE(ok);
    EXPECT_EQ(FileBytes(path), "brush_2\n");

    // without a shipped list the copy fails, and says so
    fs::remove(path);
    // With the list removed, the next call has to copy again, now from a folder that does not
    // exist. The path is still returned, so a caller learns of the failure through ok alone.
    setApplicationFolders((dir.path() / "no-resources").string(), "");
    EXPECT_EQ(configFavouriteBrushFile(&ok), path);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(path));
    // The folders set here outlive the test body, so the path into the temporary folder is
    // replaced before that folder goes.
    setApplicationFolders("", "");
}

TEST(PlatformFiles, TheCachesFolderIsMadePrivate) {
    pelorin_test::qtApplication();
    TempDir dir;
    EnvSetting cache("XDG_CACHE_HOME", (dir.path() / "cache").c_str());
    const fs::path caches = getCachesPath();
    EXPECT_EQ(caches, dir.path() / "cache" / "pelorin");
    // owner_all is 0700: nothing for group or others. The mask keeps the nine permission bits and
    // leaves out set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(fs::status(caches).permissions() & fs::perms::all, fs::perms::owner_all);
}
