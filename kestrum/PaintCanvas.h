// The document object behind a canvas handle: its document store, history position, layer
// list, display textures, background, views, brushes and the host's refresh callback.
//
// Everything here runs on the host's GL thread, one call at a time; the canvas takes no lock of
// its own. The layers' refresh threads reach the canvas only through MyNotifyRefreshCB.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestrum/store/Database.h"
#include "kestrum/common/Check.h"
#include "kestrum/common/Geometry.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/VirtualLayer.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/ComposedTarget.h"
#include "kestrum/opening/PrivateCopies.h"

class CDisplayTexture;
class CPaintLayer;
class CMovingBackgroundTexture;
class CTempSignManagerment;
class CSelectionLayer;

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

// Ids of selection masks start here; ordinary layers stay below.
constexpr int SELECTION_LAYER_FIRST_ID = 99999;

typedef std::map<STROKE_POS, void*, stroke_cmp> STROKE_TOUCHED_MAP;

class CPaintCanvas {
public:
    // The canvas of the document at path (created when missing), opened on the calling thread,
    // which must have the GL context current and is from then on the canvas's GL thread. Null
    // when the document could not be opened, or it has no layer to paint on and none could be
    // added (the reason is on standard error).
    static std::unique_ptr<CPaintCanvas> Open(const char* path, ZP_RECT view, NOTIFY_REFRESH_CB callback,
                                              int displayWidth, int displayHeight);
    virtual ~CPaintCanvas();
    CPaintCanvas(const CPaintCanvas&) = delete;
    CPaintCanvas& operator=(const CPaintCanvas&) = delete;

    // Whether the calling thread is the canvas's GL thread, the one that opened it: every
    // export runs there (checked where the exports enter, in debug builds).
    bool OnGLThread() const { return m_glRegistration.OnGLThread(); }
    // STORE_OK, or the store's first error (see CDatabase::GetStoreError).
    int GetStoreError() const { return m_pDatabase ? m_pDatabase->GetStoreError() : STORE_ERROR_OPEN; }
    // ZPD_STORE_WRITABLE, or ZPD_STORE_WRITE_FAILED once a write of the document has failed.
    int GetStoreState() const;
    // Whether the document can still be written; once it cannot, the host is told, once, through
    // its callback (ZPD_NOTIFY_STORE_FAILED).
    bool CheckStoreWritable();
    // The document is taken as one that can no longer be written (see ZPD_RefuseWrites); the
    // host is not told.
    void RefuseWrites();
    // Waits until everything recorded is in the document (ZPD_WaitForWrites): a write that fails
    // meanwhile is told through the callback before it returns. The store state.
    int WaitForWrites();
    // The edits shown that the document lacks after a failed write (ZPD_GetUnrecordedEdits).
    int GetUnrecordedEdits() const;
    // Before the canvas goes (ZPD_CloseDatabase): the last of what it records is written (a
    // stroke left open, as far as it went) and its store ends its writing, so that a write that
    // fails then is told through the callback before the host lets the canvas go.
    void FinishWriting();
    // Readies the canvas for an edit of the host: switched to painting (recording on, a pending
    // redo branch dropped). ZPD_OK, or ZPD_ERR_STORE_FAILED with nothing changed when the document
    // can no longer be written or the redo branch could not be dropped.
    int BeginEdit();
    // Tells the host of damage of the document met since it was last told (ZPD_NOTIFY_DAMAGE_FOUND),
    // once per open or refresh: only while no refresh runs.
    void TellDamage();
    // The damage met in a layer (ZPD_DAMAGE_ bits, 0 for none); -1 when no layer has the id.
    int Layer_GetDamage(int id);
    // The damage of the document as a whole met when it opened (ZPD_DAMAGE_ bits, 0 for none).
    int GetDocumentDamage() const { return m_documentDamage; }
    // Why the last Open on the calling thread gave no canvas; "" when it gave one.
    static std::string& LastOpenError();
    // Set while the host's stroke is refused: its points and its end do nothing.
    bool StrokeRefused() const { return m_bStrokeRefused; }
    void SetStrokeRefused(bool refused) { m_bStrokeRefused = refused; }
    // Whether a stroke is open: begun, not yet ended.
    bool StrokeOpen() const { return m_openStrokeLayer != kNoOpenStroke; }
    // Ends the stroke the host is painting, as it stands and on the layer it was begun on, before
    // another edit changes the layers or the history under it; the host's later points and end of
    // that stroke do nothing (StrokeCutShort) until it begins another.
    void EndOpenStrokeFirst();
    bool StrokeCutShort() const { return m_bStrokeCutShort; }
    void SetStrokeCutShort(bool cut) { m_bStrokeCutShort = cut; }

