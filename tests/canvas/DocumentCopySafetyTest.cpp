// The consistent copy behind Save (CDatabase::CopyTo, which ZPD_SaveCopyTo calls) where others
// can get in its way: in a folder others may write, a temporary file replaced by a link, by a
// hard link to another file or taken away makes the save fail, say so and write nothing into
// another file, the earlier save staying; an ordinary user saves over a drawing made read-only,
// which stays read-only, also when the document can no longer be written and is rebuilt; two saves
// to one target at once never take each other's temporary file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "FileSizeLimit.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/Database.h"
#include "kestrum/kestrum.h"

using pelorin_test::TempDir;
using store_test::Cell;
using store_test::RawDb;
namespace fs = std::filesystem;

namespace {

constexpr int kDocumentCells = 12;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int StoredCells(const fs::path& document) {
    return std::stoi(RawDb(document.string()).one("SELECT count(*) FROM StrokesDataInfo"));
}

// Cell versions of strokes 1, 2, ... of layer 1, written (or held, while the save thread is held).
void SaveCells(CDatabase& db, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        auto cell = Cell(static_cast<unsigned char>(i));
        db.SaveCellInfo(cell.data(), i, 0, i, 1);
    }
}

// Cell versions that need new pages of the file: noise, which does not compress.
void SaveNoise(CDatabase& db, int stroke, int cells) {
    std::mt19937 random(static_cast<unsigned>(stroke));
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int i = 0; i < cells; ++i) {
        for (unsigned char& byte : cell) byte = static_cast<unsigned char>(random());
        db.SaveCellInfo(cell.data(), i, 1, stroke, 1);
    }
}

// The temporary files of saves to `name` in folder (".name.<16 hex digits>.tmp").
std::vector<fs::path> TemporaryFiles(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string entry = e.path().filename().string();
        if (entry.rfind("." + name + ".", 0) == 0 && e.path().extension() == ".tmp") found.push_back(e.path());
    }
    return found;
}

