// The shared library exports exactly its interface: the functions kestrum.h declares (the 130
// ZPD_ functions, the two KS platform functions and the three KS ones that lend a host the
// library's rules for what it says), nothing internal such as the brush
// engine's tile callback. Every export that takes a canvas handle refuses a null one (what the
// open functions give when no canvas can be made) with the answer kestrum.h gives for it, and
// leaves what it was handed to fill in as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

#include "kestrum/kestrum.h"

namespace {

// The exports kestrum.h declares, each with the text of its parameters.
std::map<std::string, std::string> Declarations() {
    // PELORIN_SOURCE_DIR is joined on as a string, so the header is read from the source tree when
    // the test runs and not from what was compiled in. A header that can't be opened leaves the
    // text empty and the map with no entries. The tests then fail on their comparisons instead of
    // passing with nothing to compare.
    std::ifstream in(std::string(PELORIN_SOURCE_DIR) + "/kestrum/kestrum.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    std::map<std::string, std::string> exports;
    // The first group is the function name, the second the text up to the first closing
    // parenthesis: KESTRUM_API int ZPD_X(CanvasHandle h) gives ZPD_X and "CanvasHandle h". The
    // part between macro and name may span lines, but it can't contain a semicolon, an opening
    // brace or a hash, so a match can't run on from one declaration or preprocessor line into the
    // next. A parameter with parentheses of its own cuts the text short, yet its beginning, which
    // the null handle test looks at, is kept.
    const std::regex declaration(R"(KESTRUM_API\s+[^;{#]*?\b((?:ZPD|KS)\w*)\s*\(([^)]*)\))");
    // The iterator refers to both the header string and the regex, so both have to be named
    // objects that outlive the loop. A default-constructed iterator marks the end. A name declared
    // twice would give one entry, holding the later parameter text.
    for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it)
        exports[(*it)[1]] = (*it)[2];
    return exports;
}

// Drops the parameter text, leaving a set that can be compared directly with the one read from the
// library.
std::set<std::string> DeclaredInHeader() {
    std::set<std::string> names;
    for (const auto& declared : Declarations()) names.insert(declared.first);
    return names;
}

// Asks nm for the library's dynamic symbols and keeps the functions. If the command can't be
// started the result is an empty set, which can't equal the declared one, so the test fails and
// doesn't pass unnoticed.
std::set<std::string> ExportedFunctions() {
    std::set<std::string> names;
    // -D reads the dynamic symbol table, which is what a program linking to the library sees, and
    // --defined-only leaves out the symbols the library itself imports. The single quotes let the
    // path contain spaces when the shell splits the command.
    const std::string command = "nm -D --defined-only '" + std::string(PELORIN_KESTRUM_LIBRARY) + "'";
    FILE* nm = popen(command.c_str(), "r");
    if (nm == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        char type = 0;
        char name[400] = {0};
        // A line such as "0000000000012340 T ZPD_Layer_Add" is split into address, type and name.
        // The address is skipped and not counted, so a full match returns 2. T is a global
        // function and W a weak symbol, the kind that inline and template code can leave behind;
        // counting W makes such leaks show up as unexpected exports. Data symbols are passed over.
        // The width 399 leaves room for the terminator in the 400-byte name.
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W')) names.insert(name);
    }
    // The exit status isn't looked at: an nm that fails midway yields too few names, and the
    // comparison with the header reports that.
    pclose(nm);
    return names;
}

}  // namespace

TEST(ExportedInterface, IsExactlyWhatTheHeaderDeclares) {
    const std::set<std::string> declared = DeclaredInHeader();
    const std::set<std::string> exported = ExportedFunctions();
    // Equality alone would also hold for two empty sets, so the fixed count makes sure that the
    // header was found and the pattern still matches it. Adding or removing a declaration means
    // changing this number too.
    EXPECT_EQ(declared.size(), 138u);
    EXPECT_EQ(exported, declared);
    // Stated separately from the equality above: if this name were ever declared in the header,
    // the two sets would still agree, but this line would fail.
    EXPECT_EQ(exported.count("ZPD_GetTileMemory"), 0u);
}

