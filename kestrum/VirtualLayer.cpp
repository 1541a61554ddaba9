/*
 * Holds the state that layers share: the fields of the stored row, the filter list, the thumbnail,
 * the previews and the refresh status. The constructor fills it from the row and the event log.
 * Setters of row fields change the member and then write the whole row through SaveLayerInfo,
 * while filter changes and previews stay in memory. The refresh methods here do little or nothing
 * and leave the work to derived layers. The requested view, the offset and the active flag are
 * written under m_viewMutex, so that a refresh thread can read them as one set through
 * TakeViewSnapshot.
 */
#include "kestrum/VirtualLayer.h"
#include "kestrum/common/LockRules.h"

#include "kestrum/common/Check.h"

#include <algorithm>
#include <cstring>

#include "kestrum/common/CanvasLimits.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"

namespace {

const int kThumbSize = 256;

// Copies each filter's algorithm and values in list order; both the serial text and the comparison
// with a wanted list work from such copies.
std::vector<_structAlgorithmItem> CollectAlgorithms(const std::vector<std::unique_ptr<CImageFilter>>& filters) {
    std::vector<_structAlgorithmItem> items;
    items.reserve(filters.size());
    for (const std::unique_ptr<CImageFilter>& f : filters) {
        _structAlgorithmItem item;
        f->GetAlgorithm(item);
        items.push_back(std::move(item));
    }
    return items;
}

// A new filter of the item's algorithm with the item's values, or null when the algorithm
// cannot be built.
std::unique_ptr<CImageFilter> MakeFilter(const _structAlgorithmItem& item) {
    auto filter = std::make_unique<CImageFilter>(0, item.nAlgorithm);
    if (!filter->IsValid()) return nullptr;
    // The shorter of the two counts bounds the loop. An item with 2 values for a filter with 3
    // parameters sets the first two and leaves the third as the filter was built; surplus values
    // are ignored.
    const int n = std::min(filter->GetParamCount(), static_cast<int>(item.vectorParam.size()));
    for (int j = 0; j < n; ++j) filter->SetValue(j, item.vectorParam[j].value);
    return filter;
}

}  // namespace

// row is read in the initializer list without a check, so it must not be null. db may be null: the
// layer then has no filters to load and SaveLayerInfo returns -1. The status starts as idle, so a
// refresh has to be requested before a layer counts as needing one.
CVirtualLayer::CVirtualLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback,
                             void* user, int /*stroke*/)
    : m_pDatabase(db),
      m_nLayerID(row->layerID),
      m_nLayerType(row->layerType),
      m_dOrder(row->dOrder),
      m_bVisible(row->bVisible),
      m_nAlpha(row->nAlpha),
      m_nLastSavedAlpha(row->nAlpha),
      m_nMethod(row->nMethod),
      m_bActive(row->bActive),
      // A stored row may hold any number; the canvas works within its coordinate range.
      m_nOffsetX(ClampCanvasCoordinate(row->nOffsetX)),
      m_nOffsetY(ClampCanvasCoordinate(row->nOffsetY)),
      m_rectLimit{ClampCanvasCoordinate(row->nLeft), ClampCanvasCoordinate(row->nTop),
                  ClampCanvasCoordinate(row->nWidth), ClampCanvasCoordinate(row->nHeight)},
      m_bRecord(true),
      m_rectShownView(view),
      m_rectRequestedView(view),
      m_pCallback(callback),
      m_pUser(user),
      m_nStatus(LAYER_STATUS_IDLE),
      m_nPreviousStatus(LAYER_STATUS_IDLE),
      m_bPreviewOffset(false),
      m_fPreviewOffsetX(0.0f),
      m_fPreviewOffsetY(0.0f),
      m_bPreviewTransform(false),
      m_previewTransform(QVAffineTransformMakeIdentity()),
      m_pMask(nullptr) {
    if (m_pDatabase != nullptr) {
        myeventinfo event;
        const int found = m_pDatabase->GetMaxEventFromClass(&event, LayerSetFiltersEvent::kClass, m_nLayerID, -1);
        // A document whose event log cannot be read still opens: the layer starts unfiltered.
        if (found < -1) KS_TRACE("layer %d: the filter list could not be read (%d)\n", m_nLayerID, found);
        // Only 0 means that event was filled in. A result of -1 passes silently and the layer has
        // no filters; anything lower has been traced above.
        if (found == 0) {
            const std::string filters = DecodeEvent<LayerSetFiltersEvent>(event).newText;
            std::vector<_structAlgorithmItem> items;
            m_pDatabase->DecodeStringToAlgorithms(filters, items);
            for (const _structAlgorithmItem& item : items) {
                // An item whose algorithm cannot be built is left out, so m_vecFilters can be
                // shorter than the stored list.
                if (std::unique_ptr<CImageFilter> filter = MakeFilter(item)) m_vecFilters.push_back(std::move(filter));
            }
            // Kept as it was read, including items that could not be built, until a later change
            // replaces it with the text of the live list.
            m_strSavedFilters = filters;
        }
    }
}

