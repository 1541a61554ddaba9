// The canvas view: the workspace's layer that shows the painting and turns the user's input into
// calls of libkestrum. It owns the open working document's canvas handle and the current brush,
// composites the canvas into the window every frame, keeps the view rectangle (the part of the
// canvas shown), is the data source and delegate of the layer table, and receives brush choices
// from the brush and eraser bars.
//
// One class, its behaviour split by concern over several files:
//   DrawView.cpp           life cycle, the working document, the per-frame display, zoom,
//                          the view <-> canvas conversions
//   DrawViewInput.cpp      the application modes and pointer input (strokes, pick, pan, layer drag)
//   DrawViewLayers.cpp     the layer table and layer commands
//   DrawViewText.cpp       text layers
//   DrawViewTransform.cpp  layer transforms and image filters
//   DrawViewHistory.cpp    undo and redo, copy, paste, import, background, brushes, plug-ins,
//                          continuing from a replay
//
// Every library call is made on the GL thread (the main thread) with the view's context current.
#ifndef PELORIN_CLASSES_DRAWVIEW_H
#define PELORIN_CLASSES_DRAWVIEW_H

#include <string>
#include <vector>

#include "BrushDelegate.h"
#include "CanvasDisplaySource.h"
#include "CITableView.h"
#include "cocoa/CCString.h"
#include "PelorState.h"
#include "ViewZoom.h"
#include "kestrum/kestrum.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

class MainView;
class CITableViewCell;
namespace pel2d {
class CCSprite;
}

class DrawView : public pel2d::CCLayer, public CITableViewDataSource, public CITableViewDelegate, public BrushDelegate {
public:
    /// Width and height of the display window through which the canvas is shown.
    static constexpr int kDisplaySize = 2048;
    /// The brush a new document starts with.
    static constexpr const char* kDefaultBrush = "brush_1.bru";

    DrawView();
    virtual ~DrawView();

    /// A view with a working document open (a new, empty one), autoreleased; null when the
    /// document or the brush package cannot be opened (the reason is in lastError()).
    static DrawView* create();

    // ---- life cycle and document (DrawView.cpp) ---------------------------------------------
    bool init() override;
    /// Opens a working document: the copy of source that stageIncoming put beside the working
    /// file, or a new empty one with source null. False,
    /// with the reason in lastError(), when the brush package, the copy or the document failed;
    /// the view then has no canvas.
    bool initData(const char* source);
    /// Destroys the brush, unregisters the plug-ins, closes the canvas and the brush package.
    void releaseData();
    /// Opens the document at path (copied into the working file) or a new one. When the copy
    /// cannot be made the open document stays open, but for a drawing larger than the process may
    /// write to a file: that one is opened where it is, as a drawing that can no longer be written,
    /// and nothing is written to it. When the document cannot be opened the previous one is opened
    /// again; false then, with the reason in lastError().
    bool openImage(const char* path);
    void newImage();
    /// Whether the drawing may differ from what was last saved or opened: marked so, or changed
    /// in the library's history since (every recorded change and every undo or redo counts). A
    /// drawing recovered from the last run (its recovery copy, or the working file opened as it
    /// is) was never saved and is marked so.
    bool doesNeedSave() const;
    /// Waits until everything painted is in the file the drawing is recorded in (a write that
    /// fails meanwhile is told, as any failed write is). False when that file lacks strokes or
    /// other changes the drawing shows, with their number in unrecorded.
    bool finishWrites(int* unrecorded);
    /// Marks the drawing changed, or (false) saved as it stands now.
    void setNeedSave(bool needSave);
    const std::string& getTempFilePath() const { return m_strTempFilePath; }
    /// Opens the drawing at path itself, painted where it is (every change written to it as it
    /// is made), for a drawing whose working file can no longer be written. A working file that
    /// could not be written goes once the drawing is open there. When path cannot be opened the
    /// open document is opened again as it was; false then, with the reason in lastError().
    bool openInPlace(const char* path);
    /// The file the library works on: the working file, or the drawing painted in place.
    const std::string& getDocumentPath() const { return m_strDocumentPath; }
    /// The drawing is painted in place in a file of the painter's (see openInPlace).
    bool isPaintedInPlace() const { return m_hCanvas != nullptr && m_strDocumentPath != m_strTempFilePath; }
    void setSaveFilePath(const char* path) { m_strSaveFilePath = path != nullptr ? path : ""; }
    const std::string& getSaveFilePath() const { return m_strSaveFilePath; }
    void getPos(int* x, int* y, int* w, int* h);
    CanvasHandle getCanvas() const { return m_hCanvas; }
    /// Why the last opening failed ("" when it did not).
    const std::string& lastError() const { return m_strLastError; }
    /// Why the last create() gave no view ("" when it gave one).
    static const std::string& lastCreateError();