namespace {

// What the exports are handed to fill in (numbers, points, a text, pixels), every byte set
// beforehand: an export given a null handle leaves it as it was.
struct Handed {
    // Calls with several results pass a different element for each, n[0] and n[1] for a size and
    // n[0] to n[3] for a rectangle. The block is larger than the table needs.
    int n[6];
    float params[5];
    qvpoint points[5];
    // Shared by the exports that return a path, a name or a text. After the constructor it holds
    // no terminator, so it must not be read as a string.
    char text[ZPD_FONT_PATH_MAX];
    unsigned char pixels[64 * 64 * 4];
    VARIABLE_VALUE value;
    DRAWING_TEXT_FORMAT format;

    // The fill is nonzero so that an export which clears its outputs to zero is noticed as well.
    // It covers the whole object, padding included, which is what lets untouched() compare raw
    // bytes.
    Handed() { std::memset(this, 0x5A, sizeof *this); }
    bool untouched() const {
        // A second object built the same way serves as the reference, so the fill value stands in
        // one place and new members are covered without changing the comparison.
        const Handed fresh;
        return std::memcmp(this, &fresh, sizeof *this) == 0;
    }
};
// Filling and comparing through raw memory is valid only for plain data. A member such as
// std::string would be overwritten by the constructor's memset, and this line stops the build
// before that can happen.
static_assert(std::is_trivially_copyable_v<Handed>, "compared byte for byte");

// The answers, as numbers: a status as it is; null, false, 0, a record of zeros and nothing (an
// export that answers nothing) as kNone.
constexpr double kRefused = ZPD_ERR_BAD_ARGUMENT;
constexpr double kNone = 0;

// Any pointer other than null becomes 1, which differs from kNone, so an export that hands out an
// object for a null handle fails its row.
double AsAnswer(const void* pointer) { return pointer == nullptr ? kNone : 1; }
template <class Record>
double ZerosOrNot(const Record& record) {
    // Clearing with memset sets the padding too, which plain initialisation need not do. The
    // comparison runs over the full size, so one nonzero byte anywhere in the returned record
    // gives 1.
    Record zeros;
    std::memset(&zeros, 0, sizeof zeros);
    return std::memcmp(&record, &zeros, sizeof record) == 0 ? kNone : 1;
}

// One row of the table: the call to make and the answer to expect. The test runs the rows in order
// and also uses their names to check that the table is complete.
struct NullHandleCall {
    // Has to be spelled exactly as in the header, because the collected names are compared with
    // the declared ones. Nothing ties it to the function called beside it, so the two must be kept
    // in step by hand.
    const char* name;
    // Each lambda's result is converted to double. Exports that return nothing are followed by a
    // comma and kNone, which gives the row a value once the call has come back.
    std::function<double(Handed&)> call;
    double answer;
};

// Typed as a handle, so each row passes the same null argument and differs in the function and its
// other arguments.
const CanvasHandle kNull = nullptr;
// Lies in a directory not expected to exist, so a call that went on past the null handle would not
// find a real picture to load.
const char* const kPath = "/nonexistent/picture.png";
// Four by four pixels of four bytes, 64 bytes in all, matching the 4, 4 that the import rows pass
// as width and height.
const unsigned char kPicture[4 * 4 * 4] = {};

// Every export that takes a canvas handle, called with a null one.
const NullHandleCall kNullHandleCalls[] = {
    {"ZPD_CloseDatabase", [](Handed&) { return ZPD_CloseDatabase(kNull), kNone; }, kNone},
    {"ZPD_Layer_GetDamage", [](Handed&) { return ZPD_Layer_GetDamage(kNull, 1); }, kRefused},
    {"ZPD_GetDocumentDamage", [](Handed&) { return ZPD_GetDocumentDamage(kNull); }, kRefused},
    {"ZPD_GetStoreState", [](Handed&) { return ZPD_GetStoreState(kNull); }, kRefused},
    {"ZPD_RefuseWrites", [](Handed&) { return ZPD_RefuseWrites(kNull); }, kRefused},
    {"ZPD_WaitForWrites", [](Handed&) { return ZPD_WaitForWrites(kNull); }, kRefused},
    {"ZPD_GetUnrecordedEdits", [](Handed&) { return ZPD_GetUnrecordedEdits(kNull); }, kRefused},
    {"ZPD_SaveCopyTo", [](Handed&) { return ZPD_SaveCopyTo(kNull, "/nonexistent/copy.qvdb"); }, ZPD_COPY_BAD_PATH},
    {"ZPD_GetCanvasSize", [](Handed& h) { return ZPD_GetCanvasSize(kNull, &h.n[0], &h.n[1]); }, kRefused},
    // The per-frame setters act on the current canvas (none here), whatever handle is passed.
    {"ZPD_Set_GLShaderMatrix",
     [](Handed&) {
         // The identity matrix: a valid argument, so the row checks what the setter answers to the
         // null handle and not how it treats a bad matrix.
         const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         return ZPD_Set_GLShaderMatrix(kNull, 0, m);
     },
     ZPD_OK},
    {"ZPD_Set_ViewWindowSize", [](Handed&) { return ZPD_Set_ViewWindowSize(kNull, 64, 64); }, ZPD_OK},
    {"ZPD_Set_CGLContextObject", [](Handed&) { return ZPD_Set_CGLContextObject(kNull, nullptr); }, ZPD_OK},
    {"ZPD_CanvasDisplayPrepare", [](Handed&) { return ZPD_CanvasDisplayPrepare(kNull); }, kRefused},
    {"ZPD_CanvasDisplay", [](Handed&) { return ZPD_CanvasDisplay(kNull, 0, 0, 64, 64), kNone; }, kNone},
    {"ZPD_CanvasDisplay2",
     [](Handed& h) { return ZPD_CanvasDisplay2(kNull, h.points[0], h.points[1], h.points[2], h.points[3]), kNone; },
     kNone},
    {"ZPD_CanvasDisplayChanged", [](Handed&) { return ZPD_CanvasDisplayChanged(kNull); }, 0},
    {"ZPD_StartRefreshing", [](Handed&) { return ZPD_StartRefreshing(kNull); }, kRefused},
    {"ZPD_StartRefreshingActiveLayer", [](Handed&) { return ZPD_StartRefreshingActiveLayer(kNull); }, kRefused},
    {"ZPD_WaitRefreshed", [](Handed&) { return ZPD_WaitRefreshed(kNull); }, kRefused},
    {"ZPD_WaitRefreshed2", [](Handed&) { return ZPD_WaitRefreshed2(kNull); }, kRefused},
    {"ZPD_CancelRefreshing", [](Handed&) { return ZPD_CancelRefreshing(kNull); }, kRefused},
    {"ZPD_RefreshFrameBuffer", [](Handed&) { return ZPD_RefreshFrameBuffer(kNull); }, kRefused},
    {"ZPD_GetPos", [](Handed& h) { return ZPD_GetPos(kNull, &h.n[0], &h.n[1], &h.n[2], &h.n[3]); }, kRefused},
    {"ZPD_MoivingToPos",
     [](Handed&) {
         // A rectangle of ordinary size, so that the refusal can't be put down to an empty area.
         return ZPD_MoivingToPos(kNull, ZP_RECT{0, 0, 64, 64});
     },
     kRefused},
    {"ZPD_ConvertLogicalToView", [](Handed& h) { return ZPD_ConvertLogicalToView(kNull, &h.points[0]), kNone; }, kNone},
    {"ZPD_ConvertViewToLogical", [](Handed& h) { return ZPD_ConvertViewToLogical(kNull, &h.points[0]), kNone; }, kNone},
    {"ZPD_SetTransformContorllerPoints",
     [](Handed& h) { return ZPD_SetTransformContorllerPoints(kNull, true, &h.points[0], &h.points[4], 0); }, kRefused},
    {"ZPD_CreateBrush", [](Handed&) { return AsAnswer(ZPD_CreateBrush(kNull, kPath)); }, kNone},
    {"ZPD_CreateBrushFromPackage", [](Handed&) { return AsAnswer(ZPD_CreateBrushFromPackage(kNull, "brush_1.bru")); },
     kNone},
    {"ZPD_DestroyBursh", [](Handed& h) { return ZPD_DestroyBursh(kNull, h.pixels); }, kRefused},
    {"ZPD_SetBrushParam", [](Handed& h) { return ZPD_SetBrushParam(kNull, h.pixels, 0, 0.5f), kNone; }, kNone},
    {"ZPD_GetBrushParam", [](Handed& h) { return double(ZPD_GetBrushParam(kNull, h.pixels, 0)); }, kNone},
    {"ZPD_BeginOneStroke", [](Handed&) { return ZPD_BeginOneStroke(kNull); }, kRefused},
    {"ZPD_StrokeTo", [](Handed& h) { return ZPD_StrokeTo(kNull, h.pixels, 0x3060C0u, 10, 10, 0.5f, 0.1f), kNone; },
     kNone},
    {"ZPD_EndOneStroke", [](Handed&) { return ZPD_EndOneStroke(kNull); }, kRefused},
    {"ZPD_UndoStroke", [](Handed&) { return ZPD_UndoStroke(kNull); }, kRefused},
    {"ZPD_RedoStroke", [](Handed&) { return ZPD_RedoStroke(kNull); }, kRefused},
    {"ZPD_RecordEvent",
     [](Handed& h) { return ZPD_RecordEvent(kNull, reinterpret_cast<struct myeventinfo*>(h.pixels)); }, kRefused},
    {"ZPD_GetChangeCount", [](Handed&) { return ZPD_GetChangeCount(kNull); }, kRefused},
    {"ZPD_Layer_Add", [](Handed&) { return ZPD_Layer_Add(kNull, 1); }, kRefused},
    {"ZPD_Layer_Add2", [](Handed&) { return ZPD_Layer_Add2(kNull, 1, 0); }, kRefused},
    {"ZPD_Layer_Copy", [](Handed&) { return ZPD_Layer_Copy(kNull, 1); }, kRefused},
    {"ZPD_Layer_Convert", [](Handed&) { return ZPD_Layer_Convert(kNull, 1, 0); }, kRefused},
    {"ZPD_Layer_Delete", [](Handed&) { return ZPD_Layer_Delete(kNull, 1, false); }, kRefused},
    {"ZPD_Layer_ChangeOrder", [](Handed&) { return ZPD_Layer_ChangeOrder(kNull, 1, 0); }, kRefused},
    {"ZPD_Layer_GetActive", [](Handed&) { return ZPD_Layer_GetActive(kNull); }, kRefused},
    {"ZPD_Layer_SetActive", [](Handed&) { return ZPD_Layer_SetActive(kNull, 1); }, kRefused},
    {"ZPD_Layer_GetOrder", [](Handed&) { return ZPD_Layer_GetOrder(kNull, 1); }, kRefused},
    {"ZPD_Layer_GetIDWithOrder", [](Handed&) { return ZPD_Layer_GetIDWithOrder(kNull, 0); }, kRefused},
    {"ZPD_Layer_GetType", [](Handed&) { return ZPD_Layer_GetType(kNull, 1); }, kRefused},
    {"ZPD_Layer_GetCount", [](Handed&) { return ZPD_Layer_GetCount(kNull); }, kRefused},
    {"ZPD_Layer_SetVisible", [](Handed&) { return ZPD_Layer_SetVisible(kNull, 1, false); }, kRefused},
    {"ZPD_Layer_IsVisible", [](Handed&) { return double(ZPD_Layer_IsVisible(kNull, 1)); }, kNone},
    {"ZPD_Layer_SetAlpha", [](Handed&) { return ZPD_Layer_SetAlpha(kNull, 1, 128, true); }, kRefused},
    {"ZPD_Layer_GetAlpha", [](Handed&) { return ZPD_Layer_GetAlpha(kNull, 1); }, kRefused},
    {"ZPD_Layer_GetOffset", [](Handed& h) { return ZPD_Layer_GetOffset(kNull, 1, &h.n[0], &h.n[1]); }, kRefused},
    {"ZPD_Layer_SetOffset", [](Handed&) { return ZPD_Layer_SetOffset(kNull, 1, 5, 5); }, kRefused},
    {"ZPD_Layer_GetThumbSize", [](Handed& h) { return ZPD_Layer_GetThumbSize(kNull, 1, &h.n[0], &h.n[1]); }, kRefused},
    {"ZPD_Layer_GetThumbData", [](Handed& h) { return ZPD_Layer_GetThumbData(kNull, 1, h.pixels); }, kRefused},
    {"ZPD_Layer_Clear", [](Handed&) { return ZPD_Layer_Clear(kNull, 1); }, kRefused},
    {"ZPD_EnableSeletionLayerOperation", [](Handed&) { return ZPD_EnableSeletionLayerOperation(kNull, true); },
     kRefused},
    {"ZPD_GetSelectionMaskID", [](Handed&) { return ZPD_GetSelectionMaskID(kNull); }, kRefused},
    {"ZPD_Layer_Combine", [](Handed&) { return ZPD_Layer_Combine(kNull, 1, 2, 3); }, kRefused},
    {"ZPD_SetBackground", [](Handed&) { return ZPD_SetBackground(kNull, kPath, false, false); }, kRefused},
    {"ZPD_GetBackground", [](Handed& h) { return ZPD_GetBackground(kNull, h.text); }, kRefused},
    {"ZPD_SetBackgroundRatio", [](Handed&) { return ZPD_SetBackgroundRatio(kNull, 2.0f, true); }, kRefused},
    {"ZPD_GetBackgroundRatio", [](Handed&) { return double(ZPD_GetBackgroundRatio(kNull)); }, kNone},
    {"ZPD_Layer_PreviewMovingOffset", [](Handed&) { return ZPD_Layer_PreviewMovingOffset(kNull, 1, 3, 3); }, kRefused},
    {"ZPD_Layer_PreviewMovingTransform",
     [](Handed&) { return ZPD_Layer_PreviewMovingTransform(kNull, 1, 1, 0, 0, 1, 3, 3); }, kRefused},
    {"ZPD_Layer_CancelPreviewTransform", [](Handed&) { return ZPD_Layer_CancelPreviewTransform(kNull, 1); }, kRefused},
    {"ZPD_Layer_ApplyTransform", [](Handed&) { return ZPD_Layer_ApplyTransform(kNull, 1, 1, 0, 0, 1, 3, 3); },
     kRefused},
    {"ZPD_Layer_GetImageFiltersCount", [](Handed&) { return ZPD_Layer_GetImageFiltersCount(kNull, 1); }, kRefused},
    {"ZPD_Layer_AddImageFilter", [](Handed&) { return ZPD_Layer_AddImageFilter(kNull, 1, "Blur"); }, kRefused},
    {"ZPD_Layer_RemoveImageFilter", [](Handed&) { return ZPD_Layer_RemoveImageFilter(kNull, 1, 0); }, kRefused},
    {"ZPD_Layer_GetFilterName", [](Handed& h) { return ZPD_Layer_GetFilterName(kNull, 1, 0, h.text); }, kRefused},
    {"ZPD_Layer_SetFilterParam", [](Handed& h) { return ZPD_Layer_SetFilterParam(kNull, 1, 0, 0, h.value, true); },
     kRefused},
    {"ZPD_Layer_GetFilterParam", [](Handed&) { return ZerosOrNot(ZPD_Layer_GetFilterParam(kNull, 1, 0, 0)); }, kNone},
    {"ZPD_LayerText_SetFont", [](Handed&) { return ZPD_LayerText_SetFont(kNull, 1, kPath, 24, 0); }, kRefused},
    {"ZPD_LayerText_SetText", [](Handed&) { return ZPD_LayerText_SetText(kNull, 1, "text"); }, kRefused},
    {"ZPD_LayerText_SetDrawingTextFormat",
     [](Handed& h) { return ZPD_LayerText_SetDrawingTextFormat(kNull, 1, &h.format, true); }, kRefused},
    {"ZPD_LayerText_SetShowBezier", [](Handed&) { return ZPD_LayerText_SetShowBezier(kNull, 1, true); }, kRefused},
    {"ZPD_LayerText_GetFont", [](Handed& h) { return ZPD_LayerText_GetFont(kNull, 1, h.text, &h.n[0], &h.n[1]); },
     kRefused},
    {"ZPD_LayerText_GetText", [](Handed& h) { return ZPD_LayerText_GetText(kNull, 1, h.text, 16); }, kRefused},
    {"ZPD_LayerText_GetDrawingTextFormat",
     [](Handed&) { return ZerosOrNot(ZPD_LayerText_GetDrawingTextFormat(kNull, 1)); }, kNone},
    {"ZPD_RegisterPlugin",
     [](Handed& h) { return ZPD_RegisterPlugin(kNull, reinterpret_cast<QV_PLUGIN_MODULE*>(h.pixels), nullptr); },
     kRefused},
    {"ZPD_RunPlugin", [](Handed&) { return ZPD_RunPlugin(kNull, "Tool"); }, kRefused},
    {"ZPD_StopPlugin", [](Handed&) { return ZPD_StopPlugin(kNull, "Tool"); }, kRefused},
    {"ZPD_UnregisterPlugin", [](Handed&) { return ZPD_UnregisterPlugin(kNull, "Tool"); }, kRefused},
    {"ZPD_PB_Close_Database", [](Handed&) { return ZPD_PB_Close_Database(kNull), kNone; }, kNone},
    {"ZPD_PB_PlayBackNextEvent", [](Handed&) { return ZPD_PB_PlayBackNextEvent(kNull, true); }, ZPD_ERR_NOT_PLAYBACK},
    {"ZPD_PB_PlayBackSeekTo", [](Handed&) { return ZPD_PB_PlayBackSeekTo(kNull, 3); }, ZPD_ERR_NOT_PLAYBACK},
    {"ZPD_PB_PlayAgain", [](Handed&) { return ZPD_PB_PlayAgain(kNull); }, ZPD_ERR_NOT_PLAYBACK},
    {"ZPD_PB_PlayBackNext", [](Handed&) { return ZPD_PB_PlayBackNext(kNull, 1); }, 0},
    {"ZPD_PB_GetMaxStroke", [](Handed&) { return ZPD_PB_GetMaxStroke(kNull); }, 0},
    {"ZPD_PB_GetMaxEventIndex", [](Handed&) { return ZPD_PB_GetMaxEventIndex(kNull); }, 0},
    {"ZPD_PB_EnterEdit",
     [](Handed& h) {
         // The export with the most outputs: four numbers, a text and an array of floats. All of
         // them lie inside Handed, so a write to any is caught, and the returned pointer itself
         // must be null.
         return AsAnswer(ZPD_PB_EnterEdit(kNull, nullptr, &h.n[0], &h.n[1], &h.n[2], &h.n[3], h.text, h.params));
     },
     kNone},
    {"ZPD_LayerPaint_ImportImageData",
     [](Handed&) { return ZPD_LayerPaint_ImportImageData(kNull, 1, kPicture, 4, 4, 0, 0); }, kRefused},
    {"ZPD_Layer_CopyToImageBuf",
     [](Handed& h) { return ZPD_Layer_CopyToImageBuf(kNull, 1, h.pixels, &h.n[0], &h.n[1]); }, kRefused},
    {"ZPD_GetBoundRect", [](Handed& h) { return ZPD_GetBoundRect(kNull, -1, &h.n[0], &h.n[1], &h.n[2], &h.n[3]); },
     kRefused},
    {"ZPD_GetExprotImageCount", [](Handed& h) { return ZPD_GetExprotImageCount(kNull, &h.n[0], &h.n[1], 64, 64); },
     kRefused},
    {"ZPD_ExportToImageBuf",
     [](Handed& h) { return ZPD_ExportToImageBuf(kNull, h.pixels, 0, 0, &h.n[0], &h.n[1], 64, 64); }, kRefused},
    {"ZPD_ExportAllToImageBuf", [](Handed& h) { return ZPD_ExportAllToImageBuf(kNull, h.pixels, &h.n[0], &h.n[1]); },
     kRefused},
    {"ZPD_SetCellsColor", [](Handed&) { return ZPD_SetCellsColor(kNull, 1, 0, 0, 0xFF0000FFu, 1, 1); }, kRefused},
    {"ZPD_Layer_GetCellBuffer", [](Handed&) { return AsAnswer(ZPD_Layer_GetCellBuffer(kNull, 1, 0, 0, 0)); }, kNone},
    {"ZPD_Layer_UpdateCell", [](Handed&) { return ZPD_Layer_UpdateCell(kNull, 1, 0, 0, true); }, kRefused},
    {"ZPD_Layer_SaveCellInfo", [](Handed&) { return ZPD_Layer_SaveCellInfo(kNull, 1, 0, 0); }, kRefused},
    {"ZPD_Layer_Add_ImageData", [](Handed&) { return ZPD_Layer_Add_ImageData(kNull, 1, kPicture, 4, 4, 0, 0); },
     kRefused},
};

}  // namespace