    int GetCanvasSize(int* width, int* height) const;
    CDatabase* GetDatabase() const { return m_pDatabase.get(); }
    // A consistent copy of the document as it stands: after an undo, without the redo branch
    // (ZPD_SaveCopyTo).
    int SaveCopyTo(const char* path);
    int GetStrokeID() const { return m_nStrokeID; }
    int GetEventIndex() const { return m_nEventIndex; }
    int GetMaxEventIndex() const { return m_nMaxEventIndex; }
    // How often the drawing changed since the canvas was opened (ZPD_GetChangeCount).
    int GetChangeCount() const { return m_nChangeCount; }
    int GetRefreshStatus() const { return m_nRefreshStatus; }
    int GetPaintingStatus() const { return m_nPaintingStatus; }
    bool IsRecording() const { return m_bRecord; }
    ZP_RECT GetView() const { return m_rectView; }
    ZP_RECT GetCommittedView() const { return m_rectCommittedView; }
    // The layers in order, bottom first (the selection mask, when there is one, last).
    std::vector<CVirtualLayer*> GetLayers() const;
    CMovingBackgroundTexture* GetBackground() const { return m_pBackground.get(); }
    CDisplayTexture* GetActiveTexture() const { return m_pActiveTexture.get(); }
    CDisplayTexture* GetAboveTexture() const { return m_pAboveTexture.get(); }
    CDisplayTexture* GetBelowTexture() const { return m_pBelowTexture.get(); }
    CDisplayTexture* GetMaskTexture() const { return m_pMaskTexture.get(); }
    // The composite as of the last completed refresh (built now if it was still due).
    CDisplayTexture* GetCompositeTexture();
    // Whether the last idle frame drew the ready-made idle picture (for tests).
    bool DrewIdlePicture() const { return m_bDrewIdlePicture; }
    CDisplayTexture* GetScratchTexture() const { return m_pScratchTexture.get(); }

    // Calls the host callback; its result is ignored.
    void NotifyHost(int kind, int value);
    // What every layer is given as its callback, with the canvas as the user pointer: drops
    // the layer id and forwards (kind, value) to the host callback.
    static int MyNotifyRefreshCB(int layerID, int kind, int value, void* user);

    // ---- history state and layer lookups ------------------------------------------------------
    // 1 painting (recording on; after undo or redo the redo branch is dropped first), 2 undoing,
    // 3 redoing (recording off). False, with nothing changed, when the redo branch could not be
    // dropped (the document can no longer be written).
    bool setPaintingStatus(int status);
    // Appends a caller's event (class 90 of plug-ins) when recording. 0.
    int RecordEvent(void* event);
    CVirtualLayer* GetLayerFromLayerID(int id);
    // The first active layer of any type.
    CVirtualLayer* GetActiveLayer();
    // The id of the first active layer that is not the selection mask; -1 when none.
    int Layer_GetActive();
    // What strokes act on: the selection mask while its operation is on, else the active layer.
    CVirtualLayer* GetRealActiveLayer();
    static bool LayerSortComparefunction(const std::unique_ptr<CVirtualLayer>& a,
                                         const std::unique_ptr<CVirtualLayer>& b);
    void PrepareForNextStroke();
    // The event cursor moved by undo or redo: the events above it are not in effect.
    void MoveEventCursor(int index);
    // Undo of a layer's making (add, copy, convert): the layer goes, and when it was active the
    // layer active before it is activated again (previousActiveID > 0).
    void UndoLayerMaking(int id, int previousActiveID);
    // A step of the history that cannot be taken as it stands (the drawing's own words name a
    // layer of another kind than the step acts on): undo, redo and replay pass over it, and it
    // is the history's damage, said (bounded) and told to the host.
    void PassOverUnreadableStep(const myeventinfo& ev, const char* why);
    // Damage of the layers' kinds read at open: a layer whose row calls it a text layer while its
    // cells were painted. Said, and counted as the layer's row damage.
    void NoteLayerKindsDamage();