CVirtualLayer::~CVirtualLayer() = default;

int CVirtualLayer::SetRecord(bool record) {
    m_bRecord = record;
    return record ? 1 : 0;
}

ZP_RECT CVirtualLayer::GetViewPos() { return m_rectShownView; }

// The view is kept twice: m_rectShownView for drawing, and a copy under the lock for the refresh
// thread. The refresh is asked for last, when both hold the new view.
int CVirtualLayer::SetViewPos(ZP_RECT view) {
    m_rectShownView = view;
    SetRequestedView(view);
    SetNeedRefresh();
    return 0;
}

int CVirtualLayer::GetLayerID() { return m_nLayerID; }

int CVirtualLayer::SetActive(bool active) {
    {
        // The lock covers the member alone and is released before SaveLayerInfo, so a refresh
        // thread reading its view does not wait for the store.
        RuleLockGuard lk(m_viewMutex, LockKind::View);
        m_bActive = active ? 1 : 0;
    }
    SaveLayerInfo();
    return 0;
}

bool CVirtualLayer::bActived() {
    RuleLockGuard lk(m_viewMutex, LockKind::View);
    return m_bActive != 0;
}

int CVirtualLayer::SetOrderPara(double order) {
    m_dOrder = order;
    SaveLayerInfo();
    return 0;
}

double CVirtualLayer::GetOrderPara() { return m_dOrder; }

int CVirtualLayer::SetVisible(bool visible) {
    m_bVisible = visible ? 1 : 0;
    SaveLayerInfo();
    return 0;
}

bool CVirtualLayer::bVisible() { return m_bVisible != 0; }

int CVirtualLayer::SetAlpha(int alpha, bool commit) {
    m_nAlpha = alpha;
    // Without commit the opacity is a trial: after a committed 255, trying 100 makes GetAlpha
    // return 100 while GetLastSavedAlpha still returns 255.
    if (commit) {
        m_nLastSavedAlpha = alpha;
        SaveLayerInfo();
    }
    return 0;
}

int CVirtualLayer::GetAlpha() { return m_nAlpha; }

int CVirtualLayer::GetLastSavedAlpha() { return m_nLastSavedAlpha; }

int CVirtualLayer::SetMethodToCombine(int method) {
    m_nMethod = method;
    SaveLayerInfo();
    return 0;
}

int CVirtualLayer::GetMothodToCombine() { return m_nMethod; }

int CVirtualLayer::MoveOffsetPos(int x, int y) {
    {
        // x and y replace the offset; they are not added to it. Both change under one lock, so a
        // snapshot cannot pair the new x with the old y.
        RuleLockGuard lk(m_viewMutex, LockKind::View);
        m_nOffsetX = ClampCanvasCoordinate(x);
        m_nOffsetY = ClampCanvasCoordinate(y);
    }
    SaveLayerInfo();
    // The real offset is in place now, so a preview of the move has to end, or
    // GetPreviewMovingOffset would go on reporting it.
    m_bPreviewOffset = false;
    return 0;
}

