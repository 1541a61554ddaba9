// Operations that write cells and then an end marker are committed whole, as a painted stroke
// is: whenever the save thread begins a batch, and once all is written, the document as another
// connection reads it (what a crash or a full disk would leave) holds no stroke begun and not
// ended, and no cells of an operation without its end marker (a stroke's end event, a layer
// copy's or conversion's event).
#include <mutex>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

// The parts of operations the document at path holds, as another connection reads it.
std::vector<std::string> PartsOfOperations(const std::string& path) {
    RawDb raw(path);
    std::vector<std::string> parts;
    for (const std::string& s : raw.rows("SELECT StrokeID FROM EventDataInfo b WHERE EventClass = 10 AND NOT EXISTS "
                                         "(SELECT 1 FROM EventDataInfo e WHERE e.EventClass = 11 AND "
                                         "e.StrokeID = b.StrokeID AND e.EventIndex > b.EventIndex)"))
        parts.push_back("stroke " + s + " begun and not ended");
    for (const std::string& s :
         raw.rows("SELECT DISTINCT StrokeID || ' of layer ' || layerID FROM StrokesDataInfo c WHERE NOT EXISTS "
                  "(SELECT 1 FROM EventDataInfo e WHERE e.EventClass = 11 AND e.StrokeID = c.StrokeID) AND NOT EXISTS "
                  "(SELECT 1 FROM EventDataInfo e WHERE e.EventClass IN (31, 41) AND e.Para2 = c.layerID)"))
        parts.push_back("cells of stroke " + s + " without their end marker");
    return parts;
}

std::vector<unsigned char> Picture(int width, int height) {
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 7 % 251);
    return rgba;
}

}  // namespace

TEST_F(CanvasTest, OperationsThatWriteCellsAreCommittedWhole) {
    const std::vector<unsigned char> picture = Picture(300, 200);
    struct Operation {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Operation> operations = {
        {"an import", [&] { ZPD_LayerPaint_ImportImageData(handle, 1, picture.data(), 300, 200, 10, 20); }},
        {"an image layer added with its picture",
         [&] { ZPD_Layer_Add_ImageData(handle, 1, picture.data(), 300, 200, 10, 20); }},
        {"a transform", [&] { ZPD_Layer_ApplyTransform(handle, 1, 0.8f, 0.3f, -0.3f, 0.8f, 20.0f, 10.0f); }},
        {"a clear", [&] { ZPD_Layer_Clear(handle, 1); }},
        {"a layer copy", [&] { ZPD_Layer_Copy(handle, 1); }},
        {"a text layer made a paint layer",
         [&] {
             const int text = ZPD_Layer_Add2(handle, 1, TEXT_LAYER);
             ZPD_LayerText_SetFont(handle, text, "", 48, 0);
             ZPD_LayerText_SetText(handle, text, "Pelorin");
             ZPD_Layer_Convert(handle, text, PAINT_LAYER);
         }},
        {"a plug-in's shape (an import and its record)",
         [&] {
             ZPD_LayerPaint_ImportImageData(handle, 1, picture.data(), 120, 80, 40, 40);
             myeventinfo record;
             record.EventClass = PLUGIN_EVENT;
             record.FileNameFrom = "Shapes";
             ZPD_RecordEvent(handle, &record);
         }},
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(operations[i].name);
        OpenAnother(i);
        void* b = Brush();
        Stroke(b, 0x3060C0, 20, 20, 220, 180);
        std::mutex mutex;
        std::vector<std::string> seen;
        const std::string document = path;
        canvas()->GetDatabase()->SetSaveThreadHooks({[&mutex, &seen, document] {
                                                         const std::vector<std::string> parts =
                                                             PartsOfOperations(document);
                                                         std::lock_guard<std::mutex> lk(mutex);
                                                         seen.insert(seen.end(), parts.begin(), parts.end());
                                                     },
                                                     {}});
        operations[i].run();
        Stroke(b, 0x20A040, 200, 30, 40, 220);
        canvas()->GetDatabase()->WaitFinfishSaving();
        canvas()->GetDatabase()->SetSaveThreadHooks({});
        for (const std::string& part : seen) ADD_FAILURE() << "while it was written, the file held " << part;
        EXPECT_EQ(PartsOfOperations(path), std::vector<std::string>{});
    }
}
