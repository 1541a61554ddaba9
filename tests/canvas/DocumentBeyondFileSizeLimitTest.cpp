// A document larger than the process may write (its file-size limit lies below the file's end)
// opens as one that can no longer be written: a commit would reach pages past the limit that can
// be neither written nor put back, after which nothing of the file could be read. It opens
// showing what it holds, the host is told once, edits are refused and the file keeps its bytes.
#include "CanvasTestUtil.h"
#include "FileSizeLimit.h"
#include "ImageFiles.h"

using namespace canvas_test;
using pelorin_test::ReadBytes;

namespace {

class DocumentBeyondTheFileSizeLimit : public CanvasTest {};

}  // namespace

TEST_F(DocumentBeyondTheFileSizeLimit, OpensReadableWithItsWritesRefusedAndKeepsItsBytes) {
    void* brush = Brush();
    Stroke(brush, 0x0000FF, 20, 20, 200, 60);
    Stroke(brush, 0x00FF00, 30, 200, 220, 120);
    const std::vector<unsigned char> painted = Shown();
    Close();
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_FALSE(bytes.empty());

    FileSizeLimit limit(true, bytes.size() / 2);
    Open();
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
    // what the opening records (a brush made) and any edit would have been a commit
    brush = Brush();
    EXPECT_EQ(Stroke(brush, 0xFF00FF, 60, 10, 60, 240), ZPD_ERR_STORE_FAILED);
    EXPECT_TRUE(Shown() == painted);
    EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_WRITE_FAILED), 1);
    Close();
    limit.lift();
    EXPECT_TRUE(ReadBytes(path) == bytes);
}