// Holds the save thread in the batch it takes until opened, so that a save waits for the rows.
class Gate {
public:
    void Pass() {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_changed.wait(lk, [&] { return m_open; });
    }
    void Open() {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace

TEST(DocumentCopySafety, ATemporaryFileSomeoneElseReplacesOrRemovesFailsTheSaveAndTheEarlierSaveStays) {
    // What another user does to the temporary file's name in a folder everyone may write.
    const struct {
        const char* name;
        std::function<void(const fs::path& temporary, const fs::path& someonesFile)> plant;
    } plants[] = {
        {"a link to someone's file",
         [](const fs::path& t, const fs::path& f) {
             fs::remove(t);
             fs::create_symlink(f, t);
         }},
        {"a hard link to someone's file",
         [](const fs::path& t, const fs::path& f) {
             fs::remove(t);
             fs::create_hard_link(f, t);
         }},
        {"taken away", [](const fs::path& t, const fs::path&) { fs::remove(t); }},
    };
    enum Moment { WhileTheSaveWaitsForRowsBeingWritten, JustBeforeTheCopyTakesTheTargetsPlace };
    for (Moment moment : {WhileTheSaveWaitsForRowsBeingWritten, JustBeforeTheCopyTakesTheTargetsPlace}) {
        for (const auto& plant : plants) {
            SCOPED_TRACE(std::string(plant.name) + (moment == WhileTheSaveWaitsForRowsBeingWritten
                                                        ? ", while the save waits for rows being written"
                                                        : ", just before the copy takes the target's place"));
            TempDir dir;
            const fs::path shared = dir.path() / "shared";
            fs::create_directory(shared);
            fs::permissions(shared, fs::perms(0777));
            const fs::path target = shared / "drawing.qvdb";
            const fs::path someones = dir.path() / "someone's file";
            std::ofstream(target) << "the earlier save";
            // empty, as SQLite wants a file it is to make a database in
            std::ofstream(someones).close();

            Gate gate;
            CDatabase db(dir.file("doc.qvdb").c_str(), 8000);
            ASSERT_TRUE(db.IsOpen());
            SaveCells(db, 1, kDocumentCells);
            db.WaitFinfishSaving();
            int planted = 0;
            auto plantNow = [&] {
                const std::vector<fs::path> made = TemporaryFiles(shared, "drawing.qvdb");
                ASSERT_EQ(made.size(), 1u);
                plant.plant(made[0], someones);
                ++planted;
            };
            if (moment == WhileTheSaveWaitsForRowsBeingWritten) {
                db.SetSaveThreadHooks({[&] { gate.Pass(); },
                                       [&] {
                                           plantNow();
                                           gate.Open();
                                       }});
                SaveCells(db, kDocumentCells + 1, 1);
            } else {
                gate.Open();
                db.SetCopyHook([&](const std::string&) { plantNow(); });
            }
            ::testing::internal::CaptureStderr();
            const int status = db.CopyTo(target.c_str());
            const std::string said = ::testing::internal::GetCapturedStderr();
            gate.Open();
            db.SetSaveThreadHooks({});
            db.SetCopyHook({});

            EXPECT_EQ(planted, 1);
            EXPECT_EQ(status, ZPD_COPY_REPLACE_FAILED);
            EXPECT_NE(said.find("no longer names the temporary file this save made"), std::string::npos) << said;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_TRUE(FileBytes(target) == "the earlier save") << "the earlier save was replaced";
            EXPECT_EQ(fs::file_size(someones), 0u) << "the drawing went into someone else's file";
        }
    }
}

TEST(DocumentCopySafety, AnOrdinaryUserSavesOverADrawingMadeReadOnlyWhichStaysReadOnly) {
    TempDir dir;
    pelorin_test::GiveToUnprivilegedUser(dir.path());
    pelorin_test::RunAsUnprivilegedUser([&] {
        // the copy of a document that is written as usual, and the rebuild of one that can no
        // longer be written
        for (bool writable : {true, false}) {
            SCOPED_TRACE(writable ? "a document written as usual" : "a document that can no longer be written");
            const fs::path document = dir.path() / (writable ? "written.qvdb" : "unwritable.qvdb");
            const fs::path target = dir.path() / (writable ? "saved.qvdb" : "rescued.qvdb");
            {
                CDatabase db(document.c_str(), 8000);
                ASSERT_TRUE(db.IsOpen());
                SaveCells(db, 1, kDocumentCells);
            }
            CDatabase db(document.c_str(), 8000);
            ASSERT_TRUE(db.IsOpen());
            ::testing::internal::CaptureStderr();
            if (!writable) {
                // Its writes fail (the file can no longer grow) until it takes no more.
                FileSizeLimit full;
                SaveNoise(db, kDocumentCells + 1, 8);
                db.WaitFinfishSaving();
            }
            std::ofstream(target) << "an earlier save";
            ASSERT_EQ(chmod(target.c_str(), 0400), 0);
            const int status = db.CopyTo(target.c_str());
            const std::string said = ::testing::internal::GetCapturedStderr();
            ASSERT_EQ(db.Writable(), writable) << said;
            EXPECT_EQ(status, ZPD_COPY_OK) << said;
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0400u);
            EXPECT_EQ(st.st_uid, pelorin_test::UnprivilegedUser());
            EXPECT_EQ(RawDb(target.string()).one("PRAGMA integrity_check"), "ok");
            EXPECT_GE(StoredCells(target), kDocumentCells);
            EXPECT_TRUE(TemporaryFiles(dir.path(), target.filename().string()).empty());
        }
    });
}

TEST(DocumentCopySafety, TwoSavesToOneTargetAtOnceNeverTakeEachOthersTemporaryFile) {
    constexpr int kSaves = 300;
    TempDir dir;
    const fs::path target = dir.path() / "drawing.qvdb";
    // Two documents saved to one target on two threads, as two processes would: each save
    // removes the temporary files of the target that no save holds.
    std::vector<std::unique_ptr<CDatabase>> documents;
    for (const char* name : {"a.qvdb", "b.qvdb"}) {
        documents.push_back(std::make_unique<CDatabase>(dir.file(name).c_str(), 8000));
        ASSERT_TRUE(documents.back()->IsOpen());
        SaveCells(*documents.back(), 1, kDocumentCells);
        documents.back()->WaitFinfishSaving();
    }
    int failed[2] = {0, 0};
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> savers;
    for (int i = 0; i < 2; ++i) {
        savers.emplace_back([&, i] {
            for (int save = 0; save < kSaves; ++save)
                if (documents[i]->CopyTo(target.c_str()) != ZPD_COPY_OK) ++failed[i];
        });
    }
    for (std::thread& saver : savers) saver.join();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed[0] + failed[1], 0) << said;
    EXPECT_EQ(said.find("left by a save that did not end"), std::string::npos) << said;
    EXPECT_EQ(RawDb(target.string()).one("PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(TemporaryFiles(dir.path(), "drawing.qvdb").empty());
}