    // ---- layer management ---------------------------------------------------------------------
    // type 0-3; id -1 new id; stroke -1 newest; mode -1 new row, 1 undelete the row, the layer
    // back at order.
    int Layer_Add(int order, int type, int id, int stroke, int mode);
    int Layer_SetActive(int id);
    int Layer_SetVisible(int id, bool visible);
    int Layer_SetAlpha(int id, int alpha, bool commit);
    int Layer_SetOffset(int id, int x, int y);
    int Layer_SetLimited(int id, ZP_RECT rect);
    int Layer_ChangeOrder(int id, int order);
    int Layer_Delete(int id, bool unused);
    int Layer_Clear(int id);
    // Clears a layer inside the stroke that is open, then logs class 40 with its id: the mask
    // while its operation is on (whichever layer was named), else the layer; the real active
    // layer in the active texture (the host told when notifyHost), any other through a full
    // refresh.
    void ClearInStroke(CVirtualLayer* layer, bool notifyHost);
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
    // What the canvas shows changes only through the host's calls into it and through a
    // running refresh, whose cells the display takes over frame by frame. The exports count
    // the calls that may change it (NoteHostCall; questions are not counted) and the display
    // notes the count it showed.
    void NoteHostCall() { ++m_uHostCalls; }
    // Whether a stroke's points show its held tail (a playback canvas shows none).
    void ShowStrokeTails(bool show) { m_bShowsStrokeTail = show; }
    // Whether a display now could draw other pixels than the last one drew: the host called in
    // since, a refresh runs, or the host is still to hear of a failed write (which the display
    // tells it). False for a canvas without an active layer when nothing was called.
    bool DisplayChanged();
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

    // ---- background, transforms, filters and text
    // Background. With log (and recording on) the change is written as class 12 or 14; a
    // ratio dragged with log false only changes the display. Both return 0.
    int SetBackground(const char* name, bool fromBundle, bool tile, bool log);
    int SetBackgroundRatio(float ratio, bool log);
    float GetBackgroundRatio();
    // The background's name, "null" for the plain colour.
    std::string getCurrentBackground();

    // Previews while the host drags a layer (display only), and a transform applied to a paint
    // or image layer's pixels as one recorded stroke. 0; -1 no such layer; -2 (apply) a layer
    // that is neither paint nor image.
    int Layer_PreviewMovingOffset(int id, int x, int y);
    int Layer_PreviewMovingTransform(int id, QVAffineTransform& t);
    int Layer_GetPreviewMovingTransform(int id, QVAffineTransform& t);
    int Layer_CancelPreviewTransform(int id);
    int Layer_ApplyTransform(int id, QVAffineTransform& t);

    // Image filters of a layer. Parameter indices count the leading "opacity" as 0. A missing
    // layer, a bad filter or parameter index and an unknown algorithm give -1 (an empty name,
    // a value of zeros, or for a missing layer a value whose int is -1). Every committed change
    // is logged as one class-70 event holding the list before and after.
    int Layer_GetImageFiltersCount(int id);
    int Layer_AddImageFilter(int id, std::string name);
    int Layer_RemoveImageFilter(int id, int index);
    std::string Layer_GetFilterName(int id, int index);
    int Layer_SetFilterParam(int id, int index, int param, VARIABLE_VALUE value, bool commit);
    VARIABLE_VALUE Layer_GetFilterParam(int id, int index, int param);
    int EventSave_SetFilter(std::string newText, std::string oldText, int id);

    // Text layers: -1 no such layer, -2 not a text layer (LayerText_GetText: the texts "-1"
    // and "-2"; LayerText_GetDrawingTextFormat: null). Changes are logged as classes 60-62.
    int LayerText_SetText(int id, std::string text);
    int LayerText_SetFont(int id, std::string path, int size, int encoding);
    int LayerText_SetDrawingTextFormat(int id, DRAWING_TEXT_FORMAT* format, bool commit);
    int LayerText_SetShowBezier(int id, bool show);
    int LayerText_GetFont(int id, std::string& path, int& size, int& encoding);
    std::string LayerText_GetText(int id);
    DRAWING_TEXT_FORMAT* LayerText_GetDrawingTextFormat(int id);
    int EventSave_SetText(const std::string& newText, const std::string& oldText, int id);
    int EventSave_SetFontInfo(const std::string& newPath, int newSize, int newEncoding, const std::string& oldPath,
                              int oldSize, int oldEncoding, int id);
    int EventSave_SetFormat(DRAWING_TEXT_FORMAT* newFormat, DRAWING_TEXT_FORMAT* oldFormat, int id);

    // Undo (old side) and redo (new side) of background (12, 14), filter (70) and text (60, 61,
    // 62) events, with recording off. 0; -1 for another class or a layer that is gone.
    int UndoBackgroundEvent(const myeventinfo& ev);
    int RedoBackgroundEvent(const myeventinfo& ev);
    int UndoFilterEvent(const myeventinfo& ev);
    int RedoFilterEvent(const myeventinfo& ev);
    int UndoTextEvent(const myeventinfo& ev);
    int RedoTextEvent(const myeventinfo& ev);
    // ---- end background, transforms, filters and text