int CVirtualLayer::GetOffsetPos(int& x, int& y) {
    x = m_nOffsetX;
    y = m_nOffsetY;
    return 0;
}

int CVirtualLayer::GetThumbSize(int& w, int& h) {
    w = kThumbSize;
    h = kThumbSize;
    return 0;
}

// out must have room for 256 x 256 pixels of 4 bytes, 262144 bytes in all. A layer without a
// thumbnail gives zeros, and none is created for the question.
int CVirtualLayer::GetThumbBuffer(unsigned char* out) {
    if (out == nullptr) return -1;
    if (m_pThumbnail == nullptr)
        std::memset(out, 0, size_t(kThumbSize) * kThumbSize * 4);
    else
        m_pThumbnail->GetPixelData(out, nullptr);
    return 0;
}

// Made on first use and cleared at once, so it starts out empty. The layer owns the texture; the
// pointer is valid as long as the layer is.
CDisplayTexture* CVirtualLayer::Thumbnail() {
    if (m_pThumbnail == nullptr) {
        m_pThumbnail = std::make_unique<CDisplayTexture>(kThumbSize, kThumbSize);
        m_pThumbnail->ClearFBO(0, 0, 0, 0, nullptr);
    }
    return m_pThumbnail.get();
}

void CVirtualLayer::ClearThumbnail() {
    if (m_pThumbnail != nullptr) m_pThumbnail->ClearFBO(0, 0, 0, 0, nullptr);
}

int CVirtualLayer::SetNeedRefresh() {
    m_nStatus = LAYER_STATUS_NEED_REFRESH;
    return 0;
}

int CVirtualLayer::StartRefresh(bool) {
    // Cancelling comes first, so that a derived layer can stop a running refresh before the status
    // changes under it. The old status is saved before it is overwritten.
    CancelRefreshing();
    m_nPreviousStatus = m_nStatus;
    m_nStatus = LAYER_STATUS_REFRESHING;
    return 0;
}

// The default draws nothing and reports the status without changing it; a layer that draws
// overrides this and decides when the status becomes idle.
int CVirtualLayer::UpdateInfoToTexture(CDisplayTexture*, bool) { return m_nStatus; }

int CVirtualLayer::DrawingTempSignToTexture(CDisplayTexture*) { return 0; }

int CVirtualLayer::PostCancelRefreshing() { return 0; }

int CVirtualLayer::CancelRefreshing() { return 0; }

int CVirtualLayer::WaitForRefreshed(CDisplayTexture*) { return 0; }

int CVirtualLayer::RefreshInThread() { return 0; }

int CVirtualLayer::GetStatus() { return m_nStatus; }

int CVirtualLayer::GetLayerType() { return m_nLayerType; }

ZP_RECT CVirtualLayer::GetLayerLimited() { return m_rectLimit; }

int CVirtualLayer::SetLayerLimited(ZP_RECT limit) {
    // Clamped just as the constructor clamps a stored row, so the rectangle is the same after the
    // document is opened again.
    m_rectLimit = ZP_RECT{ClampCanvasCoordinate(limit.x), ClampCanvasCoordinate(limit.y),
                          ClampCanvasCoordinate(limit.width), ClampCanvasCoordinate(limit.height)};
    SaveLayerInfo();
    return 0;
}

int CVirtualLayer::ApplyTransform(CDisplayTexture*, QVAffineTransform&, int) { return 0; }

