// The raster layer. Its pixels live in 64 x 64 cells that its own cell cache lends out for one
// history point; every change is queued to the document store as a new version of the changed
// cells under the current stroke number. Strokes are painted by a brush-engine canvas of its own
// straight into the cache's cells.
//
// To show the layer, a refresh thread copies the stored cells inside the requested view into a
// queue; the GL thread drains the queue in UpdateInfoToTexture and draws each cell into the
// layer's target texture and the thumbnail.
//
// Locks: the layer mutex guards the queue and the status changes the refresh thread makes; it
// is never held together with the cell cache's mutex, and callbacks are made without it
// (checked in debug builds, LockRules.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kestrum/VirtualLayer.h"

struct PAINT_CANVAS;
class CCellBatch;
class CImageFilter;
class CCellBufferCache;
class CTexture2D;

typedef std::map<STROKE_POS, void*, stroke_cmp> STROKE_POS_MAP;

class CPaintLayer : public CVirtualLayer {
public:
    CPaintLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback, void* user,
                int stroke);
    ~CPaintLayer() override;

    CPaintLayer* AsPaintLayer() override { return this; }
    ZP_RECT GetBoundRect() override;
    int SetViewPos(ZP_RECT view) override;
    int SetNeedRefresh() override;
    int Clear(CDisplayTexture* texture, int stroke) override;

    // Refresh protocol.
    int StartRefresh(bool unused) override;
    // A refresh of the cells listed only (those of the requested view): each is read at the
    // cache's history point and UpdateInfoToTexture draws it in place of what its place shows,
    // in the target and the thumbnail (transparent when it has no version there); the rest is
    // left as it is. With over, the cells that have a version are blended over the target
    // instead (the caller cleared their places and draws the layers below them first), and the
    // thumbnail, whose pixels do not change, is left alone.
    int StartCellsRefresh(std::vector<STROKE_POSXY> cells, bool over = false);
    int UpdateInfoToTexture(CDisplayTexture* texture, bool unused) override;
    int PostCancelRefreshing() override;
    int CancelRefreshing() override;
    int WaitForRefreshed(CDisplayTexture* texture) override;
    int RefreshInThread() override;
    bool WaitForHandOver(int milliseconds) override;
    bool RefreshNeedsThread() override;
    bool RefreshesOnThread() override { return m_bRefreshOnThread; }
    int DrawingTempSignToTexture(CDisplayTexture* texture) override;
    int ApplyTransform(CDisplayTexture* texture, QVAffineTransform& t, int stroke) override;

    // Strokes and history.
    virtual int BeginOneStroke(int stroke);
    // Whether the points of a stroke show its held tail for display; off until the canvas asks
    // for it (a replay does not).
    void ShowStrokeTails(bool show) { m_bShowsTail = show; }
    virtual int StrokeTo(CDisplayTexture* texture, void* brush, unsigned colour, int x, int y, float pressure,
                         float interval, STROKE_POS_MAP& touched);
    virtual int EndOneStroke();
    virtual int UndoOneStroke(CDisplayTexture* texture, int stroke);
    virtual int RedoOneStroke(CDisplayTexture* texture, int stroke);
    // The cells whose version shown changed with the last UndoOneStroke or RedoOneStroke.
    const std::vector<STROKE_POSXY>& ChangedCells() const { return m_changedCells; }
    virtual int ImportImageData(CDisplayTexture* texture, unsigned char* rgba, int w, int h, int x, int y, int stroke);
    virtual int UpdateCellToDisplay(CDisplayTexture* texture, int cellX, int cellY, bool over);
    virtual int CopyCellFromPositon(int x, int y, unsigned char* out);
    virtual int UpdateCell(CDisplayTexture* texture, int cellX, int cellY, unsigned char* cell, bool over);

    // Cell draws made between BeginCellDraws and the matching EndCellDraws are collected and
    // drawn together (one upload and one draw per destination) when the outermost EndCellDraws
    // is reached, with the pixels and in the order that drawing each at once would give.
    // Drawing cells one at a time makes every upload wait for the previous draw; a loop that
    // draws many cells should bracket itself (CellDrawScope). Cells are collected with the
    // layer's opacity and filter as they are when drawn; a filter that reads texture positions
    // (CCellBatch::CanDrawWithFilter) makes each cell draw at once all the same. The thumbnail
    // draws of stroke points (default filter, full opacity) wait for the end of the stroke, or
    // for the next reader of the thumbnail. Calls nest. GL thread only.
    void BeginCellDraws();
    void EndCellDraws();
    class CellDrawScope {
    public:
        explicit CellDrawScope(CPaintLayer& layer) : m_layer(layer) { m_layer.BeginCellDraws(); }
        ~CellDrawScope() { m_layer.EndCellDraws(); }
        CellDrawScope(const CellDrawScope&) = delete;
        CellDrawScope& operator=(const CellDrawScope&) = delete;

    private:
        CPaintLayer& m_layer;
    };

    unsigned char* GetCellBuffer(int cellX, int cellY, int readOnly);
    int SaveCellInfo(int cellX, int cellY);
    int UpdateCellFromCellBuf(CDisplayTexture* texture, int cellX, int cellY, unsigned char* cell, bool over);
    // colour is 0xRRGGBBAA.
    int SetCellsColor(CDisplayTexture* texture, int cellX, int cellY, unsigned colour, int nx, int ny);
    int FillRect(CDisplayTexture* texture, ZP_RECT r, unsigned colour, float unused1, int unused2);
    int Copy(CDisplayTexture* texture, int layerID, int stroke);
    int EnableCache(bool enable);

    // Export and import of image buffers (RGBA8, the rectangle's row of largest y first).
    int CopyToImageBuf(unsigned char* out, int* w, int* h);
    int CopyToContinuousMemory(ZP_RECT r, unsigned char* out);
    int CopyRectBufferWithSeletion(ZP_RECT r, unsigned char* out);
    int GetTransformedRect(ZP_RECT& r, ZP_RECT& out, QVAffineTransform& t);
    bool CellHasData(int cellX, int cellY, QVAffineTransform& inverse, STROKE_POSXY_MAP& old);
    bool GetData(int x, int y, STROKE_POSXY_MAP& old, const QVAffineTransform& inverse, int unused, unsigned& out);
    int GetCellInSeletionBuffer(int cellX, int cellY, unsigned char* out, CSelectionLayer* mask);

    // The refresh thread's entry: runs RefreshInThread of the layer.
    static void* RefreshThread(void* layer);

    // The thumbnail, with every cell drawn so far in it.
    int GetThumbBuffer(unsigned char* out) override;

    int GetCurrentStroke() const { return m_nCurrentStroke; }
    CCellBufferCache* GetCellCache() const { return m_pCellCache.get(); }

    // Largest width or height of an image this layer takes or gives in one buffer.
    static constexpr int kMaxImageSide = 65536;