    // ---- import, export and cell access
    // Bound rectangle of one layer, or with -1 the union over the ordinary layers (the mask
    // left out); (0, 0, 0, 0) for an id no layer has and for a canvas without ordinary layers.
    ZP_RECT GetBoundRect(int id);
    // Export tiles over the drawing with one cell of margin. 0; -1 for a tile side below one
    // cell (64 pixels).
    int GetExprotImageCount(int& columns, int& rows, int tileWidth, int tileHeight);
    // One export tile at one canvas pixel per pixel, rows top to bottom, row stride *width; the
    // tile is clipped to its own *width x *height. 0; -1 for a tile side below 64 pixels or a
    // tile outside the drawing (width and height 0).
    int ExportToImageBuf(unsigned char* out, int column, int row, int* width, int* height, int tileWidth,
                         int tileHeight);
    // The whole drawing with the background into out, which holds *width x *height pixels: the
    // side must be equal, multiples of the display size. Scaled down when it does not fit; the
    // size delivered comes back in *width and *height. 0; -1 for sizes that break the rule.
    int ExportAllToImageBuf(unsigned char* out, int* width, int* height);
    // The drawing squared and rendered once at display size, rows as the render target gives
    // them; only for a display of 1024 x 1024 and a 1024 x 1024 output. 0; -1 otherwise.
    int ExportAllToImageBuf(unsigned char* out, int width, int height);
    // The layer's pixels over its bound rectangle (rows bottom first); *width x *height is the
    // room of out on entry, the size written on return. 0; -1 the layer has no stored cells or
    // out is too small; -2 no such layer; -3 a text layer.
    int Layer_CopyToImageBuf(int id, unsigned char* out, int* width, int* height);
    // A rectangle of a layer (layer coordinates) into one buffer. -1 no such layer; -2 a text
    // layer; otherwise the layer's result.
    int PaintLayer_CopyToContinuousMemory(int id, ZP_RECT rect, unsigned char* out);
    // Pastes premultiplied RGBA8 pixels (first row = the rectangle's bottom) with their top
    // left at canvas (x, y) into a paint, image or mask layer as one stroke: classes 10, 80,
    // 11. 0; -1 no such layer, no pixels, or a size or place out of range; -2 a text layer.
    int LayerPaint_ImportImageData(int id, const unsigned char* rgba, int width, int height, int x, int y);
    // An import's unit: recorded whole or not at all, as a stroke is; refused (set) before
    // anything of it is shown once the document can no longer be written; null while not
    // recording.
    std::unique_ptr<CDatabase::WholeRows> ImportUnit(bool& refused);
    // Imports the picture into target (layer id) as one stroke, inside the import's unit.
    int ImportInto(CPaintLayer* target, int id, const unsigned char* rgba, int width, int height, int x, int y);
    // Whether a picture can be imported at all: pixels given, each side 1 to 16384, and the
    // rectangle within 2^24 pixels of the origin.
    static bool ImportPictureAcceptable(const unsigned char* rgba, int width, int height, int x, int y);
    // A new image layer at order whose limit rectangle is the picture's place, the picture
    // imported into it as one stroke; switches to painting itself. The import's result; -1
    // when the picture cannot be held or no layer could be added.
    int Layer_Add_ImageData(int order, const unsigned char* rgba, int width, int height, int x, int y);
    // Fills nx x ny cells from (cellX, cellY) with colour 0xRRGGBBAA, unrecorded. 0; -1 no such
    // layer or a block out of range; -2 not a paint layer.
    int SetCellsColor(int id, int cellX, int cellY, unsigned colour, int nx, int ny);
    // The layer's 16384-byte cell buffer; null for no such layer, a text layer, a cell out of
    // range, and (flag non-zero) a cell without stored versions.
    unsigned char* Layer_GetCellBuffer(int id, int cellX, int cellY, int flag);
    // Draws one cell into the display; queues one cell for saving. The layer's result; -1 no
    // such layer; -2 a text layer.
    int Layer_UpdateCell(int id, int cellX, int cellY, bool over);
    int Layer_SaveCellInfo(int id, int cellX, int cellY);
    // Undo and redo of a class-80 import event, with recording off: the stroke's own class-10
    // and class-11 events set back the layer that was active; these set back the import's
    // target when it was another layer. 0 (also when there is nothing to do).
    int UndoImportEvent(const myeventinfo& ev);
    int RedoImportEvent(const myeventinfo& ev);
    // ---- end import, export and cell access

