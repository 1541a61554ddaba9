// Drawings whose rows name a layer of another kind than the one its steps act on, each made by
// changing one value of a sound painted drawing (two paint layers with strokes, a text layer with
// a text): a stroke's layer made a text layer, a text layer made a paint layer, a type out of
// range, a step naming a layer of another kind. Each is opened, undone to its start, redone to its
// end, exported and replayed in a process of its own, so that an abort fails its case and not the
// suite: nothing aborts, the damage is said and told to the host, and the sound steps still undo
// and redo to the picture the drawing opened with.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "SelfAsChild.h"

using namespace canvas_test;
namespace fs = std::filesystem;

namespace {

const char kJob[] = "PELORIN_DAMAGED_KINDS_JOB";
constexpr int kMostSteps = 1000;

// What the child saw of the drawing.
struct Walk {
    int undos = -1, redos = -1;
    bool samePicture = false;  // the export after every undo and redo is the one at open
    int damage = -1;           // ZPD_GetDocumentDamage after the walk, with the layers' at open
    int replayed = -1;         // events the replay took, fast and then live
};

// The child's job: value is "drawing|file for standard error". Its last line of standard output
// says the walk; none when it stopped before.
void WalkTheDrawing(const char* value) {
    const std::string job(value);
    const size_t bar = job.find('|');
    const std::string path = job.substr(0, bar), said = job.substr(bar + 1);
    const int saidTo = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saidTo < 0 || ::dup2(saidTo, STDERR_FILENO) < 0) return;
    pelorin_test::HeadlessGL gl;
    if (!gl.ok() || !gl.makeCurrent()) return;
    SetResourceDirectory(PELORIN_RESOURCE_DIR);
    if (ZPD_Init((std::string(PELORIN_RESOURCE_DIR) + "/brush.dat").c_str()) == nullptr) return;
    const int size = 256;
    CanvasHandle handle = ZPD_OpenDatabaseAndTable2(path.c_str(), HostCallback, 0, 0, size, size, size, size);
    if (handle == nullptr) return;
    auto* canvas = static_cast<CPaintCanvas*>(handle->canvas);
    auto idle = [&] {
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, float(size), 0, float(size), -1, 1);
        ZPD_StartRefreshing(handle);
        for (int frame = 0; frame < 100000; ++frame) {
            for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(handle, kind, mvp);
            ZPD_Set_ViewWindowSize(handle, size, size);
            ZPD_CanvasDisplayPrepare(handle);
            if (canvas->GetRefreshStatus() == REFRESH_STATUS_IDLE) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    auto picture = [&] {
        idle();
        std::vector<unsigned char> rgba(size_t(size) * size * 4);
        int w = size, h = size;
        ZPD_ExportAllToImageBuf(handle, rgba.data(), &w, &h);
        rgba.resize(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 4);
        return rgba;
    };
    Walk walk;
    const std::vector<unsigned char> opened = picture();
    // The damage of the layers as opened, with the drawing's as a whole after the walk.
    int layerDamage = 0;
    for (int id = 1; id <= 3; ++id) layerDamage |= std::max(0, ZPD_Layer_GetDamage(handle, id));
    // To the start and back to the end: a step that fails (a stroke whose layer is gone) is
    // one step still, and the walk goes on past it.
    for (walk.undos = 0; walk.undos < kMostSteps && ZPD_UndoStroke(handle) != ZPD_ERR_NOTHING_TO_DO; ++walk.undos)
        idle();
    for (walk.redos = 0; walk.redos < kMostSteps && ZPD_RedoStroke(handle) != ZPD_ERR_NOTHING_TO_DO; ++walk.redos)
        idle();
    walk.samePicture = picture() == opened;
    walk.damage = ZPD_GetDocumentDamage(handle) | layerDamage;
    ZPD_CloseDatabase(handle);

    const std::string scratch = path + ".replay.qvdb";
    CanvasHandle replay = ZPD_PB_OpenDatabaseAndTable2(scratch.c_str(), path.c_str(), HostCallback, {0, 0, size, size});
    if (replay == nullptr) return;
    walk.replayed = 0;
    for (bool live : {false, true}) {
        ZPD_PB_PlayAgain(replay);
        while (walk.replayed < 100000 && ZPD_PB_PlayBackNextEvent(replay, live) >= 0) ++walk.replayed;
    }
    ZPD_PB_Close_Database(replay);
    ZPD_Exit();
    std::fflush(stderr);
    std::printf("\nwalk %d %d %d %d %d\n", walk.undos, walk.redos, walk.samePicture ? 1 : 0, walk.damage,
                walk.replayed);
    std::fflush(stdout);
}

const bool kIsChild = pelorin_test::RunJobWhenChild(kJob, WalkTheDrawing);

// The walk of the drawing at path, in a child process; what it said on standard error.
bool WalkInAChild(const std::string& path, Walk& walk, std::string& said) {
    const std::string saidFile = path + ".said";
    const std::string line = pelorin_test::LastLineOfChildJob(kJob, path + "|" + saidFile);
    std::ifstream in(saidFile);
    said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::istringstream words(line);
    std::string tag;
    int same = 0;
    if (!(words >> tag >> walk.undos >> walk.redos >> same >> walk.damage >> walk.replayed) || tag != "walk")
        return false;
    walk.samePicture = same == 1;
    return true;
}

// One value changed in the sound drawing, and what must be said of it ("" where nothing is).
struct Change {
    const char* name;
    const char* sql;
    const char* said;
    bool damaged;  // ZPD_GetDocumentDamage or a layer's damage is not 0
    // Whether every step of the drawing but the changed one is whole: undone and redone, the
    // picture comes back. (A stroke whose end is made another event is never shown again by redo.)
    bool restsWhole = true;
};

const char kStrokeOnText[] = "is a text layer by its row but holds painted cells";
const char kStepPassedOver[] = "undo, redo and replay pass over";

const Change kChanges[] = {
    {"Sound", "SELECT 1", "", false},
    {"StrokesLayerMadeATextLayer", "UPDATE Layer SET layerType = 1 WHERE layerID = 1", kStrokeOnText, true},
    {"EveryLayerMadeATextLayer", "UPDATE Layer SET layerType = 1", kStrokeOnText, true},
    {"ActiveLayerMadeATextLayer", "UPDATE Layer SET layerType = 1 WHERE layerID = 2", kStrokeOnText, true},
    {"TextLayerMadeAPaintLayer", "UPDATE Layer SET layerType = 0 WHERE layerID = 3", kStepPassedOver, true},
    {"TextLayerMadeAnImageLayer", "UPDATE Layer SET layerType = 2 WHERE layerID = 3", kStepPassedOver, true},
    {"PaintLayerMadeASelectionLayer", "UPDATE Layer SET layerType = 3 WHERE layerID = 1",
     "values out of range (type 3)", true},
    {"ActiveLayerMadeASelectionLayer", "UPDATE Layer SET layerType = 3 WHERE layerID = 2",
     "values out of range (type 3)", true},
    {"TextLayerMadeASelectionLayer", "UPDATE Layer SET layerType = 3 WHERE layerID = 3", "values out of range (type 3)",
     true},
    {"PaintLayerMadeAnImageLayer", "UPDATE Layer SET layerType = 2 WHERE layerID = 1", "", false},
    {"LayerTypeOutOfRange", "UPDATE Layer SET layerType = 9 WHERE layerID = 1", "values out of range", true},
    {"LayerTypeNegative", "UPDATE Layer SET layerType = -1 WHERE layerID = 3", "values out of range", true},
    {"StrokeNamesTheTextLayer", "UPDATE EventDataInfo SET Para1 = 3 WHERE EventClass IN (10, 11) AND Para1 = 1",
     kStepPassedOver, true},
    {"TextEventOnAPaintLayer", "UPDATE EventDataInfo SET Para1 = 1 WHERE EventClass IN (60, 61, 62)", kStepPassedOver,
     true},
    {"LayerAddedAsATextLayer", "UPDATE EventDataInfo SET Para3 = 1 WHERE EventClass = 30 AND Para1 = 2", "", false},
    {"LayerAddedOfATypeOutOfRange", "UPDATE EventDataInfo SET Para3 = 77 WHERE EventClass = 30", "", false},
    {"StrokeBeginMadeATextEvent", "UPDATE EventDataInfo SET EventClass = 61 WHERE EventClass = 10", kStepPassedOver,
     true},
    {"TextEventMadeAStrokeEnd", "UPDATE EventDataInfo SET EventClass = 11 WHERE EventClass = 61", kStepPassedOver,
     true},
    {"TextEventMadeAPluginEvent", "UPDATE EventDataInfo SET EventClass = 90 WHERE EventClass = 61", "", false},
    {"TextEventMadeALayerDelete", "UPDATE EventDataInfo SET EventClass = 32 WHERE EventClass = 61", "", false},
    {"StrokeEndMadeALayerConvert", "UPDATE EventDataInfo SET EventClass = 41 WHERE EventClass = 11", kStepPassedOver,
     true, false},
};

class DamagedLayerKinds : public CanvasTest, public testing::WithParamInterface<Change> {
protected:
    // The sound drawing, painted once for the suite: paint layers 1 and 2 with strokes, text
    // layer 3 with a text.
    void MakeTheSoundDrawing() {
        if (!s_drawing.empty()) return;
        s_dir = new pelorin_test::TempDir;
        const std::string made = s_dir->file("sound.qvdb");
        Close();
        path = made;
        Open();
        void* b = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0x0000FF, 20, 20, 200, 60);
        Stroke(b, 0x00FF00, 20, 120, 200, 60);
        ASSERT_EQ(ZPD_Layer_Add(handle, 1), 2);
        Stroke(b, 0xFF0000, 30, 200, 220, 120);
        ASSERT_EQ(ZPD_Layer_Add2(handle, 2, TEXT_LAYER), 3);
        ASSERT_EQ(ZPD_LayerText_SetText(handle, 3, "Hello"), 0);
        ASSERT_EQ(ZPD_LayerText_SetText(handle, 3, "Hello, again"), 0);
        ASSERT_TRUE(PumpUntilIdle());
        Close();
        s_drawing = made;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
        s_drawing.clear();
        CanvasTest::TearDownTestSuite();
    }
    static inline pelorin_test::TempDir* s_dir = nullptr;
    static inline std::string s_drawing;
};