protected:
    // Restricts a freshly painted cell to the selection: -2 mask not in effect, -1 the mask has
    // nothing there (the cell is restored and must not be stored), 1 fully selected, 0 partial.
    int GetCellBufferWithSelection(int cellX, int cellY, unsigned char* buffer, CSelectionLayer* mask);
    // The canvas rectangle of the inclusive cell bounds (minX, minY)-(maxX, maxY) of a layer
    // at an offset, held to the canvas coordinate range.
    static ZP_RECT CellBoundToCanvas(int minX, int minY, int maxX, int maxY, int offsetX, int offsetY);
    // A copy of the cell's newest version at the cache's history point; false when it has none.
    bool ReadCell(int cellX, int cellY, unsigned char* out);
    // Stops a running refresh thread before the GL thread writes into cells the thread may be
    // copying (or dropping); the thread ends as a cancelled one, leaving the layer to refresh.
    void StopRefreshBeforeWriting();
    // Queues a cell to the store under the current stroke when recording.
    void QueueCell(int cellX, int cellY, unsigned char* cell);
    bool MaskInEffect() const;

    // The brush engine's canvas, made for the first stroke: it is 32 KB, and a drawing may hold
    // many layers that are never painted on.
    PAINT_CANVAS* BrushCanvas();
    PAINT_CANVAS* m_pBrushCanvas;
    int m_nCurrentStroke;
    std::unique_ptr<CCellBufferCache> m_pCellCache;
    std::thread m_refreshThread;
    bool m_bRefreshStarted;
    bool m_bRefreshOnThread = false;
    // Under the layer mutex: the refresh launched had no cell to read; its first take-over
    // completes it.
    bool m_bNothingToRead = false;
    std::vector<CELL_ITEM> m_queue;
    std::mutex m_layerMutex;
    std::unique_ptr<CTexture2D> m_pCellTexture;
    std::atomic<int> m_nExited;
    std::atomic<int> m_nCancel;
    // Under the layer mutex: the queue changed (drained by the GL thread, or handed over by the
    // refresh thread), and whether the thread of this refresh has handed cells over yet (paused
    // at a multiple of 256, queued its end marker, or stopped).
    std::condition_variable m_queueChanged;
    bool m_bHandedOver = false;
    // The refresh running refreshes these cells only (StartCellsRefresh); set before its thread
    // starts, left as they are until the next start.
    bool m_bCellsOnly = false;
    bool m_bCellsOver = false;
    std::vector<STROKE_POSXY> m_refreshCells;
    // UpdateInfoToTexture is drawing the cells of a cells refresh blended over the target.
    bool m_bDrawingCellsOver = false;
    std::vector<STROKE_POSXY> m_changedCells;
    // The stroke in progress keeps new paint only where the mask is set.
    bool m_bStrokeMasked;
    // A stroke has begun and its brush has not painted yet: its first point starts the brush
    // from its initial state.
    bool m_bBrushToStart = false;
    // The tail of the stroke shown for display only after a point (what the end of the stroke
    // would add now: a point the smoothing holds until the next one comes): drawn into the
    // target from copies of the cells, never into the cells, the thumbnail or the document. The
    // next point, or the end of the stroke, first puts the real cells back there.
    void ShowStrokeTail(CDisplayTexture* texture, void* brush);
    void HideStrokeTail();
    std::vector<STROKE_POSXY> m_tailCells;
    bool m_bShowsTail = false;
    CDisplayTexture* m_pTailTarget = nullptr;
    // UpdateCell is drawing the tail or putting the real cells back: the thumbnail stays.
    bool m_bDrawingTail = false;