    // ---- plug-ins
    // A module gets one instance per canvas, made with (context, parentWindow); registering a
    // module again replaces its entry and leaves the earlier instance to the host. The calls
    // by name do nothing for a name no registered module has. All return 0.
    int RegisterPlugin(QV_PLUGIN_MODULE* module, void* context, void* parentWindow);
    int RunPlugin(std::string name);
    int StopPlugin(std::string name);
    // Forgets the module, then destroys its instance on this canvas.
    int UnregisterPlugin(std::string name);
    // The first registered module (in module address order) whose getName is name; null.
    QV_PLUGIN_MODULE* GetPluginModuleFromPluginName(std::string name);
    // Hands a class-90 event to the undo, redo or play of the module named by its
    // FileNameFrom, with a copy that lives for the call. 0 also when no module has the name.
    int UndoPluginEvent(const myeventinfo& ev);
    int RedoPluginEvent(const myeventinfo& ev);
    int PlayPluginEvent(const myeventinfo& ev);
    // ---- end plug-ins

protected:
    // Opens the document and builds the canvas; see Open. A canvas that IsOpen denies is
    // destroyed at once.
    CPaintCanvas(const char* path, ZP_RECT view, NOTIFY_REFRESH_CB callback, int displayWidth, int displayHeight);
    // False when the document could not be opened, or it has no layer to paint on and none
    // could be added.
    bool IsOpen() const { return m_pDatabase != nullptr && m_pDatabase->IsOpen() && !m_bNoLayer; }

    // What a canvas of another kind records as it goes, before its writing ends (FinishWriting).
    virtual void RecordLast() {}

    // ---- what the playback canvas does to the canvas when it starts a replay over
    // Destroys every layer object (their rows stay in the document).
    void DeleteLayerObjects();
    // Empties the document of events, cell versions and layer rows; the event cursor and the
    // log's end go back to 0.
    void WipeDocument();
    // Raises the stroke number to at least stroke.
    void RaiseStrokeIDTo(int stroke);
    // ----

