// An undo or a redo whose history cannot be read, or whose place in it cannot be written, changes
// nothing: not where the history stands, not the picture, not the file. It answers
// ZPD_ERR_STORE_FAILED and the host is told, as after any failed write; the next stroke cuts
// nothing the window shows from the file, and a copy holds what the window shows. The store's
// reads of the history fail at each read a step makes (its test seam), the write of where the
// history stands on a full disk. So does a stroke after an undo whose cut of the history cannot
// read where the log then ends.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CopyShowsTheCanvas.h"
#include "FileSizeLimit.h"

using namespace canvas_test;

namespace {

enum class Step { Undo, Redo };
enum class Failure { Read, PositionWrite };

// The reads a step of the history below makes: for an undo, the brush setting, the stroke's end
// and its begin, then the file's newest event; for a redo, the stroke's begin and end, the brush
// setting after them (the newest event of the log), then the file's newest event.
constexpr int kUndoReads = 4;
constexpr int kRedoReads = 4;

struct Case {
    Step step;
    Failure failure;
    int read;  // the read that fails (1 the first), for a failing read
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (Step step : {Step::Undo, Step::Redo}) {
        const int reads = step == Step::Undo ? kUndoReads : kRedoReads;
        for (int read = 1; read <= reads; ++read) cases.push_back({step, Failure::Read, read});
        cases.push_back({step, Failure::PositionWrite, 0});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    const std::string step = c.step == Step::Undo ? "Undo" : "Redo";
    if (c.failure == Failure::PositionWrite) return step + "WritingWhereTheHistoryStands";
    return step + "Read" + std::to_string(c.read);
}

class UndoRedoAroundAFailureTest : public CopyShowsTheCanvasTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        if (handle != nullptr) {
            db()->SetHistoryReadHook({});
            db()->SetDirectWriteHook({});
        }
        limit.reset();
        CopyShowsTheCanvasTest::TearDown();
    }
    CDatabase* db() { return canvas()->GetDatabase(); }

    // Strokes A, B and C, and a brush setting after C; for a redo, C taken back (and that
    // written).
    void Paint(Step step) {
        brush = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(brush, 0x0000FF, 20, 40, 230, 60);
        Stroke(brush, 0x00FF00, 20, 120, 230, 140);
        Stroke(brush, 0xFF0000, 120, 10, 140, 240);
        ZPD_SetBrushParam(handle, brush, 0, 0.6f);
        if (step == Step::Redo) {
            ASSERT_EQ(ZPD_UndoStroke(handle), ZPD_OK);
        }
        ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
        ASSERT_TRUE(PumpUntilIdle());
    }
    int Take(Step step) { return step == Step::Undo ? ZPD_UndoStroke(handle) : ZPD_RedoStroke(handle); }

    // From now on each read of the history this thread makes is counted, and the one numbered
    // failing (when above 0) fails.
    void CountReads(int failing) {
        const std::thread::id self = std::this_thread::get_id();
        db()->SetHistoryReadHook([this, self, failing] {
            if (std::this_thread::get_id() != self) return false;
            return ++reads == failing;
        });
    }
    // Where the history stands in the file: its stored row, or nothing.
    std::string StoredPosition() {
        store_test::RawDb raw(path);
        if (raw.one("SELECT count(*) FROM sqlite_master WHERE name = 'HistoryPosition'") == "0") return "";
        const std::vector<std::string> rows = raw.rows("SELECT * FROM HistoryPosition");
        std::string out;
        for (const std::string& row : rows) out += row + ";";
        return out;
    }

    void* brush = nullptr;
    int reads = 0;
    std::unique_ptr<FileSizeLimit> limit;
};

class ReadsOfAStepTest : public UndoRedoAroundAFailureTest {};

}  // namespace