// Runs the table, then compares its names with the header. A new export taking a handle therefore
// fails here until it has a row.
TEST(ExportedInterface, EveryExportThatTakesAHandleRefusesANullOneAndLeavesWhatItWasHandedAlone) {
    std::set<std::string> called;
    for (const NullHandleCall& c : kNullHandleCalls) {
        called.insert(c.name);
        // Built anew for each row, so bytes written by one export can't be blamed on the next. The
        // checks below are EXPECT and not ASSERT, so a single run reports every row that fails.
        Handed handed;
        EXPECT_EQ(c.call(handed), c.answer) << c.name;
        EXPECT_TRUE(handed.untouched()) << c.name;
    }
    // A null handle is no canvas to copy: the reason says so.
    char why[64] = "";
    // Takes no handle, so the reason is kept outside any canvas. It was left by the ZPD_SaveCopyTo
    // row, so this must come after the loop. The buffer starts empty, which shows that the text
    // came from this call.
    ZPD_GetSaveError(why, sizeof why);
    EXPECT_STREQ(why, "no canvas was given");

    // The table holds every export whose first parameter is a handle, and nothing else.
    std::set<std::string> takingAHandle;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "CanvasHandle h, int id" counts, "const char* path" does not. A handle in a later position
    // doesn't count either.
    for (const auto& declared : Declarations())
        if (declared.second.rfind("CanvasHandle", 0) == 0) takingAHandle.insert(declared.first);
    // Compared as whole sets, so it fails both for an export without a row and for a row whose
    // name is no longer declared with a handle first.
    EXPECT_EQ(called, takingAHandle);
}