    // ---- what the playback canvas shares with the canvas's own operations
    // The paint layer with the id, or null with the status: ZPD_ERR_NO_LAYER when no layer has
    // it, ZPD_ERR_WRONG_LAYER_TYPE when it has no cells (a text layer).
    CPaintLayer* PaintLayerOf(int id, int& status);
    // Where a layer's cells are drawn when they change outside a refresh: the mask texture for
    // the mask, the active texture for any other layer.
    CDisplayTexture* TextureFor(CVirtualLayer* layer);
    // Hands an event to the document under the recording rule; nothing when not recording.
    // A stroke point or a caller's event moves only the cursor, every other class the newest
    // index too.
    template <class Event>
    void Log(const Event& event) {
        myeventinfo row = EncodeEvent(event);
        LogEvent(row, Event::kClass == EVENT_STROKE_TO);
    }
    void LogEvent(myeventinfo& event, bool cursorOnly = false);
    // Hands a brush event (class 3, 7 or 8) to the document. While undoing or redoing nothing is
    // recorded, yet the host's brush changes all the same: the event is held, and recorded when
    // painting resumes, after the redo branch is dropped, so that the strokes painted next are
    // replayed with the brush they were painted with.
    template <class Event>
    void LogBrush(const Event& event) {
        if (m_bRecord) {
            Log(event);
        } else if (KeepsBrushEvents()) {
            m_heldBrushEvents.push_back(EncodeEvent(event));
        }
    }
    // Whether a brush event would be recorded now or held until painting resumes.
    bool KeepsBrushEvents() const;
    // A stroke under the current stroke number, whose events name the layer id: the layer's
    // own begin (when a layer is given), class 10, and the refresh threads asked to stop.
    void OpenStroke(CPaintLayer* layer, int id);
    // Its end: the layer's end (when given), class 11, the next stroke number, painting; a
    // refresh that was running is started again. The new stroke number when idle, else 0.
    int CloseStroke(CPaintLayer* layer, int id);
    // ----

private:
    // ---- import, export and cell access
    // Shows view at display size in the active texture (background, then every visible layer
    // rendered synchronously) and reads the whole texture back, bottom row first.
    void RenderExportPatch(ZP_RECT view, unsigned char* readback);
    // The target of a class-80 event when undo or redo must set it back itself: a layer with
    // cells that is not the real active layer (whose stroke events do the work); else null.
    CPaintLayer* ImportTargetToSetBack(const myeventinfo& ev);
    // Shows a layer as it was right after a stroke number (redo's side of a stroke).
    void ShowLayerAtStroke(CPaintLayer* layer, int stroke);
    // ---- end import, export and cell access
    // Opening: a log that ends inside a stroke gets the stroke's end event; a document
    // without an active ordinary layer gets its topmost one made active, or a new paint layer
    // when it has none.
    void CloseStrokeCutShort();
    void MakeSureOfAnActiveLayer();
    // Hands an event to the document whatever the recording flag, moving the cursor (and with
    // it the newest index unless cursorOnly). The document's result.
    int AppendEvent(myeventinfo& event, bool cursorOnly);
    void SetRecordFlag(bool record);
    // Puts back the old (undo) or new (redo) filter list of a class-70 event.
    int ApplyFilterEventSide(const myeventinfo& ev, bool newSide);
    void SortLayers();
    // Hands the current mask (or none) to the active layer.
    void GiveMaskToActiveLayer();
    // The id of a new ordinary layer: id itself unless it is -1, else the largest ordinary id of
    // the document + 1 (deleted rows count); ZPD_ERR_NO_LAYER_ID when the document gives none.
    int NewLayerID(int id);
    // Whether a layer of that order value, put among the ordinary layers, stands at that order
    // (clamped to the layers there are) with no other layer of the same value.
    bool OrderValueStandsAt(double value, int order);
    // The row of a new ordinary layer: active, alpha 255, no limit rectangle.
    static qv_layer_info NewLayerRow(int id, int type, double order, bool visible, int offsetX, int offsetY,
                                     int method);
    // Deactivates the active ordinary layer, if any (its row is written).
    void DeactivateActiveLayer();
    // A new active paint layer just above src, with src's visibility and combine method and the
    // given offset; the old active layer is deactivated. The caller holds the layer-rows
    // transaction, so that both rows are written together.
    void AddPaintLayerAbove(CVirtualLayer* src, int newId, int offsetX, int offsetY, int stroke);
    // Renders a text layer over its bound rectangle, one canvas pixel per pixel in tiles, into
    // the cells of layer newId under the stroke number. The playback canvas takes the pixels the
    // recorded conversion made instead.
    virtual void RasteriseTextIntoLayer(CVirtualLayer* src, ZP_RECT bound, int newId, int pasteStroke);
    // Constructs the layer object for a row; null for a type without a class.
    std::unique_ptr<CVirtualLayer> MakeLayer(qv_layer_info* row, int stroke);
    // Takes a new layer into the list: recording as the canvas does, in order, the mask handed
    // on. The layer.
    CVirtualLayer* AdoptLayer(std::unique_ptr<CVirtualLayer> layer);
    // Where a stroke point on layer is drawn: the mask texture for the mask, else the active
    // texture while idle and the scratch texture while a refresh runs or the view moves.
    CDisplayTexture* StrokeTarget(CVirtualLayer* layer);
    // The layer strokes paint into (the real active layer); null when that is a text layer.
    // A canvas without an active layer is a broken invariant.
    CPaintLayer* StrokeLayer();
    // The layer's end of a stroke; an image layer then grows its limit rectangle over cells
    // painted outside it (class 42) and brings its picture up to date.
    void EndLayerStroke(CPaintLayer* layer);
    void BlendInto(CDisplayTexture* target, CDisplayTexture* source, QVAffineTransform* t = nullptr);
    void BuildComposite(bool forMove);
    // True when a layer's refresh may draw its cells straight into its target texture.
    bool DrawsStraightIntoTarget(CVirtualLayer* layer) const;
    // Shows a layer whose cells undo or redo set to another history point: only the cells that
    // changed are read again (on the layer's thread) and drawn in place of what the layer's
    // texture shows there, when that gives the pixels of refreshing the whole layer; else the
    // layer is refreshed as before.
    void RefreshChangedCells(CPaintLayer* layer);
    // Whether redrawing some cells of the layer in place gives the pixels of its whole refresh:
    // a plain paint layer that strokes act on, in its texture at one canvas pixel per display
    // pixel and in its thumbnail on whole pixels, the canvas idle (or refreshing this layer's
    // cells) and the textures showing every layer where it is.
    bool CellsRefreshShowsExactly(CPaintLayer* layer);
    // The layer whose cells refresh runs (-1: none); ends with the refresh or what replaces it.
    void ForgetCellsRefresh();
    // Called as a refresh starts on an idle canvas: while it runs, frames show the background and
    // the composite, brought up to date with the layer textures here, or the idle picture of the
    // last idle frame when it shows the canvas as it is (nothing changed since it was composed),
    // one draw instead of two.
    void KeepPictureForRefresh();
    // Brings the composite up to date with what the layer textures show on an idle canvas.
    void ComposeIdleTextures();
    // Whether the real active layer is previewed at another place (offset or transform).
    bool ActiveLayerPreviewed();
    // Whether the display rectangle takes the idle picture one to one on whole pixels.
    bool IdlePictureFits(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) const;
    // What one layer shows changed (it was shown or hidden, or moved among the layers of its
    // texture) and it is not the active layer: the layers of its texture (below or above) are
    // refreshed where it has cells in view and nowhere else, when that gives the pixels of
    // refreshing them all (plain paint layers on one cell grid, one canvas pixel per display
    // pixel, the canvas idle, nothing moved). False when the layers must be refreshed instead.
    bool RefreshWhereLayerIs(CVirtualLayer* changed);
    // Layers that are not active keep the cells their refreshes read, so that the next refresh
    // of every layer (an activation, a reordering) does not read them from the document again,
    // as long as together they keep at most kKeptCells; beyond, the layers farthest from the
    // active one free theirs. Called when a refresh completes.
    void TrimKeptCells();
    static constexpr int kKeptCells = 4096;  // 64 MB
    // Starts the refresh of every layer from the one at that order up that waits for one and
    // has nothing to read, and of the lowest of those with cells to read, so that at most
    // kRefreshThreads of them read (or hold what they read) at a time.
    void StartDueRefreshes(size_t from);
    static constexpr int kRefreshThreads = 32;
    // A new layer made active just above the active one (an ordinary active layer that is a
    // plain paint layer, the canvas idle and nothing moved): the old active layer's texture is
    // blended into the below texture (what refreshing the layers below the new one gives), the
    // active texture cleared for the new layer (refreshed alone when it has cells), and the
    // refresh completes at the next frame. False when the layers must be refreshed instead.
    bool FoldActiveIntoBelow(CVirtualLayer* previous, CVirtualLayer* added);
    // The composite of a completed refresh is built when it is first needed: before a layer
    // texture changes or the composite is shown. Builds it now if it is due.
    void BuildDueComposite();
    // The sources of the composite, and those of the idle picture (the background first).
    std::vector<CComposedTarget::Source> LayerSources();
    std::vector<CComposedTarget::Source> IdlePictureSources();
    // Idle frames draw the ready-made idle picture when it gives the pixels drawing the
    // background and the layer textures one by one gives: false (nothing drawn) otherwise.
    bool DrawIdlePicture(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3);
    void PreviewOffsetInDisplay(CVirtualLayer* layer, int& ox, int& oy) const;
    // Where the composite of the committed view is drawn in the host's rectangle (x, y, w, h)
    // while the view moves; false when the view has no area.
    bool MovedCompositeRect(int x, int y, int w, int h, ZP_RECT& out) const;
    // Whether the file holds every row queued so far (waited for): undo and redo read the log
    // from it. False, the host told, when a write failed.
    bool HistoryInTheFile();
    // One step of undo (or redo): the events it takes are read first, then where it leaves the
    // history is written, and only then is it taken; a read or that write failing refuses it
    // with nothing changed (ZPD_ERR_STORE_FAILED, the host told).
    int StepThroughHistory(bool redo);
    // Keeps the cursor in the document as a step leaves it (nothing stored at the log's end);
    // false, the host told, when the file does not take it.
    bool WriteHistoryPosition(int cursor, int newestInFile);
    // Refuses a step whose history cannot be read (what: "undo" or "redo"): from then on the
    // store writes nothing more, as after a failed write, and the host is told.
    int RefuseUnreadableHistory(const char* what);
    // Takes back (or applies again) one event of a step.
    int UndoEvent(const myeventinfo& ev);
    int RedoEvent(const myeventinfo& ev);

