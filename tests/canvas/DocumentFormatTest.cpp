// Documents of the older forms open and show the same pixels; painting on them adds versions
// stored against the older ones: documents from before compression (every version a plain
// 16,384-byte blob) and the first compressed documents (every version standing alone, a zstd
// frame with its literals compressed, or one fill pixel).
#include <zstd.h>

#include <array>
#include <filesystem>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes PlainBlob(const Bytes& cell) { return cell; }

Bytes FirstCompressedBlob(const Bytes& cell) {
    bool uniform = true;
    for (size_t i = 4; i < cell.size() && uniform; ++i) uniform = cell[i] == cell[i % 4];
    if (uniform) return {'K', 'c', kestrum_store::CELL_BLOB_FILL, 0, cell[0], cell[1], cell[2], cell[3]};
    Bytes b = {'K', 'c', kestrum_store::CELL_BLOB_ZSTD, 0};
    b.resize(4 + ZSTD_compressBound(CELL_BYTES));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    b.resize(4 + ZSTD_compress2(cctx, b.data() + 4, b.size() - 4, cell.data(), CELL_BYTES));
    ZSTD_freeCCtx(cctx);
    return b;
}

struct OlderForm {
    const char* name;
    Bytes (*blob)(const Bytes& cell);
};

class DocumentFormatTest : public CanvasTest, public testing::WithParamInterface<OlderForm> {};

// Rewrites every cell version of a closed document in an older form.
void RewriteInOlderForm(const std::string& file, Bytes (*form)(const Bytes&)) {
    RawDb raw(file);
    std::vector<std::string> keys = raw.rows("SELECT StrokeID, posX, posY FROM StrokesDataInfo");
    ASSERT_FALSE(keys.empty());
    // Every version is decoded first: rewriting one may take another's base away.
    std::vector<std::pair<std::array<int, 3>, Bytes>> cells;
    for (const std::string& key : keys) {
        int stroke = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(key.c_str(), "%d|%d|%d", &stroke, &x, &y), 3);
        const Bytes cell = raw.cell(stroke, x, y);
        ASSERT_EQ(cell.size(), size_t(CELL_BYTES));
        cells.push_back({{stroke, x, y}, cell});
    }
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.get(),
                                 "UPDATE StrokesDataInfo SET getData = ? WHERE StrokeID = ? AND posX = ? AND posY = ?",
                                 -1, &update, nullptr),
              SQLITE_OK);
    for (const auto& c : cells) {
        const Bytes blob = form(c.second);
        sqlite3_bind_blob(update, 1, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        for (int i = 0; i < 3; ++i) sqlite3_bind_int(update, 2 + i, c.first[size_t(i)]);
        ASSERT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    EXPECT_EQ(raw.one("SELECT count(*) FROM StrokesDataInfo WHERE substr(getData, 3, 1) IN (x'03', x'83')"), "0");
}

const char* const kChainedVersions =
    "SELECT count(*) FROM StrokesDataInfo WHERE length(getData) <> 16384 AND substr(getData, 3, 1) IN (x'03', x'83')";

}  // namespace

TEST_P(DocumentFormatTest, OlderDocumentShowsTheSamePixelsAndTakesNewStrokes) {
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
    RewriteInOlderForm(older, GetParam().blob);
    path = older;
    Open();
    EXPECT_EQ(Shown(), painted);

    // A stroke on the older document is stored against the older versions it paints over; undo
    // brings back the old pixels.
    Stroke(Brush(), 0x808080, 0, 128, 255, 128);
    EXPECT_NE(Shown(), painted);
    canvas()->GetDatabase()->WaitFinfishSaving();
    EXPECT_NE(RawDb(path).one(kChainedVersions), "0");
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), painted);
}

INSTANTIATE_TEST_SUITE_P(Canvas, DocumentFormatTest,
                         testing::Values(OlderForm{"PlainBlobs", PlainBlob},
                                         OlderForm{"FirstCompressedDocuments", FirstCompressedBlob}),
                         [](const testing::TestParamInfo<OlderForm>& info) { return std::string(info.param.name); });