    void draw() override;
    /// While running, the canvas is a display source of the director.
    void onEnter() override;
    void onExit() override;
    /// The host refresh callback: a completed refresh reloads the layer table.
    static int NotifyRefreshCallback(int code, int value);
    /// Tells the painter that the working file can no longer be written (the shell's sheet, which
    /// offers Save As): when the library says so, and at every edit it refuses for it. A file
    /// opened beyond the process's file-size limit is said with its size and the limit.
    void tellWorkingFileUnwritable();
    /// Observer of the library's word that the document can no longer be written.
    void documentUnwritable(pel2d::CCObject*);
    /// Observer of "notificationZoomValue" (a CCInteger percentage).
    void zoom(pel2d::CCObject* percent);
    void startRefreshing(float dt);
    /// The window changed size: delayed refresh, handles redrawn.
    void resizeWindow();

    /// View point (engine coordinates, y up) to canvas point, and back.
    pel2d::CCPoint ConvertPel2dToCanvas(pel2d::CCPoint p);
    pel2d::CCPoint ConvertCanvasToPel2d(pel2d::CCPoint p);

    // ---- modes and pointer input (DrawViewInput.cpp) -----------------------------------------
    void setPelorState(tagPelorState mode);
    /// What entering a mode does (handles off; the plug-in run, the text controls, the filter
    /// bar ...). setPelorState runs it, or applyTransform once the user answered the question
    /// about a pending transform.
    void runModeSetUp(tagPelorState mode);
    tagPelorState getPelorState() const { return m_eState; }
    void cbLayerswitched();
    void ccTouchesBegan(pel2d::CCSet* touches, pel2d::CCEvent* event) override;
    void ccTouchesMoved(pel2d::CCSet* touches, pel2d::CCEvent* event) override;
    void ccTouchesEnded(pel2d::CCSet* touches, pel2d::CCEvent* event) override;
    void ccTouchesCancelled(pel2d::CCSet* touches, pel2d::CCEvent* event) override;
    void pushPressure(pel2d::CCObject* pressure);
    void setCurrentColor(int r, int g, int b);
    unsigned int getCurrentColor() const { return m_nColor; }
    void rightMouseDown(pel2d::CCObject* touches);
    void rightMouseMove(pel2d::CCObject* touches);
    void rightMouseUp(pel2d::CCObject* touches);
    void dragInMousePosition(pel2d::CCObject* touches);
    void canvasZoomLeft();
    void canvasZoomRight();
    void canvasZoomUp();
    void canvasZoomDown();
    void layerZoomLeft() {}
    void layerZoomRight() {}
    void layerZoomUp() {}
    void layerZoomDown() {}

    // ---- layer table and layer commands (DrawViewLayers.cpp) ---------------------------------
    pel2d::CCSize cellSizeForTable(pel2d::extension::CCTableView* table) override;
    pel2d::extension::CCTableViewCell* tableCellAtIndex(pel2d::extension::CCTableView* table,
                                                        unsigned int idx) override;
    unsigned int numberOfCellsInTableView(pel2d::extension::CCTableView* table) override;
    void scrollViewDidScroll(pel2d::extension::CCScrollView* view) override {}
    void scrollViewDidZoom(pel2d::extension::CCScrollView* view) override {}
    void tableCellTouched(pel2d::extension::CCTableView* table, pel2d::extension::CCTableViewCell* cell) override;
    void tableCellMoved(int from, int to) override;
    void onLayerVisible(pel2d::CCObject* sender, unsigned int controlEvent);
    void addLayer();
    void addLayer2();
    void deleteLayer();
    void clearLayer();
    void cancelSeletion();
    int getLayerCount();
    void getBoundsRect(int* x, int* y, int* w, int* h);
    void setTableViewCellSize(pel2d::CCSize size) { m_sizeTableCell = size; }
    void LayerPos_EnableAutoSlectLayer(bool enable) { m_bAutoSelectLayer = enable; }
    void LayerPos_SetAlpha(int alpha, bool commit);
    int LayerPos_GetAlpha();
    void LayerPos_refreshBarInfo(int layer);