    // The canvas's place in the GL registry: current from before the first GL object of the
    // canvas is made, and its records released after the last one is gone. The GL thread is the
    // one that opened the canvas.
    class GLRegistration {
    public:
        explicit GLRegistration(CPaintCanvas* canvas);
        ~GLRegistration();
        GLRegistration(const GLRegistration&) = delete;
        GLRegistration& operator=(const GLRegistration&) = delete;
        bool OnGLThread() const { return std::this_thread::get_id() == m_glThread; }

    private:
        CPaintCanvas* m_pCanvas;
        std::thread::id m_glThread;
    };

    // The members go in the reverse of their order here: the compositions before the textures
    // they watch, the textures and the background, then the layers (each ends its refresh
    // thread first), then the document they write to (its save thread ends after writing what
    // is pending), then the private working copy it was written in, if any (removed once the
    // document is closed, unless kept), and last the GL registry's records of the canvas.
    GLRegistration m_glRegistration;
    std::unique_ptr<kestrum_opening::PrivateCopy> m_privateCopy;
    std::unique_ptr<CTempSignManagerment> m_pSigns;
    std::unique_ptr<CDatabase> m_pDatabase;
    // Registered modules and their instances on this canvas, ordered by module address. The
    // instances belong to the host, which unregisters them before it closes the canvas.
    std::map<QV_PLUGIN_MODULE*, void*> m_mapPlugins;
    // Brushes left in the map belong to the host.
    std::map<void*, std::string> m_mapBrushes;
    // Brush events of the host while undoing or redoing, recorded when painting resumes.
    std::vector<myeventinfo> m_heldBrushEvents;
    std::vector<std::unique_ptr<CVirtualLayer>> m_vecLayers;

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
    // Recorded events that change the drawing (EventChangesDrawing) and undo or redo steps
    // that moved the cursor, since the canvas was opened; and that count when the document was
    // last copied whole (SaveCopyTo), 0 before.
    int m_nChangeCount = 0;
    int m_nSavedChangeCount = 0;
    ZP_RECT m_rectView = {0, 0, 0, 0};
    ZP_RECT m_rectCommittedView = {0, 0, 0, 0};
    bool m_bRecord = false;
    // Set when the opened document had no layer to paint on and none could be added.
    bool m_bNoLayer = false;
    // Set once the host has been told that the document can no longer be written.
    bool m_bToldStoreFailed = false;
    // A stroke being painted shows its held tail (CPaintLayer::ShowStrokeTail); a replay shows
    // each recorded point as it was painted.
    bool m_bShowsStrokeTail = true;
    // The host's calls into the canvas, and their count when it was last displayed (none yet).
    unsigned long long m_uHostCalls = 0;
    unsigned long long m_uHostCallsShown = ~0ull;
    // Damage found at opening: of layer rows (layer id -> ZPD_DAMAGE_ROW_ bits) and of the
    // document as a whole (ZPD_DAMAGE_ bits of ZPD_GetDocumentDamage), and whether the host has
    // heard of it yet.
    std::map<int, int> m_layerRowDamage;
    int m_documentDamage = 0;
    bool m_bUntoldOpenDamage = false;
    bool m_bStrokeRefused = false;
    // The layer of the open stroke (OpenStroke to CloseStroke), and whether an edit ended the
    // host's stroke before the host did.
    static constexpr int kNoOpenStroke = -1;
    int m_openStrokeLayer = kNoOpenStroke;
    bool m_bStrokeCutShort = false;

