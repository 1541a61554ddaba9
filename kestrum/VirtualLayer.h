// The abstract base of every layer of a canvas: the state one row of table Layer describes, a
// 256 x 256 thumbnail (made when something is first drawn into it: until then it is transparent
// and costs nothing), the layer's image filters, the preview offset and transform the host
// shows while the user drags, the refresh status and the canvas's refresh callback.
//
// Everything runs on the GL thread, except a paint layer's refresh thread, which reads a
// snapshot of the view, offset and active flag (ViewSnapshot) and changes the status only when
// it is cancelled.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestrum/store/Database.h"
#include "kestrum/common/Check.h"
#include "kestrum/common/Geometry.h"
#include "kestrum/common/ImageFilter.h"

class CDisplayTexture;
class CImageFilter;
class CImageLayer;
class CPaintLayer;
class CSelectionLayer;
class CTextLayer;

// Layer types, as stored in the layerType column.
enum {
    PAINT_LAYER = 0,
    TEXT_LAYER = 1,
    IMAGE_LAYER = 2,
    SELECTION_LAYER = 3,
};

// Refresh status of a layer.
enum {
    LAYER_STATUS_NEED_REFRESH = 0,
    LAYER_STATUS_REFRESHING = 1,
    LAYER_STATUS_IDLE = 4,
    // What UpdateInfoToTexture returns when the refresh finished during the call.
    LAYER_STATUS_JUST_FINISHED = 5,
};

// The callback a layer reports its refresh through: (layerID, kind, value, user).
typedef int (*LAYER_REFRESH_CALLBACK)(int layerID, int kind, int value, void* user);

class CVirtualLayer {
public:
    CVirtualLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback, void* user,
                  int stroke);
    virtual ~CVirtualLayer();
    CVirtualLayer(const CVirtualLayer&) = delete;
    CVirtualLayer& operator=(const CVirtualLayer&) = delete;

    virtual ZP_RECT GetBoundRect() = 0;
    virtual int SetRecord(bool record);
    virtual int Clear(CDisplayTexture* texture, int stroke) = 0;
    virtual ZP_RECT GetViewPos();
    virtual int SetViewPos(ZP_RECT view);
    virtual int GetLayerID();
    virtual int SetActive(bool active);
    virtual bool bActived();
    virtual int SetOrderPara(double order);
    virtual double GetOrderPara();
    virtual int SetVisible(bool visible);
    virtual bool bVisible();
    virtual int SetAlpha(int alpha, bool commit);
    virtual int GetAlpha();
    virtual int GetLastSavedAlpha();
    virtual int SetMethodToCombine(int method);
    virtual int GetMothodToCombine();
    virtual int MoveOffsetPos(int x, int y);
    virtual int GetOffsetPos(int& x, int& y);
    virtual int GetThumbSize(int& w, int& h);
    virtual int GetThumbBuffer(unsigned char* out);
    virtual int SetNeedRefresh();
    virtual int StartRefresh(bool unused);
    virtual int UpdateInfoToTexture(CDisplayTexture* texture, bool unused);
    virtual int DrawingTempSignToTexture(CDisplayTexture* texture);
    virtual int PostCancelRefreshing();
    virtual int CancelRefreshing();
    virtual int WaitForRefreshed(CDisplayTexture* texture);
    virtual int RefreshInThread();
    // Waits, at most the time given, until the refresh thread has handed cells over to the GL
    // thread since they were last taken over (a full batch, its last cells, or it stopped):
    // true then. Layers without a refresh thread have nothing to wait for: true.
    virtual bool WaitForHandOver(int milliseconds) { return true; }
    // Whether a whole refresh started now would run on a thread of its own (the layer waits to
    // refresh and has stored cells in view); layers without a refresh thread: false.
    virtual bool RefreshNeedsThread() { return false; }
    // Whether the refresh started last runs (or ran) on a thread of its own.
    virtual bool RefreshesOnThread() { return false; }
    virtual int GetStatus();
    virtual int GetLayerType();
    // Checked accessors: this layer as one of the classes derived from it, or null when it is
    // not one. Every layer with cells is a paint layer: paint, image and selection mask layers.
    virtual CPaintLayer* AsPaintLayer() { return nullptr; }
    virtual CImageLayer* AsImageLayer() { return nullptr; }
    virtual CSelectionLayer* AsSelectionLayer() { return nullptr; }
    virtual CTextLayer* AsTextLayer() { return nullptr; }
    bool IsSelectionMask() { return AsSelectionLayer() != nullptr; }
    bool IsTextLayer() { return AsTextLayer() != nullptr; }
    virtual ZP_RECT GetLayerLimited();
    virtual int SetLayerLimited(ZP_RECT limit);
    virtual int ApplyTransform(CDisplayTexture* texture, QVAffineTransform& t, int stroke);

    int SaveLayerInfo();

    // Filters.
    int SetImageFiltersFromSerialString(std::string text);
    int GetImageFiltersCount();
    int AddImageFilter(std::string name);
    std::string GetImgFiltersSerialString();
    int RemoveImageFilter(int index);
    std::string GetFilterName(int index);
    int SetFilterParam(int index, int param, VARIABLE_VALUE value, bool commit);
    VARIABLE_VALUE GetFilterParam(int index, int param);
    std::string GetLastSavedImgFiltersSerialString();

    // Previews while the host drags.
    int PreviewMovingOffset(int x, int y);
    int GetPreviewMovingOffset(int& x, int& y);
    int PreviewMovingTransform(QVAffineTransform& t);
    int GetPreviewMovingTransform(QVAffineTransform& t);
    int CancelPreviewTransform();

    int SetMask(CSelectionLayer* mask);

    static void* RefreshThread(void* layer);

