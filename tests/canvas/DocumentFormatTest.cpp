// Documents written before cells were compressed (every version a plain 16,384-byte blob) open
// and show the same pixels; painting on them adds compressed versions beside the old ones.
#include <filesystem>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

class DocumentFormatTest : public CanvasTest {};

// Rewrites every cell version of a closed document as the plain blob older documents hold.
void RewriteAsPlainBlobs(const std::string& file) {
    RawDb raw(file);
    std::vector<std::string> keys = raw.rows("SELECT StrokeID, posX, posY FROM StrokesDataInfo");
    ASSERT_FALSE(keys.empty());
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.get(), "UPDATE StrokesDataInfo SET getData = ? WHERE StrokeID = ? AND posX = ? AND posY = ?",
                                 -1, &update, nullptr),
              SQLITE_OK);
    for (const std::string& key : keys) {
        int stroke = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(key.c_str(), "%d|%d|%d", &stroke, &x, &y), 3);
        const std::vector<unsigned char> cell = raw.cell(stroke, x, y);
        ASSERT_EQ(cell.size(), size_t(CELL_BYTES));
        sqlite3_bind_blob(update, 1, cell.data(), CELL_BYTES, SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 2, stroke);
        sqlite3_bind_int(update, 3, x);
        sqlite3_bind_int(update, 4, y);
        ASSERT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    EXPECT_EQ(raw.one("SELECT count(*) FROM StrokesDataInfo WHERE length(getData) <> 16384"), "0");
}

TEST_F(DocumentFormatTest, OlderDocumentShowsTheSamePixelsAndTakesNewStrokes) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x2040E0, 10, 10, 240, 200);
    ZPD_Layer_Add(handle, 1);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x30C020, 20, 230, 230, 40);
    Stroke(b, 0xC03020, 128, 0, 128, 255);
    const std::vector<unsigned char> painted = Shown();
    Close();
    {
        RawDb raw(path);
        EXPECT_EQ(raw.one("SELECT count(*) FROM StrokesDataInfo WHERE length(getData) = 16384"), "0");
    }

    const std::string older = dir.file("older.qvdb");
    std::filesystem::copy_file(path, older);
    RewriteAsPlainBlobs(older);
    path = older;
    Open();
    EXPECT_EQ(Shown(), painted);

    // A stroke on the older document is stored compressed; undo brings back the old pixels.
    Stroke(Brush(), 0x808080, 0, 128, 255, 128);
    EXPECT_NE(Shown(), painted);
    canvas()->GetDatabase()->WaitFinfishSaving();
    {
        RawDb raw(path);
        EXPECT_NE(raw.one("SELECT count(*) FROM StrokesDataInfo WHERE length(getData) < 16384"), "0");
    }
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), painted);
}

}  // namespace