// Builds the whole row from the members, so a setter must store its new value before calling this.
// bDelete is written as 0, which makes a saved layer a live one. Without a database it returns -1
// and the change lives in memory only.
int CVirtualLayer::SaveLayerInfo() {
    if (m_pDatabase == nullptr) return -1;
    qv_layer_info row;
    row.layerID = m_nLayerID;
    row.layerType = m_nLayerType;
    row.dOrder = m_dOrder;
    row.bVisible = m_bVisible;
    row.nOffsetX = m_nOffsetX;
    row.nOffsetY = m_nOffsetY;
    row.nAlpha = m_nAlpha;
    row.nMethod = m_nMethod;
    row.bActive = m_bActive;
    row.bDelete = 0;
    row.nLeft = m_rectLimit.x;
    row.nTop = m_rectLimit.y;
    row.nWidth = m_rectLimit.width;
    row.nHeight = m_rectLimit.height;
    return m_pDatabase->UpdateOrCreateLayer(&row);
}

// ---- filters ----------------------------------------------------------------------------------

int CVirtualLayer::GetImageFiltersCount() { return static_cast<int>(m_vecFilters.size()); }

int CVirtualLayer::AddImageFilter(std::string name) {
    auto filter = std::make_unique<CImageFilter>(0, name);
    // An algorithm that cannot be built leaves the list as it was. A filter that is added counts
    // as committed at once, since the saved text is renewed below.
    if (!filter->IsValid()) return -1;
    filter->Use();
    m_vecFilters.push_back(std::move(filter));
    m_strSavedFilters = GetImgFiltersSerialString();
    return 0;
}

int CVirtualLayer::RemoveImageFilter(int index) {
    if (index < 0 || index >= GetImageFiltersCount()) return -1;
    // Filters behind this one move down by one place, so an index the caller kept for a later
    // filter names a different one afterwards.
    m_vecFilters.erase(m_vecFilters.begin() + index);
    return 0;
}

std::string CVirtualLayer::GetFilterName(int index) {
    if (index < 0 || index >= GetImageFiltersCount()) return "";
    return m_vecFilters[index]->GetFilterName();
}

int CVirtualLayer::SetFilterParam(int index, int param, VARIABLE_VALUE value, bool commit) {
    if (index < 0 || index >= GetImageFiltersCount()) return -1;
    m_vecFilters[index]->SetValue(param, value);
    // Without commit the new value is live in the filter while the saved text keeps the last
    // committed one, which lets a caller go back to it.
    if (commit) m_strSavedFilters = GetImgFiltersSerialString();
    return 0;
}

VARIABLE_VALUE CVirtualLayer::GetFilterParam(int index, int param) {
    if (index < 0 || index >= GetImageFiltersCount()) {
        // A bad index yields a value whose bytes are all zero, as there is no error code to return
        // here.
        VARIABLE_VALUE zero;
        std::memset(&zero, 0, sizeof(zero));
        return zero;
    }
    return m_vecFilters[index]->GetValue(param);
}

std::string CVirtualLayer::GetImgFiltersSerialString() {
    // The text form is the database's own, so a layer without one has an empty text even when it
    // has filters.
    if (m_pDatabase == nullptr) return "";
    return m_pDatabase->SerialStringAlgorithms(CollectAlgorithms(m_vecFilters));
}

std::string CVirtualLayer::GetLastSavedImgFiltersSerialString() { return m_strSavedFilters; }