    // ---- text layers (DrawViewText.cpp) ------------------------------------------------------
    void setLayerText(pel2d::CCString* text);
    void setLayerTextFont(pel2d::CCObject* dictionary);
    void setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool commit);
    /// The layer's format (-1: the active layer); a value-initialised record for a layer that is
    /// not a text layer.
    DRAWING_TEXT_FORMAT getLayerTextDrawingFormat(int layer);
    void setLayerTextShowBezier(bool show);
    void editBoxLostFocus();
    void getAndSetTextUIInfo(int layer);
    void getAndSetTextBPathUI(int layer);
    void setTextBarInitialDrawingFormat();

    // ---- transform and image filters (DrawViewTransform.cpp) ----------------------------------
    void Transform_EnableShowController(bool on);
    void Transform_ShowController(bool on);
    void Transform_PointsInit();
    void Transform_Rotate(float degrees, bool apply);
    void Transform_Apply();
    void applyTransform(bool apply);
    int Transform_WhichControlPointSelected(pel2d::CCPoint p);
    bool isTransformControllerShown() const { return m_bShowTransformController; }
    bool isTransformChanged() const { return m_bTransformChanged; }
    void refreshImageFiltersBar();
    void layerChangeFilter(std::string name);
    void layerGetFilterParam(std::string name, int filterIndex);
    void layerSetFilterParam(int param, VARIABLE_VALUE value, bool commit);

    // ---- damage of the document (DrawViewDamage.cpp) -------------------------------------------
    /// The library met damage of the document (object: a CCInteger with the number of damaged
    /// cells): the shell is told, once per document, which layers are damaged and how.
    void documentDamaged(pel2d::CCObject* cells);
    /// What the library found damaged in the open document, for the painter: the damaged cells
    /// and the layers by their place in the layer panel, counted from the top; "" for none.
    std::string describeDamage(int cells);

    // ---- history, import, brushes, plug-ins, replay (DrawViewHistory.cpp) ---------------------
    void onUndo();
    void onRedo();
    int onCopy(unsigned char* buffer, int* w, int* h);
    int onPaste(const char* imagePath);
    /// A new image layer with the image, centred in the view or at the drop point. False, with
    /// the reason in why (when not null), when the image cannot be read or the layer added.
    bool importImage(const char* path, bool fromBundle, bool atDropPoint, std::string* why = nullptr);
    /// Whether the image file decodes, its size in *w x *h; false with the reason in why.
    static bool readImageSize(const char* path, bool fromBundle, int* w, int* h, std::string* why);
    /// The whole picture into buffer (its room *w x *h on entry, the size delivered on return)
    /// and the working file's path: 0, or the library's negative code (-1 without a canvas), when
    /// nothing was rendered.
    int saveImage(unsigned char* buffer, int* w, int* h, const char** path);
    void setBackgroundImage(const char* name, bool fromBundle, bool tile);
    void setBackgroundRatio(float ratio, bool commit);
    float getBackgroundRatio();
    const std::string& getBackgroundName() const { return m_strBackground; }
    /// Reads the document's background name back and tells the layer panel when it changed
    /// (always with force).
    void syncBackgroundName(bool force);
    /// Makes the named brush current; during a stroke the brush in use stays until the stroke
    /// ends, and another one chosen meanwhile is made then.
    void setBrush(const char* name) override;
    void setBrushProperty(int index, float value) override;
    /// The brush strokes are painted with, and the package entry it was made from.
    void* getBrush() const { return m_pBrush; }
    const std::string& getBrushEntry() const { return m_strBrushEntry; }
    void registPlugin();
    void unRegistPlugin();
    void setCurPluginName(std::string name) { m_strPluginName = std::move(name); }
    void playEdit(const char* path, ZP_RECT* rect);
    void dealPlayEdit(float dt);
    /// Between a replay's Edit and the reopening of its document.
    bool isPlayEditPending() const { return m_bPlayEditPending; }