std::string ChangeName(const testing::TestParamInfo<Change>& info) { return info.param.name; }

}  // namespace

TEST_P(DamagedLayerKinds, NothingAbortsDamageIsSaidAndSoundStepsUndoAndRedo) {
    const Change& c = GetParam();
    MakeTheSoundDrawing();
    ASSERT_FALSE(s_drawing.empty());
    const std::string changed = dir.file("changed.qvdb");
    fs::copy_file(s_drawing, changed);
    ASSERT_TRUE(store_test::RawDb(changed).exec(c.sql));
    Walk walk;
    std::string said;
    ASSERT_TRUE(WalkInAChild(changed, walk, said)) << "the walk stopped:\n" << said.substr(0, 4096);
    // Every step of the sound drawing is one step still: passed over or taken.
    EXPECT_GE(walk.undos, 1);
    EXPECT_GE(walk.redos, 1);
    if (c.restsWhole) {
        EXPECT_GE(walk.redos, walk.undos);
        EXPECT_TRUE(walk.samePicture) << said.substr(0, 4096);
    }
    EXPECT_GT(walk.replayed, 0);
    if (*c.said != '\0') {
        EXPECT_NE(said.find(c.said), std::string::npos) << said.substr(0, 4096);
    }
    if (c.damaged) {
        EXPECT_GT(walk.damage, 0) << said.substr(0, 4096);
    }
    if (std::string(c.name) == "Sound") {
        EXPECT_EQ(walk.damage, 0);
        EXPECT_EQ(said.find("kestrum: \""), std::string::npos) << said.substr(0, 4096);
    }
}

INSTANTIATE_TEST_SUITE_P(OneValueChanged, DamagedLayerKinds, testing::ValuesIn(kChanges), ChangeName);