// Moves the list toward the one in text by at most one filter per call, keeping the other filter
// objects. It suits a text that is one added or removed filter, or a change of values, away from
// the current list.
int CVirtualLayer::SetImageFiltersFromSerialString(std::string text) {
    std::vector<_structAlgorithmItem> wanted;
    if (m_pDatabase != nullptr) m_pDatabase->DecodeStringToAlgorithms(text, wanted);
    const int k = static_cast<int>(wanted.size());
    const int c = GetImageFiltersCount();
    const std::vector<_structAlgorithmItem> current = CollectAlgorithms(m_vecFilters);

    // With equal counts only values are copied, place by place; the algorithms are not compared,
    // so both lists must hold the same ones in the same order.
    if (k == c) {
        for (int i = 0; i < c; ++i) {
            const int n = std::min(m_vecFilters[i]->GetParamCount(), static_cast<int>(wanted[i].vectorParam.size()));
            for (int j = 0; j < n; ++j) m_vecFilters[i]->SetValue(j, wanted[i].vectorParam[j].value);
        }
    } else if (k > c) {
        // Finds the first place where the lists differ and inserts there. From A, B to A, C, B the
        // scan stops at 1 and C goes in between. If all current filters match, i equals c and the
        // filter is appended; wanted[i] exists because k is greater than c.
        int i = 0;
        while (i < c && IsAlgorithmEqual(current[i], wanted[i])) ++i;
        if (std::unique_ptr<CImageFilter> filter = MakeFilter(wanted[i]))
            m_vecFilters.insert(m_vecFilters.begin() + i, std::move(filter));
    } else {
        // The reverse step: from A, C, B to A, B the scan stops at 1 and C is erased. If all
        // wanted items match, i equals k, which is still a valid index because k is less than c.
        int i = 0;
        while (i < k && IsAlgorithmEqual(current[i], wanted[i])) ++i;
        m_vecFilters.erase(m_vecFilters.begin() + i);
    }
    // Taken from the live list and not from text, so a filter that could not be built does not
    // appear as saved.
    m_strSavedFilters = GetImgFiltersSerialString();
    return 0;
}

// ---- previews and mask ------------------------------------------------------------------------

int CVirtualLayer::PreviewMovingOffset(int x, int y) {
    // A preview leaves the real offset and the stored row alone. MoveOffsetPos ends it.
    m_bPreviewOffset = true;
    m_fPreviewOffsetX = static_cast<float>(x);
    m_fPreviewOffsetY = static_cast<float>(y);
    return 0;
}

int CVirtualLayer::GetPreviewMovingOffset(int& x, int& y) {
    // Without a preview, -1 is returned and x and y keep what the caller had in them.
    if (!m_bPreviewOffset) return -1;
    x = static_cast<int>(m_fPreviewOffsetX);
    y = static_cast<int>(m_fPreviewOffsetY);
    return 0;
}

int CVirtualLayer::PreviewMovingTransform(QVAffineTransform& t) {
    m_bPreviewTransform = true;
    m_previewTransform = t;
    return 0;
}

int CVirtualLayer::GetPreviewMovingTransform(QVAffineTransform& t) {
    if (!m_bPreviewTransform) return -1;
    t = m_previewTransform;
    return 0;
}

int CVirtualLayer::CancelPreviewTransform() {
    // Ends the transform preview only; an offset preview has its own flag and goes on.
    m_bPreviewTransform = false;
    return 0;
}

int CVirtualLayer::SetMask(CSelectionLayer* mask) {
    // A plain pointer that this class does not delete: the mask must outlive its use here, or be
    // replaced with null before it goes.
    m_pMask = mask;
    return 0;
}

void* CVirtualLayer::RefreshThread(void*) { return nullptr; }

// ---- what a refresh thread reads ---------------------------------------------------------------

CVirtualLayer::ViewSnapshot CVirtualLayer::TakeViewSnapshot() const {
    // One lock covers all four values, so the thread gets a view and an offset that belong
    // together; separate reads could mix a new view with an old offset. It takes the requested
    // view because SetViewPos writes m_rectShownView outside the lock.
    RuleLockGuard lk(m_viewMutex, LockKind::View);
    return ViewSnapshot{m_rectRequestedView, m_nOffsetX, m_nOffsetY, m_bActive != 0};
}

// Changes only the view that a refresh thread reads. It does not mark the layer as needing a
// refresh; SetViewPos does that as well.
void CVirtualLayer::SetRequestedView(ZP_RECT view) {
    RuleLockGuard lk(m_viewMutex, LockKind::View);
    m_rectRequestedView = view;
}

ZP_RECT CVirtualLayer::GetRequestedView() const {
    RuleLockGuard lk(m_viewMutex, LockKind::View);
    return m_rectRequestedView;
}