    std::unique_ptr<CMovingBackgroundTexture> m_pBackground;
    std::unique_ptr<CDisplayTexture> m_pActiveTexture;
    std::unique_ptr<CDisplayTexture> m_pAboveTexture;
    std::unique_ptr<CDisplayTexture> m_pBelowTexture;
    std::unique_ptr<CDisplayTexture> m_pMaskTexture;
    std::unique_ptr<CDisplayTexture> m_pCompositeTexture;
    std::unique_ptr<CDisplayTexture> m_pScratchTexture;
    std::unique_ptr<CDisplayTexture> m_pIdleTexture;
    // The composite kept up to date from the layer textures box by box; the build of a
    // completed refresh waits until it is needed (m_bCompositeDue).
    std::unique_ptr<CComposedTarget> m_pComposite;
    bool m_bCompositeDue = false;
    std::vector<CComposedTarget::Source> m_dueCompositeSources;
    // The idle picture: background, layer textures and mask composed once at display size, so
    // that an idle frame is one draw. What was still to compose at the last frame, to tell a
    // quiet canvas from one that keeps changing.
    std::unique_ptr<CComposedTarget> m_pIdlePicture;
    QVPixelBox m_idlePendingLastFrame;
    bool m_bDrewIdlePicture = false;
    // The running refresh shows the idle picture (KeepPictureForRefresh); a refresh has
    // completed since the last idle frame.
    bool m_bIdlePictureShowsRefresh = false;
    bool m_bRefreshJustCompleted = false;
    // The running refresh of some cells of one layer (RefreshChangedCells), and the cells.
    int m_nCellsRefreshLayerID = -1;
    std::vector<STROKE_POSXY> m_cellsRefreshing;
    // A layer was moved since the last refresh completed (the host refreshes after a move): its
    // texture shows it where it was.
    bool m_bMovedSinceRefresh = false;
};