TEST_F(ReadsOfAStepTest, AreTheReadsTheTableFails) {
    for (Step step : {Step::Undo, Step::Redo}) {
        OpenAnother(step == Step::Undo ? 0 : 1);
        ASSERT_NO_FATAL_FAILURE(Paint(step));
        CountReads(0);
        ASSERT_EQ(Take(step), ZPD_OK);
        db()->SetHistoryReadHook({});
        EXPECT_EQ(reads, step == Step::Undo ? kUndoReads : kRedoReads);
        reads = 0;
    }
}

TEST_P(UndoRedoAroundAFailureTest, ChangesNothingSaysSoAndTheNextStrokeCutsNothingShown) {
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Paint(c.step));
    const int cursor = canvas()->GetEventIndex();
    const std::vector<ShownLayer> layers = ShownLayers(handle);
    const std::vector<unsigned char> picture = Shown();
    const std::vector<std::string> rows = FileRows(path);
    const std::string position = StoredPosition();
    Calls().Clear();

    testing::internal::CaptureStderr();
    if (c.failure == Failure::Read) {
        CountReads(c.read);
    } else {
        // The disk fills as the step is about to write where it leaves the history, its first
        // write.
        db()->SetDirectWriteHook([this] {
            if (limit == nullptr) limit.reset(new FileSizeLimit);
        });
    }
    const int result = Take(c.step);
    db()->SetHistoryReadHook({});
    db()->SetDirectWriteHook({});
    limit.reset();
    testing::internal::GetCapturedStderr();
    if (c.failure == Failure::Read) {
        ASSERT_GE(reads, c.read) << "the step made fewer reads";
    }

    EXPECT_EQ(result, ZPD_ERR_STORE_FAILED);
    EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_WRITE_FAILED), 1) << "the host was not told";
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
    EXPECT_EQ(canvas()->GetEventIndex(), cursor);
    EXPECT_EQ(ShownLayers(handle), layers);
    EXPECT_TRUE(Shown() == picture) << "the picture changed";
    EXPECT_TRUE(FileRows(path) == rows) << "the file changed";
    EXPECT_EQ(StoredPosition(), position) << "the file stands elsewhere in the history";

    // The painter goes on: nothing the window shows leaves the file.
    testing::internal::CaptureStderr();
    Stroke(brush, 0xFF00FF, 10, 200, 240, 200);
    ZPD_WaitForWrites(handle);
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> lost = RowsLost(rows, FileRows(path));
    EXPECT_TRUE(lost.empty()) << lost.size()
                              << " rows the window shows left the file; the first: " << lost.front().substr(0, 48);
    ExpectACopyShowsWhatIsShown();
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoRedoAroundAFailureTest, ::testing::ValuesIn(AllCases()), CaseName);

// After an undo the next stroke cuts the history where the window stands, then reads where the
// log ends: when that read fails, the stroke is refused, nothing more is written, and the file
// holds what the window shows.
TEST_F(UndoRedoAroundAFailureTest, AStrokeWhoseCutCannotReadWhereTheLogEndsIsRefusedAndTheFileShowsTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Paint(Step::Redo));
    const std::string drawing = path;
    const std::vector<ShownLayer> layers = ShownLayers(handle);
    const std::vector<unsigned char> picture = Shown();
    Calls().Clear();

    testing::internal::CaptureStderr();
    CountReads(1);
    const int result = Stroke(brush, 0xFF00FF, 10, 200, 240, 200);
    db()->SetHistoryReadHook({});
    ZPD_WaitForWrites(handle);
    testing::internal::GetCapturedStderr();
    ASSERT_GE(reads, 1) << "the stroke read nothing of the history";

    EXPECT_EQ(result, ZPD_ERR_STORE_FAILED);
    EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_WRITE_FAILED), 1) << "the host was not told";
    EXPECT_EQ(ShownLayers(handle), layers);
    EXPECT_TRUE(Shown() == picture) << "the picture changed";
    ExpectACopyShowsWhatIsShown();
    Close();
    path = drawing;
    Open();
    EXPECT_EQ(ShownLayers(handle), layers);
    EXPECT_TRUE(Shown() == picture) << "the file shows another picture";
}