protected:
    // What a refresh thread reads of the layer, taken in one piece under the view lock so that
    // a view or offset changed meanwhile on the GL thread is never seen half written.
    struct ViewSnapshot {
        ZP_RECT requested;
        int offsetX;
        int offsetY;
        bool active;
    };
    ViewSnapshot TakeViewSnapshot() const;
    void SetRequestedView(ZP_RECT view);
    ZP_RECT GetRequestedView() const;

    CDatabase* m_pDatabase;
    const int m_nLayerID;
    const int m_nLayerType;
    double m_dOrder;
    int m_bVisible;
    int m_nAlpha;
    int m_nLastSavedAlpha;
    int m_nMethod;
    int m_bActive;   // under m_viewMutex: a refresh thread reads it
    int m_nOffsetX;  // under m_viewMutex when written
    int m_nOffsetY;
    ZP_RECT m_rectLimit;
    bool m_bRecord;
    // The thumbnail, made (transparent) on the first call: a drawing may hold many layers that
    // never show anything, and each texture is a quarter of a megabyte of GL memory.
    CDisplayTexture* Thumbnail();
    // Clears the thumbnail when it has been made; one that was not is transparent already.
    void ClearThumbnail();
    std::unique_ptr<CDisplayTexture> m_pThumbnail;
    ZP_RECT m_rectShownView;
    ZP_RECT m_rectRequestedView;  // under m_viewMutex
    LAYER_REFRESH_CALLBACK m_pCallback;
    void* m_pUser;
    std::atomic<int> m_nStatus;
    int m_nPreviousStatus;
    std::vector<std::unique_ptr<CImageFilter>> m_vecFilters;
    // The first filter of the list, which every drawing of the layer goes through; null for none.
    CImageFilter* FirstFilter() const { return m_vecFilters.empty() ? nullptr : m_vecFilters[0].get(); }
    std::string m_strSavedFilters;
    bool m_bPreviewOffset;
    float m_fPreviewOffsetX;
    float m_fPreviewOffsetY;
    bool m_bPreviewTransform;
    QVAffineTransform m_previewTransform;
    CSelectionLayer* m_pMask;

    // Guards the requested view, the offset and the active flag against a refresh thread's
    // snapshot. A leaf lock: nothing else is taken while it is held (checked in debug builds,
    // LockRules.h).
    mutable std::mutex m_viewMutex;
};
