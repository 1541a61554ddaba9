// The document object behind a canvas handle: its document store, history position, layer
// list, display textures, background, views, brushes and the host's refresh callback.
//
// Everything here runs on the host's GL thread, one call at a time; the canvas takes no lock of
// its own. The layers' refresh threads reach the canvas only through MyNotifyRefreshCB.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kestrum/Database.h"
#include "kestrum/Geometry.h"
#include "kestrum/VirtualLayer.h"
#include "kestrum/kestrum.h"

class CDisplayTexture;
class CMovingBackgroundTexture;
class CTempSignManagerment;
class CSelectionLayer;

// A broken invariant of the canvas: the library stops, naming the file and the failed
// expression. A host that keeps to the calling order never meets one.
#define KS_CANVAS_CHECK(expr)                                                                  \
    do {                                                                                       \
        if (!(expr)) {                                                                         \
            std::printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #expr);               \
            std::fflush(stdout);                                                               \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// Refresh status of the canvas.
enum {
    REFRESH_STATUS_REFRESHING = 1,
    REFRESH_STATUS_ACTIVE_REFRESHED = 3,
    REFRESH_STATUS_IDLE = 4,
    REFRESH_STATUS_MOVING = 6,
};

// Painting status of the canvas.
enum enumPAINTING_STATUS {
    PAINTING_STATUS_PAINTING = 1,
    PAINTING_STATUS_UNDOING = 2,
    PAINTING_STATUS_REDOING = 3,
};

// Event classes of the history log (the numbers are part of the file format).
enum {
    EVENT_CREATE_BRUSH = 3,
    EVENT_STROKE_TO = 5,
    EVENT_SET_BACKGROUND_OLD = 6,
    EVENT_DESTROY_BRUSH = 7,
    EVENT_SET_BRUSH_PARAM = 8,
    EVENT_SET_BACKGROUND_OLDER = 9,
    EVENT_BEGIN_ONE_STROKE = 10,
    EVENT_END_ONE_STROKE = 11,
    EVENT_SET_BACKGROUND = 12,
    EVENT_SET_BACKGROUND_RATIO = 14,
    EVENT_ENABLE_SELECTION_OPERATION = 15,
    EVENT_LAYER_ADD = 30,
    EVENT_LAYER_COPY = 31,
    EVENT_LAYER_DELETE = 32,
    EVENT_LAYER_SET_ACTIVE = 34,
    EVENT_LAYER_CHANGE_ORDER = 35,
    EVENT_LAYER_SET_VISIBLE = 36,
    EVENT_LAYER_SET_OFFSET = 37,
    EVENT_LAYER_SET_ALPHA = 38,
    EVENT_LAYER_CLEAR = 40,
    EVENT_LAYER_CONVERT = 41,
    EVENT_LAYER_SET_LIMITED = 42,
    EVENT_LAYER_CREATE_SELECTION_MASK = 44,
    EVENT_TEXT_SET_FONT = 60,
    EVENT_TEXT_SET_TEXT = 61,
    EVENT_TEXT_SET_FORMAT = 62,
    EVENT_LAYER_SET_FILTERS = 70,
    EVENT_LAYER_IMPORT_IMAGE = 80,
    EVENT_PLUGIN_EVENT = 90,
};

// Ids of selection masks start here; ordinary layers stay below.
constexpr int SELECTION_LAYER_FIRST_ID = 99999;

typedef std::map<STROKE_POS, void*, stroke_cmp> STROKE_TOUCHED_MAP;

class CPaintCanvas {
public:
    CPaintCanvas(const char* path, ZP_RECT view, NOTIFY_REFRESH_CB callback, int displayWidth,
                 int displayHeight);
    virtual ~CPaintCanvas();
    CPaintCanvas(const CPaintCanvas&) = delete;
    CPaintCanvas& operator=(const CPaintCanvas&) = delete;

    // False when the document could not be opened; such a canvas is destroyed at once.
    bool IsOpen() const { return m_pDatabase != nullptr && m_pDatabase->IsOpen(); }
    // STORE_OK, or the store's first error (see CDatabase::GetStoreError).
    int GetStoreError() const { return m_pDatabase ? m_pDatabase->GetStoreError() : STORE_ERROR_OPEN; }

    int GetCanvasSize(int* width, int* height) const;
    CDatabase* GetDatabase() const { return m_pDatabase; }
    int GetStrokeID() const { return m_nStrokeID; }
    int GetEventIndex() const { return m_nEventIndex; }
    int GetMaxEventIndex() const { return m_nMaxEventIndex; }
    int GetRefreshStatus() const { return m_nRefreshStatus; }
    int GetPaintingStatus() const { return m_nPaintingStatus; }
    bool IsRecording() const { return m_bRecord; }
    ZP_RECT GetView() const { return m_rectView; }
    ZP_RECT GetCommittedView() const { return m_rectCommittedView; }
    const std::vector<CVirtualLayer*>& GetLayers() const { return m_vecLayers; }
    CMovingBackgroundTexture* GetBackground() const { return m_pBackground; }
    CDisplayTexture* GetActiveTexture() const { return m_pActiveTexture; }
    CDisplayTexture* GetAboveTexture() const { return m_pAboveTexture; }
    CDisplayTexture* GetBelowTexture() const { return m_pBelowTexture; }
    CDisplayTexture* GetMaskTexture() const { return m_pMaskTexture; }
    CDisplayTexture* GetCompositeTexture() const { return m_pCompositeTexture; }
    CDisplayTexture* GetScratchTexture() const { return m_pScratchTexture; }

    // Calls the host callback; its result is ignored.
    void NotifyHost(int kind, int value);
    // What every layer is given as its callback, with the canvas as the user pointer: drops
    // the layer id and forwards (kind, value) to the host callback.
    static int MyNotifyRefreshCB(int layerID, int kind, int value, void* user);

    // ---- history state and layer lookups ------------------------------------------------------
    // 1 painting (recording on; after undo or redo the redo branch is dropped first), 2 undoing,
    // 3 redoing (recording off).
    void setPaintingStatus(int status);
    // Appends a caller's event (class 90 of plug-ins) when recording. 0.
    int RecordEvent(void* event);
    CVirtualLayer* GetLayerFromLayerID(int id);
    // The first active layer of any type.
    CVirtualLayer* GetActiveLayer();
    // The id of the first active layer that is not the selection mask; -1 when none.
    int Layer_GetActive();
    // What strokes act on: the selection mask while its operation is on, else the active layer.
    CVirtualLayer* GetRealActiveLayer();
    static bool LayerSortComparefunction(CVirtualLayer* a, CVirtualLayer* b);
    void PrepareForNextStroke();

    // ---- layer management ---------------------------------------------------------------------
    // type 0-3; id -1 new id; stroke -1 newest; mode -1 new row, 1 undelete the row.
    int Layer_Add(int order, int type, int id, int stroke, int mode);
    int Layer_SetActive(int id);
    int Layer_SetVisible(int id, bool visible);
    int Layer_SetAlpha(int id, int alpha, bool commit);
    int Layer_SetOffset(int id, int x, int y);
    int Layer_SetLimited(int id, ZP_RECT rect);
    int Layer_ChangeOrder(int id, int order);
    int Layer_Delete(int id, bool unused);
    int Layer_Clear(int id);
    int Layer_CreateSelectionMask(int stroke, int id, int mode);
    int EnableSeletionLayerOperation(bool on);
    int Layer_Copy(int source, int newId, int stroke);
    int Layer_Convert(int id, int type, int newId, int stroke);
    double GetInsertValueForNewLayer(int order);
    int Layer_EnableLayer(int, bool) { return 0; }
    int Layer_Combine(int, int, int) { return 0; }
    int Layer_Split(int) { return 0; }

    int Layer_GetOrder(int id);
    int Layer_GetIDWithOrder(int order);
    int Layer_GetType(int id);
    ZP_RECT Layer_GetLimited(int id);
    int Layer_GetOffset(int id, int* x, int* y);
    bool Layer_IsVisible(int id);
    int Layer_GetAlpha(int id);
    int Layer_GetThumbSize(int id, int* w, int* h);
    int Layer_GetThumbData(int id, unsigned char* out);
    int Layer_GetCountNoMask();
    int Layer_GetSelectionMaskID();
    CSelectionLayer* GetSelectionLayer();

    // ---- brushes and strokes ------------------------------------------------------------------
    void* CreateBrush(const char* path);
    void* CreateBrushFromPackage(const char* entry);
    void SetBrushParam(void* brush, int setting, float value);
    float GetBrushParam(void* brush, int setting);
    int DestroyBursh(void* brush);
    int BeginOneStroke();
    void StrokeTo(void* brush, unsigned colour, int x, int y, float pressure, float interval,
                  STROKE_TOUCHED_MAP& touched);
    // The new stroke number when idle, 0 when a refresh was started, 1 on a text layer.
    int EndOneStroke();

    // ---- refresh, compositing and view --------------------------------------------------------
    int StartRefreshing(bool activeOnly);
    int ContinueRefresh();
    void Display2(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3);
    void Display(int x, int y, int w, int h);
    int MoivingToPos(ZP_RECT rect);
    ZP_RECT GetPos() const { return m_rectView; }
    void GetPosCellCenter(int& cellX, int& cellY) const;
    int WaitRefreshed(CDisplayTexture* target);
    int WaitRefreshedOnly();
    int CancelRefreshing();
    int RefreshFrameBuffer();
    QVAffineTransform TransformConvertLogicalToView(bool noScreenOffset);
    QVAffineTransform TransformConvertViewToLogical(bool noScreenOffset);
    void ConvertLogicalToView(qvpoint* p);
    void ConvertViewToLogical(qvpoint* p);
    int SetContorllerPoints(bool show, qvpoint* a, qvpoint* b, int n);

    // ---- undo and redo ------------------------------------------------------------------------
    int UndoStroke();
    int RedoStroke();

protected:
    // Fills the common fields of an event (class, stroke number), everything else zero.
    myeventinfo NewEvent(int eventClass) const;
    // Hands an event to the document under the recording rule; nothing when not recording.
    // A stroke point or a caller's event moves only the cursor, every other class the newest
    // index too.
    void LogEvent(myeventinfo& event, bool cursorOnly = false);
    void SetRecordFlag(bool record);
    void SortLayers();
    // Hands the current mask (or none) to the active layer.
    void GiveMaskToActiveLayer();
    // Constructs the layer object for a row; null for a type without a class.
    CVirtualLayer* MakeLayer(qv_layer_info* row, int stroke);
    CDisplayTexture* StrokeTarget(CVirtualLayer* layer);
    void BlendInto(CDisplayTexture* target, CDisplayTexture* source, QVAffineTransform* t = nullptr);
    void BuildComposite(bool forMove);
    void PreviewOffsetInDisplay(CVirtualLayer* layer, int& ox, int& oy) const;
    // One undo or redo of the action at the cursor; sets *again when the step goes on with the
    // next action.
    int UndoOne(bool& again);
    int RedoOne(bool& again);

    CDatabase* m_pDatabase = nullptr;
    NOTIFY_REFRESH_CB m_pNotifyCB = nullptr;
    int m_nDisplayWidth = 0;
    int m_nDisplayHeight = 0;
    int m_nRefreshStatus = REFRESH_STATUS_IDLE;
    int m_nPaintingStatus = PAINTING_STATUS_PAINTING;
    // The history point the next stroke is recorded under.
    int m_nStrokeID = 0;
    // The event cursor and the log's end.
    int m_nEventIndex = 0;
    int m_nMaxEventIndex = 0;
    ZP_RECT m_rectView = {0, 0, 0, 0};
    ZP_RECT m_rectCommittedView = {0, 0, 0, 0};
    bool m_bRecord = false;

    CMovingBackgroundTexture* m_pBackground = nullptr;
    CDisplayTexture* m_pActiveTexture = nullptr;
    CDisplayTexture* m_pAboveTexture = nullptr;
    CDisplayTexture* m_pBelowTexture = nullptr;
    CDisplayTexture* m_pMaskTexture = nullptr;
    CDisplayTexture* m_pCompositeTexture = nullptr;
    CDisplayTexture* m_pScratchTexture = nullptr;
    std::vector<CVirtualLayer*> m_vecLayers;
    std::map<void*, std::string> m_mapBrushes;
    CTempSignManagerment* m_pSigns = nullptr;
    // Plug-in instances by module live with the plug-in registry.
};