protected:
    // ---- helpers shared by the files above ----------------------------------------------------
    /// Opens the working file as it is, with the brush package and the default brush; false with
    /// the reason in m_strLastError (nothing stays open then).
    bool openWorkingFile();
    /// The same with the document at path, which becomes the document path.
    bool openDocumentFile(const std::string& path);
    /// After a failed opening, opens again the document that was open (refusing writes to it
    /// when it could no longer be written).
    void reopenPrevious(const std::string& previous, bool unwritable);
    /// Opens the drawing at path itself in place of the open document (openInPlace without the
    /// refresh after it). With refuseWrites nothing is ever written to path (a drawing beyond the
    /// file-size limit), and the working file goes once path is open, its drawing replaced as by
    /// any opening; without, it goes only when it could no longer be written.
    bool openWhereItIs(const char* path, bool refuseWrites);
    /// Hands the GL view's context objects to the library.
    void handOverContext();
    /// Copies source beside the working file, where initData takes it from; the open document
    /// is not touched. False, with the reason in m_strLastError, when the copy failed.
    bool stageIncoming(const char* source);
    /// stageIncoming(source) while the open document stays open (a failed copy ends here with
    /// false, the document still open, but for a drawing beyond the file-size limit, opened where
    /// it is with its writes refused), then releaseData and initData(source); when that fails
    /// the previous document is opened again and false returned.
    bool reopen(const char* source);
    /// After a document changed: refresh, brush tool, background row, zoom bar at 100 %.
    void afterReopen();
    /// After undo or redo: handles reframed, caches, the background row and the text controls
    /// brought up to date.
    void afterHistoryStep();
    /// In the text mode, the text controls show the active text layer as it now is (the
    /// defaults of new text when it is no text layer); the text being placed at the caret
    /// keeps its controls.
    void refreshTextControls();
    /// The text controls filled from the active text layer, or with the defaults of new text.
    void fillTextControls();
    /// A New or Open cancels the reopening a replay's Edit scheduled.
    void cancelPendingPlayEdit();
    /// The workspace layer this view belongs to, or null.
    MainView* mainView();
    /// Re-reads the cached active layer id, its order and the layer count.
    void refreshLayerCache();
    /// Records the canvas rectangle the view shows now (m_rectView), which drags map through,
    /// and returns it.
    ZP_RECT readViewRect();
    /// The stroke mapping of a view point (y already flipped to grow downwards) through the
    /// recorded view rectangle.
    void mapStrokePoint(const pel2d::CCPoint& p, int* x, int* y);
    /// The touch point in view coordinates with y measured down from the top.
    pel2d::CCPoint flippedTouchPoint(pel2d::CCTouch* touch);
    /// Makes the top-most paint or image layer active when the active layer is a text layer;
    /// false when it stayed.
    bool activateTopPaintLayer();
    /// Restarts the refresh 0.5 s after the last call.
    void scheduleDelayedRefresh();
    /// The shown message of a refused action (engine message box).
    void showMessage(const char* message, const char* title);
    /// The brush parameter memory's record of the brush in use, made unless there is one.
    void rememberBrush(const char* name);
    /// Once no stroke is under way, makes the brush chosen during the last one and has the bar
    /// that chose it show its values.
    void applyPendingBrush();

    // layer table rows (DrawViewLayers.cpp)
    /// A new row of the layer table with its eye button, thumbnail frame, text badge and picture.
    CITableViewCell* makeLayerRow();
    /// The row's picture: the part of the layer's thumbnail the window shows at 100 %.
    void showLayerThumbnail(pel2d::CCSprite* thumbnail, int layer);

    // stroke, pick, pan and layer-drag phases (DrawViewInput.cpp)
    void strokeBegan(pel2d::CCTouch* touch);
    void strokeMoved(pel2d::CCTouch* touch);
    void strokeEnded(pel2d::CCTouch* touch);
    void pickColor(pel2d::CCTouch* touch);
    void panBegan(pel2d::CCTouch* touch);
    void panMoved(pel2d::CCTouch* touch, bool release);
    void layerDragBegan(pel2d::CCTouch* touch);
    void layerDragMoved(pel2d::CCTouch* touch, bool release);
    // text input (DrawViewText.cpp)
    void textBegan(pel2d::CCTouch* touch);
    void textMoved(pel2d::CCTouch* touch);
    void textEnded(pel2d::CCTouch* touch);
    /// The layer (-1: the active one) when it is a text layer, else -1.
    int textLayerId(int layer);
    /// The caret of new text blinks on the canvas.
    bool caretShown();
    /// m_rectView := the shown part of the canvas, and its mapping for the text path controls.
    struct TextPathMapping readTextPathMapping();
    // transform handles (DrawViewTransform.cpp)
    void transformBegan(pel2d::CCTouch* touch);
    void transformMoved(pel2d::CCTouch* touch, bool release);

    // ---- members --------------------------------------------------------------------------------
    CanvasHandle m_hCanvas;
    bool m_bMovingLayer;
    pel2d::CCPoint m_pointTouchBegan;
    bool m_bAutoSelectLayer;
    pel2d::CCPoint m_pointsTransform[5];
    pel2d::CCPoint m_pointsTransformOrigin[5];
    pel2d::CCPoint m_pointsTransformPreview[5];
    int m_nSelectedControlPoint;
    bool m_bShowTransformController;
    float m_fPreviewAngle;
    bool m_bTransformPreview;
    bool m_bTransformChanged;
    void* m_pBrush;
    float m_fPressure;
    double m_dLastStrokeTime;
    pel2d::CCPoint m_pointCurrent;
    pel2d::CCPoint m_pointLast;
    pel2d::CCRect m_rectView;
    pel2d::CCSize m_sizeTableCell;
    int m_nLayerCount;
    int m_nActiveLayerOrder;
    int m_nActiveLayerID;
    unsigned int m_nColor;
    bool m_bNeedSave;  // marked changed beyond what the library's change count says
    int m_nViewWidth100;
    int m_nViewHeight100;
    std::string m_strTempFilePath;
    std::string m_strDocumentPath;  // the file the canvas works on (see getDocumentPath)
    std::string m_strSaveFilePath;
    std::string m_strSourceFilePath;
    tagPelorState m_eState;
    std::vector<float> m_vecPressure;
    int m_nCurrentFilterIndex;
    std::string m_strBackground;
    std::string m_strPluginName;
    std::string m_strRunningPluginName;

    // beyond the classic members
    std::string m_strLastError;         // why the last opening failed
    std::string m_strSourceBeforeEdit;  // m_strSourceFilePath before playEdit replaced it
    bool m_bStrokeOpen;                 // a stroke began on the canvas and has not ended
    bool m_bPanning;                    // a pan (canvas-zoom drag or right button) is under way
    bool m_bPlayEditPending;            // dealPlayEdit is scheduled
    bool m_bTransformTouch = false;     // a press on the transform handles began a drag
    bool m_bDamageTold = false;         // the shell was told of damage of the open document
    // the open document's file, as it was opened, beyond the file-size limit ("" when within it),
    // and the path it was opened at
    std::string m_strBeyondWriteLimit;
    std::string m_strOpening;
    // why the library stopped writing the open document (the value ZPD_NOTIFY_STORE_FAILED came with)
    int m_nStoreFailure = ZPD_STORE_WRITE_FAILED;
    std::string m_strBrushEntry;    // the package entry m_pBrush was made from
    std::string m_strPendingBrush;  // the brush chosen while a stroke was under way
    int m_nSavedChangeCount = 0;    // the library's change count when last saved or opened
    ViewZoom m_viewZoom;            // the rectangle of each zoom, about a centre kept exactly
    // what the frame shows of the canvas, asked before a frame is left undrawn
    CanvasDisplaySource m_displaySource{this, [this] { return m_hCanvas; }};
};

#endif  // PELORIN_CLASSES_DRAWVIEW_H
