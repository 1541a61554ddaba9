// A write made straight into the document while a stroke's rows are held in the save thread's
// open transaction (a layer row, a delete flag, layer rows made as one, where the history stands)
// joins that transaction. When the stroke then fails (no file may grow: its rows go with the
// transaction), the write is made again on its own and kept in the file; where even that cannot
// be, the store counts it among the edits the file lacks, says so, and a copy saved afterwards
// holds it. The stroke itself is left out whole either way.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"

using pelorin_test::TempDir;
using store_test::Event;
using store_test::RawDb;

namespace {

namespace fs = std::filesystem;

const int kStrokeCells = 24;
// Room for a direct write (a page of a new table, the journal of a page or two), far less than a
// stroke's cells need.
const unsigned long long kRoomForTheWrite = 4 * 4096;

// Cell c of a stroke: bytes that do not compress, so that every cell needs pages of its own.
std::vector<unsigned char> Noise(int stroke, int c) {
    std::mt19937 random(unsigned(stroke * 1000 + c));
    std::vector<unsigned char> cell(CELL_BYTES);
    for (size_t i = 0; i < cell.size(); i += 4) {
        const unsigned v = random();
        std::memcpy(&cell[i], &v, 4);
    }
    return cell;
}

qv_layer_info Row(int id, int alpha, int active) {
    return qv_layer_info{id, 0, double(id), 1, 0, 0, alpha, 0, active, 0, 0, 0, 0, 0};
}

// A direct write made inside the stroke, and what the document holds once it is kept.
struct DirectWriteCase {
    const char* name;
    std::function<int(CDatabase&)> write;
    std::function<bool(RawDb&)> kept;
};

const DirectWriteCase kCases[] = {
    {"LayerRow",
     [](CDatabase& db) {
         qv_layer_info row = Row(1, 100, 1);
         return db.UpdateOrCreateLayer(&row);
     },
     [](RawDb& raw) { return raw.one("SELECT nAlpha FROM Layer WHERE layerID = 1") == "100"; }},
    {"DeleteFlag", [](CDatabase& db) { return db.UpdateDeleteLayer(1, 2); },
     [](RawDb& raw) { return raw.one("SELECT bDelete FROM Layer WHERE layerID = 2") == "1"; }},
    {"LayerRowsMadeAsOne",
     [](CDatabase& db) {
         CDatabase::LayerRowsTransaction rows(&db);
         qv_layer_info first = Row(1, 255, 0), second = Row(2, 255, 1);
         db.UpdateOrCreateLayer(&first);
         return db.UpdateOrCreateLayer(&second);
     },
     [](RawDb& raw) {
         return raw.one("SELECT group_concat(bActive) FROM (SELECT bActive FROM Layer ORDER BY layerID)") == "0,1";
     }},
    {"HistoryPosition", [](CDatabase& db) { return db.StoreHistoryPosition(3, 6); },
     [](RawDb& raw) { return raw.one("SELECT EventIndex || ' ' || NewestEventIndex FROM HistoryPosition") == "3 6"; }},
};

// How much room there is when the stroke fails: enough for the write alone (a few pages, less
// than the stroke's cells need), or none at all.
enum class Room { ForTheWriteAlone, None };

struct Case {
    DirectWriteCase write;
    Room room;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const DirectWriteCase& w : kCases)
        for (Room room : {Room::ForTheWriteAlone, Room::None}) cases.push_back({w, room});
    return cases;
}

class DirectWritesInAStrokeTest : public ::testing::TestWithParam<Case> {
protected:
    // Saves stroke s's begin event and its first `cells` cells.
    void BeginStroke(CDatabase& db, int s, int cells) {
        myeventinfo begin = Event(++index, 10, s);
        db.SaveEventInfo(&begin);
        for (int c = 0; c < cells; ++c) db.SaveCellInfo(Noise(s, c).data(), c, s, s, 1);
    }
    void EndStroke(CDatabase& db, int s, int from) {
        for (int c = from; c < kStrokeCells; ++c) db.SaveCellInfo(Noise(s, c).data(), c, s, s, 1);
        myeventinfo end = Event(++index, 11, s);
        db.SaveEventInfo(&end);
    }

    TempDir dir;
    int index = 0;
};

}  // namespace

TEST_P(DirectWritesInAStrokeTest, IsKeptWhenTheStrokeFailsOrCountedAndCopied) {
    const Case& c = GetParam();
    const std::string path = dir.file("d.qvdb");
    const std::string copy = dir.file("copy.qvdb");
    testing::internal::CaptureStderr();
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        qv_layer_info first = Row(1, 255, 1), second = Row(2, 255, 0);
        db.UpdateOrCreateLayer(&first);
        db.UpdateOrCreateLayer(&second);
        BeginStroke(db, 1, 0);
        EndStroke(db, 1, 0);
        db.WaitFinfishSaving();

        // Stroke 2 is under way: its first rows are in the save thread's open transaction.
        BeginStroke(db, 2, kStrokeCells / 2);
        db.WaitFinfishSaving();
        ASSERT_EQ(c.write.write(db), 0);
        {
            FileSizeLimit full(true, c.room == Room::None ? 0 : fs::file_size(path) + kRoomForTheWrite);
            EndStroke(db, 2, kStrokeCells / 2);
            db.WaitFinfishSaving();
            ASSERT_FALSE(db.Writable()) << "the stroke's rows were written";
        }
        if (c.room == Room::None) {
            // Not in the file: counted among what the file lacks (the stroke and the write), and
            // in a copy.
            EXPECT_EQ(db.UnwrittenEdits(), 2);
            ASSERT_EQ(db.CopyTo(copy.c_str()), ZPD_COPY_OK);
        } else {
            EXPECT_EQ(db.UnwrittenEdits(), 1) << "the stroke alone";
        }
    }
    const std::string said = testing::internal::GetCapturedStderr();
    RawDb raw(path);
    EXPECT_EQ(raw.one("SELECT count(*) FROM StrokesDataInfo WHERE StrokeID = 2"), "0")
        << "the stroke is left out whole";
    EXPECT_EQ(raw.one("SELECT count(*) FROM EventDataInfo WHERE StrokeID = 2"), "0");
    EXPECT_EQ(raw.one("SELECT count(*) FROM StrokesDataInfo WHERE StrokeID = 1"), std::to_string(kStrokeCells));
    if (c.room == Room::ForTheWriteAlone) {
        EXPECT_TRUE(c.write.kept(raw)) << "the write went with the stroke\n" << said;
        EXPECT_NE(said.find("written again on their own"), std::string::npos) << said;
    } else {
        // (What the store says then cannot reach a file either.)
        EXPECT_FALSE(c.write.kept(raw));
        RawDb copied(copy);
        EXPECT_TRUE(c.write.kept(copied)) << "the copy lacks the write";
        EXPECT_EQ(copied.one("SELECT count(*) FROM StrokesDataInfo WHERE StrokeID = 2"), std::to_string(kStrokeCells));
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, DirectWritesInAStrokeTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.write.name) +
                                    (info.param.room == Room::None ? "WithNoRoom" : "WithRoomForTheWrite");
                         });