private:
    // Starts the refresh thread on what StartRefresh or StartCellsRefresh set up; a refresh
    // that has no stored cell to read is queued at once, without a thread.
    void LaunchRefresh();
    bool HasCellsToRead();
    bool HasStoredCellsInView();
    void JoinRefreshThread();
    // Sets the cancel flag and wakes a producer waiting at a hand-over.
    void AskThreadToStop();

    // Cell draws waiting for one batched draw into one destination, in draw order.
    struct PendingCellDraws {
        CDisplayTexture* dest = nullptr;
        bool over = false;
        CImageFilter* filter = nullptr;  // null: the default filter
        float opacity = 1.0f;
        std::vector<unsigned char> pixels;  // 16384 bytes per rectangle
        std::vector<QV_RECT> rects;
        bool Empty() const { return rects.empty(); }
    };
    // A cell painted by the stroke in progress, still to be drawn into the thumbnail; its
    // latest pixels are in slot of m_strokeThumbPixels.
    struct StrokeThumbCell {
        int cellX;
        int cellY;
        QV_RECT rect;
        size_t slot;
    };
    void AddPending(PendingCellDraws& pending, CDisplayTexture* dest, bool over, CImageFilter* filter, float opacity,
                    const unsigned char* cell, const QV_RECT& rect);
    void FlushPending(PendingCellDraws& pending);
    // Draws everything collected so far: the stroke's thumbnail cells, then the thumbnail and
    // target draws in the order they were made.
    void FlushCellDraws();
    // The cells a stroke paints reach the thumbnail once, with their latest pixels, when the
    // stroke ends, another draw comes or someone looks at the thumbnail: a stroke replaces whole
    // cells, so drawing a cell's last state once gives the pixels that drawing every state in
    // turn gives.
    void AddStrokeThumbCell(int cellX, int cellY, const unsigned char* cell, const QV_RECT& rect);
    void FlushStrokeThumbnail();
    CCellBatch* CellBatch();
    void ReleaseCellBatch();

    CCellBatch* m_pCellBatch;  // shared by the paint layers of one canvas
    void* m_pCellBatchOwner;
    int m_nCellDrawDepth;
    bool m_bInStrokePoint;
    PendingCellDraws m_pendingThumb;
    PendingCellDraws m_pendingTarget;
    std::vector<StrokeThumbCell> m_strokeThumbCells;
    std::vector<unsigned char> m_strokeThumbPixels;
};
