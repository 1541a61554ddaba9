// Refresh and compositing: layers render their visible cells on their own threads; once a frame
// the GL thread takes over what arrived, bottom layer first, into the below, active, above and
// mask textures, and builds the composite when every layer is done. Also the canvas's views and
// the conversions between canvas and view coordinates.
#include "kestrum/PaintCanvas.h"

#include "kestrum/common/Check.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/CellGeometry.h"
#include "kestrum/MovingBackgroundTexture.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/TempSignManagerment.h"

namespace {
// The order of the layer whose refresh completed last, for the continuity diagnostic only.
int s_nLastLayer = -1;

// Longest pause of the pump that finishes a running refresh before an active-layer refresh.
const int kRefreshPumpMs = 5;
// Longest wait for an active-layer refresh to hand its first cells over.
const int kFirstHandOverMs = 8;
// The part of a frame spent taking over cells that a layer hands over one batch after another.
const int kTakeOverBudgetMs = 12;

void SleepMicroseconds(int us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
}  // namespace

void CPaintCanvas::BlendInto(CDisplayTexture* target, CDisplayTexture* source, QVAffineTransform* t) {
    target->UpdateTextureToFBOInRect(source, 0.0f, 0.0f, float(target->GetWidth()), float(target->GetHeight()), 1.0f,
                                     1.0f, true, t);
}

int CPaintCanvas::StartRefreshing(bool activeOnly) {
    KeepPictureForRefresh();
    if (!activeOnly) {
        if (m_nRefreshStatus == REFRESH_STATUS_REFRESHING) CancelRefreshing();
        ForgetCellsRefresh();
        m_nRefreshStatus = REFRESH_STATUS_REFRESHING;
        for (CDisplayTexture* t :
             {m_pMaskTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get(), m_pBelowTexture.get()})
            t->ClearFBO(0, 0, 0, 0, nullptr);
        for (const auto& layer : m_vecLayers) layer->SetNeedRefresh();
        // The lowest layers with cells to read start at once and read them beside each other,
        // the others as those below them are taken over; layers with nothing to read are done
        // at once. The GL thread takes them over bottom-up, as many in one frame as have
        // finished.
        StartDueRefreshes(0);
        return 0;
    }
    while (m_nRefreshStatus != REFRESH_STATUS_IDLE && m_nRefreshStatus != REFRESH_STATUS_MOVING) {
        // A canvas without an active layer never completes; nothing is running then.
        if (GetActiveLayer() == nullptr) break;
        ContinueRefresh();
        if (m_nRefreshStatus == REFRESH_STATUS_IDLE || m_nRefreshStatus == REFRESH_STATUS_MOVING) break;
        // At most 5 ms, and no longer than the lowest refreshing layer (the one taken over
        // next) takes to hand cells over.
        CVirtualLayer* refreshing = nullptr;
        for (const auto& layer : m_vecLayers) {
            if (layer->GetStatus() == LAYER_STATUS_REFRESHING) {
                refreshing = layer.get();
                break;
            }
        }
        if (refreshing != nullptr)
            refreshing->WaitForHandOver(kRefreshPumpMs);
        else
            SleepMicroseconds(kRefreshPumpMs * 1000);
    }
    ForgetCellsRefresh();
    m_nRefreshStatus = REFRESH_STATUS_REFRESHING;
    CVirtualLayer* real = GetRealActiveLayer();
    if (real == nullptr) return 0;
    TextureFor(real)->ClearFBO(0, 0, 0, 0, nullptr);
    real->SetNeedRefresh();
    real->StartRefresh(true);
    // A layer whose cells are mostly in memory hands them over within a few milliseconds: then
    // the next frame shows the whole refresh instead of the old composite first.
    real->WaitForHandOver(kFirstHandOverMs);
    return 0;
}

void CPaintCanvas::StartDueRefreshes(size_t from) {
    int reading = 0;
    for (size_t i = from; i < m_vecLayers.size(); ++i) {
        CVirtualLayer* layer = m_vecLayers[i].get();
        const int status = layer->GetStatus();
        if (status == LAYER_STATUS_REFRESHING && layer->RefreshesOnThread()) {
            ++reading;
            continue;
        }
        if (status != LAYER_STATUS_NEED_REFRESH) continue;
        if (layer->RefreshNeedsThread()) {
            if (reading >= kRefreshThreads) continue;
            ++reading;
        }
        layer->StartRefresh(true);
    }
}

void CPaintCanvas::RefreshChangedCells(CPaintLayer* layer) {
    if (!CellsRefreshShowsExactly(layer)) {
        StartRefreshing(layer == GetRealActiveLayer());
        return;
    }
    // A refresh of this layer's cells that is still running is taken on: its cells are read
    // again with the others, as they are now.
    if (m_nCellsRefreshLayerID != layer->GetLayerID()) m_cellsRefreshing.clear();
    const std::vector<STROKE_POSXY>& changed = layer->ChangedCells();
    m_cellsRefreshing.insert(m_cellsRefreshing.end(), changed.begin(), changed.end());
    std::sort(m_cellsRefreshing.begin(), m_cellsRefreshing.end(), stroke_posxy_cmp());
    m_cellsRefreshing.erase(std::unique(m_cellsRefreshing.begin(), m_cellsRefreshing.end()), m_cellsRefreshing.end());
    m_nCellsRefreshLayerID = layer->GetLayerID();
    KeepPictureForRefresh();
    m_nRefreshStatus = REFRESH_STATUS_REFRESHING;
    layer->StartCellsRefresh(m_cellsRefreshing);
    layer->WaitForHandOver(kFirstHandOverMs);
}

bool CPaintCanvas::CellsRefreshShowsExactly(CPaintLayer* layer) {
    if (layer == nullptr || layer != GetRealActiveLayer() || layer->GetLayerType() != PAINT_LAYER) return false;
    if (m_bMovedSinceRefresh) return false;
    const bool ownRefresh =
        m_nRefreshStatus == REFRESH_STATUS_REFRESHING && m_nCellsRefreshLayerID == layer->GetLayerID();
    if (m_nRefreshStatus != REFRESH_STATUS_IDLE && !ownRefresh) return false;
    // Cells drawn one to one, on whole pixels, replace exactly what the layer's whole refresh
    // draws there over a cleared texture.
    const ZP_RECT v = m_rectView, c = m_rectCommittedView;
    if (v.x != c.x || v.y != c.y || v.width != c.width || v.height != c.height) return false;
    if (v.width != m_nDisplayWidth || v.height != m_nDisplayHeight) return false;
    // The thumbnail takes the cells scaled down by a whole number that divides a cell, at places
    // that are whole pixels when the layer's offset from the view is a multiple of it.
    int tw = 0, th = 0, ox = 0, oy = 0;
    layer->GetThumbSize(tw, th);
    layer->GetOffsetPos(ox, oy);
    if (tw <= 0 || th <= 0 || m_nDisplayWidth % tw != 0 || m_nDisplayHeight % th != 0) return false;
    const int sx = m_nDisplayWidth / tw, sy = m_nDisplayHeight / th;
    return CELL_SIZE % sx == 0 && CELL_SIZE % sy == 0 && (int64_t(ox) - v.x) % sx == 0 && (int64_t(oy) - v.y) % sy == 0;
}

void CPaintCanvas::ForgetCellsRefresh() {
    m_nCellsRefreshLayerID = -1;
    m_cellsRefreshing.clear();
}

void CPaintCanvas::TrimKeptCells() {
    CVirtualLayer* active = GetActiveLayer();
    const int activeOrder = active != nullptr ? Layer_GetOrder(active->GetLayerID()) : 0;
    std::vector<std::pair<int, CPaintLayer*>> kept;  // distance from the active layer, layer
    for (size_t i = 0; i < m_vecLayers.size(); ++i) {
        CVirtualLayer* layer = m_vecLayers[i].get();
        CPaintLayer* paint = layer->AsPaintLayer();
        if (paint == nullptr || layer->bActived()) continue;
        kept.push_back({std::abs(int(i) - activeOrder), paint});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int cells = 0;
    for (const auto& k : kept) {
        const int held = k.second->GetCellCache()->CachedCellCount();
        if (cells + held <= kKeptCells)
            cells += held;
        else if (held > 0)
            k.second->GetCellCache()->RemoveCache(false, -1);
    }
}

void CPaintCanvas::KeepPictureForRefresh() {
    // A refresh started while another runs shows what the first one decided.
    if (m_nRefreshStatus != REFRESH_STATUS_IDLE) return;
    // The layer textures hold what the idle frames showed, strokes painted since the last
    // refresh included; the refresh is about to clear or redraw them. The composite takes them
    // first, so that the refresh's frames show the drawing whatever stands in for it.
    ComposeIdleTextures();
    m_bIdlePictureShowsRefresh = m_pIdlePicture && m_bDrewIdlePicture && m_pBackground->IsOpaque() &&
                                 m_pIdlePicture->Pending(IdlePictureSources()).Empty();
}

void CPaintCanvas::ComposeIdleTextures() {
    if (!m_pComposite) return;  // the first layer of a new document is made before it
    if (ActiveLayerPreviewed()) {
        // The active layer is shown at its previewed place: only a whole build puts it there.
        BuildComposite(true);
        return;
    }
    m_bCompositeDue = false;
    m_pComposite->Compose(LayerSources());
}

bool CPaintCanvas::FoldActiveIntoBelow(CVirtualLayer* previous, CVirtualLayer* added) {
    if (previous == nullptr || added == nullptr || previous->GetLayerType() != PAINT_LAYER) return false;
    if (m_nRefreshStatus != REFRESH_STATUS_IDLE || m_bMovedSinceRefresh || m_pActiveTexture->HasOwnFilter())
        return false;
    const ZP_RECT v = m_rectView, c = m_rectCommittedView;
    if (v.x != c.x || v.y != c.y || v.width != c.width || v.height != c.height) return false;
    if (GetActiveLayer() != added || Layer_GetOrder(added->GetLayerID()) != Layer_GetOrder(previous->GetLayerID()) + 1)
        return false;
    // The active texture holds the old active layer drawn over nothing, which is what its
    // refresh blends over the layers below it.
    KeepPictureForRefresh();
    m_pBelowTexture->BlendBox(m_pActiveTexture.get(), m_pActiveTexture->Content());
    m_pActiveTexture->ClearContent();
    m_nRefreshStatus = REFRESH_STATUS_REFRESHING;
    added->SetNeedRefresh();
    added->StartRefresh(true);
    return true;
}

bool CPaintCanvas::RefreshWhereLayerIs(CVirtualLayer* changed) {
    if (changed == nullptr || m_nRefreshStatus != REFRESH_STATUS_IDLE || m_bMovedSinceRefresh) return false;
    const ZP_RECT v = m_rectView, c = m_rectCommittedView;
    if (v.x != c.x || v.y != c.y || v.width != c.width || v.height != c.height) return false;
    if (v.width != m_nDisplayWidth || v.height != m_nDisplayHeight) return false;
    CVirtualLayer* active = GetActiveLayer();
    if (active == nullptr || changed == active || changed->IsSelectionMask()) return false;
    const int activeOrder = Layer_GetOrder(active->GetLayerID());
    const bool below = Layer_GetOrder(changed->GetLayerID()) < activeOrder;

    // The layers of the changed one's texture, every one a plain paint layer whose cells land on
    // the same grid of the texture as the changed layer's.
    auto gridOf = [&v](CVirtualLayer* layer) {
        int ox = 0, oy = 0;
        layer->GetOffsetPos(ox, oy);
        return std::make_pair(((int64_t(ox) - v.x) % CELL_SIZE + CELL_SIZE) % CELL_SIZE,
                              ((int64_t(oy) - v.y) % CELL_SIZE + CELL_SIZE) % CELL_SIZE);
    };
    const auto grid = gridOf(changed);
    std::vector<CPaintLayer*> group;
    for (size_t i = 0; i < m_vecLayers.size(); ++i) {
        CVirtualLayer* layer = m_vecLayers[i].get();
        if (below ? int(i) >= activeOrder : (int(i) <= activeOrder || layer->IsSelectionMask())) continue;
        if (layer->GetLayerType() != PAINT_LAYER || gridOf(layer) != grid) return false;
        group.push_back(layer->AsPaintLayer());
    }

    // The places of the changed layer's stored cells in view, in texture pixels (y from the top).
    CPaintLayer* paint = changed->AsPaintLayer();
    int ox = 0, oy = 0;
    changed->GetOffsetPos(ox, oy);
    STROKE_POSXY_MAP stored;
    paint->GetCellCache()->GetMaxStrokesInfo(stored);
    const CellRange inView = CellRangeOf(CellRectOfView(v, ox, oy));
    std::vector<std::pair<int64_t, int64_t>> places;
    QVPixelRegion region;
    for (const auto& e : stored) {
        if (!inView.Contains(e.first.posX, e.first.posY)) continue;
        const int64_t x = int64_t(CELL_SIZE) * e.first.posX + ox - v.x;
        const int64_t y = int64_t(CELL_SIZE) * e.first.posY + oy - v.y;
        if (x + CELL_SIZE <= 0 || y + CELL_SIZE <= 0 || x >= m_nDisplayWidth || y >= m_nDisplayHeight) continue;
        places.push_back({x, y});
        region.Add(QVPixelBox{int(std::max<int64_t>(x, 0)), int(std::max<int64_t>(m_nDisplayHeight - y - CELL_SIZE, 0)),
                              int(std::min<int64_t>(x + CELL_SIZE, m_nDisplayWidth)),
                              int(std::min<int64_t>(m_nDisplayHeight - y, m_nDisplayHeight))});
    }

    KeepPictureForRefresh();
    CDisplayTexture* target = below ? m_pBelowTexture.get() : m_pAboveTexture.get();
    for (const QVPixelBox& box : region.Boxes(m_nDisplayWidth, m_nDisplayHeight)) target->ClearBox(box);
    // Each layer draws its cells of those places over the ones below it, bottom first.
    for (CPaintLayer* layer : group) {
        if (!layer->bVisible() || places.empty()) continue;
        int lx = 0, ly = 0;
        layer->GetOffsetPos(lx, ly);
        std::vector<STROKE_POSXY> cells;
        for (const auto& p : places)
            cells.push_back(
                STROKE_POSXY{int((p.first - lx + v.x) / CELL_SIZE), int((p.second - ly + v.y) / CELL_SIZE)});
        layer->SetNeedRefresh();
        layer->StartCellsRefresh(std::move(cells), true);
    }
    // Completes at the next frame, which tells the host.
    m_nRefreshStatus = REFRESH_STATUS_REFRESHING;
    return true;
}

bool CPaintCanvas::ActiveLayerPreviewed() {
    CVirtualLayer* real = GetRealActiveLayer();
    int px = 0, py = 0;
    QVAffineTransform preview;
    return real != nullptr &&
           (real->GetPreviewMovingOffset(px, py) == 0 || real->GetPreviewMovingTransform(preview) == 0);
}

bool CPaintCanvas::IdlePictureFits(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) const {
    // Drawn one to one on whole pixels, every screen pixel samples one texel of each texture
    // exactly, so the ready-made picture gives the pixels of drawing them one by one: the
    // background is opaque, and composing the rest over it in the picture blends the same
    // values in the same order.
    auto whole = [](float v) { return std::isfinite(v) && v == std::floor(v); };
    for (float v : {p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y})
        if (!whole(v)) return false;
    return p1.x - p0.x == p3.x - p2.x && p1.y - p0.y == p3.y - p2.y;
}

int CPaintCanvas::ContinueRefresh() {
    if (m_nRefreshStatus == REFRESH_STATUS_IDLE) {
        // The first frame after the one that completed a refresh builds its composite, so that
        // the next edit, which would have to build it first, does not wait for it.
        BuildDueComposite();
        return m_nRefreshStatus;
    }
    if (m_nRefreshStatus == REFRESH_STATUS_MOVING) return m_nRefreshStatus;
    CVirtualLayer* active = GetActiveLayer();
    if (active == nullptr) return m_nRefreshStatus;
    int activeOrder = 0;
    for (size_t i = 0; i < m_vecLayers.size(); ++i)
        if (m_vecLayers[i].get() == active) activeOrder = int(i);

    // A plain layer shown one to one draws straight into its texture. Others go through the
    // scratch texture, cleared before each use; it keeps account of where it holds anything, so
    // the clear and the blend cover only that: the rest is transparent and would leave the
    // target as it is. A layer that leaves a filter of its own on the scratch texture (a text
    // layer) is blended whole, since a filter may colour transparent pixels.
    auto takeOver = [this, activeOrder](CVirtualLayer* layer, int order) {
        CDisplayTexture* target = m_pAboveTexture.get();
        if (order < activeOrder)
            target = m_pBelowTexture.get();
        else if (order == activeOrder)
            target = m_pActiveTexture.get();
        else if (layer->IsSelectionMask())
            target = m_pMaskTexture.get();
        // A refresh of some cells replaces them where they are shown.
        if (DrawsStraightIntoTarget(layer) || layer->GetLayerID() == m_nCellsRefreshLayerID)
            return layer->UpdateInfoToTexture(target, true);
        m_pScratchTexture->ClearContent();
        const int r = layer->UpdateInfoToTexture(m_pScratchTexture.get(), true);
        if (r != -1 && r != LAYER_STATUS_NEED_REFRESH) {
            if (m_pScratchTexture->HasOwnFilter())
                BlendInto(target, m_pScratchTexture.get());
            else
                target->BlendBox(m_pScratchTexture.get(), m_pScratchTexture->Content());
            m_pScratchTexture->SetImageFilter(nullptr, 1.0f);
        }
        return r;
    };
    const auto started = std::chrono::steady_clock::now();
    for (size_t i = 0; i < m_vecLayers.size(); ++i) {
        CVirtualLayer* layer = m_vecLayers[i].get();
        const int order = int(i);
        int r = takeOver(layer, order);
        // A layer's thread pauses at every 256 cells until they are taken over. Within a small
        // part of the frame, take over what it hands over next as well, so that a refresh of
        // many cells needs fewer frames.
        while (r == LAYER_STATUS_REFRESHING) {
            const auto spent = std::chrono::steady_clock::now() - started;
            const int left =
                int(kTakeOverBudgetMs - std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
            if (left <= 0 || !layer->WaitForHandOver(left)) break;
            r = takeOver(layer, order);
        }

        if (r == LAYER_STATUS_JUST_FINISHED) {
            if (order == activeOrder) m_nRefreshStatus = REFRESH_STATUS_ACTIVE_REFRESHED;
            if (order != 0 && order != s_nLastLayer + 1) KS_TRACE("its not continuous refresh error!\n");
            KS_TRACE("refreshed %d layer\n", order);
            s_nLastLayer = order;
            continue;  // the next layer may have finished too
        }
        if (r == -1) continue;
        if (r == LAYER_STATUS_NEED_REFRESH) {
            // A layer whose refresh waited for the ones below it, or one made while the refresh
            // runs (the mask the first edit makes while the refresh of a moved view runs),
            // starts now, or the refresh would wait for it forever.
            layer->StartRefresh(true);
            r = takeOver(layer, order);
            if (r == LAYER_STATUS_JUST_FINISHED) {
                if (order == activeOrder) m_nRefreshStatus = REFRESH_STATUS_ACTIVE_REFRESHED;
                continue;  // it had nothing to read
            }
        }
        // The layers above start reading while this one is taken over.
        StartDueRefreshes(i + 1);
        return r == LAYER_STATUS_NEED_REFRESH ? LAYER_STATUS_REFRESHING : r;
    }

    for (const auto& layer : m_vecLayers)
        if (layer->GetStatus() != LAYER_STATUS_IDLE) return layer->GetStatus();

    // Every layer is done: the layer textures show the current view from now on, and after a
    // refresh of whole layers every layer where it is.
    if (m_nCellsRefreshLayerID == -1) m_bMovedSinceRefresh = false;
    ForgetCellsRefresh();
    m_bIdlePictureShowsRefresh = false;
    m_bRefreshJustCompleted = true;
    TrimKeptCells();
    m_rectCommittedView = m_rectView;
    KS_TRACE("display prepare :refreshed\n");
    m_nRefreshStatus = REFRESH_STATUS_IDLE;
    NotifyHost(ZPD_NOTIFY_REFRESHED, ZPD_REFRESHED_VALUE);
    BuildComposite(false);
    return m_nRefreshStatus;
}

bool CPaintCanvas::DrawsStraightIntoTarget(CVirtualLayer* layer) const {
    // A plain paint layer at full opacity without filters, shown at one canvas pixel per display
    // pixel, draws each cell over the target exactly as its cells drawn over a cleared scratch
    // texture and that blended over the target would give, without the two full-size passes.
    // Anything else goes through the scratch texture, so that pixels that are faded, filtered or
    // sampled between texels are rounded before they are blended, as they always were.
    return layer->GetLayerType() == PAINT_LAYER && layer->GetAlpha() == 255 && layer->GetImageFiltersCount() == 0 &&
           m_rectView.width == m_nDisplayWidth && m_rectView.height == m_nDisplayHeight;
}

std::vector<CComposedTarget::Source> CPaintCanvas::LayerSources() {
    std::vector<CComposedTarget::Source> sources = {
        {m_pBelowTexture.get(), nullptr}, {m_pActiveTexture.get(), nullptr}, {m_pAboveTexture.get(), nullptr}};
    CSelectionLayer* mask = GetSelectionLayer();
    if (mask != nullptr && mask->bEffect()) sources.push_back({m_pMaskTexture.get(), mask->GetRidgeFilter()});
    return sources;
}

void CPaintCanvas::BuildDueComposite() {
    if (!m_bCompositeDue || !m_pComposite) return;
    m_bCompositeDue = false;
    m_pComposite->Compose(m_dueCompositeSources);
}

CDisplayTexture* CPaintCanvas::GetCompositeTexture() {
    BuildDueComposite();
    return m_pCompositeTexture.get();
}

std::vector<CComposedTarget::Source> CPaintCanvas::IdlePictureSources() {
    std::vector<CComposedTarget::Source> sources = LayerSources();
    sources.insert(sources.begin(), CComposedTarget::Source{m_pBackground->GetRenderTarget(), nullptr});
    return sources;
}

bool CPaintCanvas::DrawIdlePicture(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) {
    if (!m_pIdlePicture || !m_pBackground->IsOpaque() || !IdlePictureFits(p0, p1, p2, p3)) return false;
    // A layer previewed at another place is drawn apart from the others.
    if (ActiveLayerPreviewed()) return false;

    const std::vector<CComposedTarget::Source> sources = IdlePictureSources();
    // Composing a box costs about one draw of it per source; drawing directly, one whole draw
    // per texture. While large parts keep changing from frame to frame, draw directly; once the
    // canvas is quiet, compose. A refresh that has just completed leaves the textures as they
    // stay: composing at once spares drawing them directly first.
    const QVPixelRegion pending = m_pIdlePicture->Pending(sources);
    const long long display = (long long)m_nDisplayWidth * m_nDisplayHeight;
    const bool large = pending.Area() * 4 > display;
    const QVPixelBox& box = pending.Bounds();
    const QVPixelBox& last = m_idlePendingLastFrame;
    const bool changing =
        !m_bRefreshJustCompleted && (box.x0 != last.x0 || box.y0 != last.y0 || box.x1 != last.x1 || box.y1 != last.y1);
    m_bRefreshJustCompleted = false;
    m_idlePendingLastFrame = box;
    if (large && changing) return false;
    m_pBackground->GetRenderTarget()->SetImageFilter(nullptr, 1.0f);
    m_pIdlePicture->Compose(sources);
    m_idlePendingLastFrame = QVPixelBox{};
    const int W = m_nDisplayWidth, H = m_nDisplayHeight;
    m_pIdleTexture->Draw(p2.x, p2.y, p3.x - p2.x, p3.y - p2.y, p0.x / float(W), p1.x / float(W), p0.y / float(H),
                         p1.y / float(H), nullptr);
    return true;
}

void CPaintCanvas::PreviewOffsetInDisplay(CVirtualLayer* layer, int& ox, int& oy) const {
    ox = oy = 0;
    if (layer == nullptr) return;
    int px = 0, py = 0;
    if (layer->GetPreviewMovingOffset(px, py) != 0) return;
    if (m_rectCommittedView.width != 0) ox = px * m_nDisplayWidth / m_rectCommittedView.width;
    if (m_rectCommittedView.height != 0) oy = py * m_nDisplayHeight / m_rectCommittedView.height;
}

void CPaintCanvas::BuildComposite(bool forMove) {
    if (!forMove) {
        // Built when first needed (BuildDueComposite), from the layer textures as they are now
        // and with the mask as it is now.
        m_bCompositeDue = true;
        m_dueCompositeSources = LayerSources();
        return;
    }
    // The composite of a move replaces the one of the last refresh.
    m_bCompositeDue = false;
    if (m_pComposite) m_pComposite->Forget();
    m_pCompositeTexture->ClearFBO(0, 0, 0, 0, nullptr);
    BlendInto(m_pCompositeTexture.get(), m_pBelowTexture.get());
    CVirtualLayer* real = GetRealActiveLayer();
    int ox = 0, oy = 0;
    PreviewOffsetInDisplay(real, ox, oy);
    QVAffineTransform preview;
    QVAffineTransform* t = nullptr;
    QVAffineTransform full;
    if (real != nullptr && real->GetPreviewMovingTransform(preview) == 0) {
        full = QVAffineTransformConcat(QVAffineTransformConcat(TransformConvertViewToLogical(true), preview),
                                       TransformConvertLogicalToView(true));
        t = &full;
    }
    m_pCompositeTexture->UpdateTextureToFBOInRect(m_pActiveTexture.get(), float(ox), float(oy), float(m_nDisplayWidth),
                                                  float(m_nDisplayHeight), 1.0f, 1.0f, true, t);
    BlendInto(m_pCompositeTexture.get(), m_pAboveTexture.get());
    CSelectionLayer* mask = GetSelectionLayer();
    if (mask != nullptr && mask->bEffect()) {
        m_pMaskTexture->SetImageFilter(mask->GetRidgeFilter(), 1.0f);
        BlendInto(m_pCompositeTexture.get(), m_pMaskTexture.get());
        m_pMaskTexture->SetImageFilter(nullptr, 1.0f);
    }
}

bool CPaintCanvas::DisplayChanged() {
    if (m_uHostCalls != m_uHostCallsShown) return true;
    if (GetActiveLayer() == nullptr) return false;
    if (m_nRefreshStatus == REFRESH_STATUS_REFRESHING || m_nRefreshStatus == REFRESH_STATUS_ACTIVE_REFRESHED)
        return true;
    return !m_bToldStoreFailed && GetStoreState() != ZPD_STORE_WRITABLE;
}

void CPaintCanvas::Display2(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) {
    m_uHostCallsShown = m_uHostCalls;
    if (GetActiveLayer() == nullptr) return;
    const int W = m_nDisplayWidth, H = m_nDisplayHeight;
    const int x = int(p2.x), y = int(p2.y);
    const int w = int(p3.x - p2.x), h = int(p3.y - p2.y);
    const float s0 = p0.x / float(W), s1 = p1.x / float(W);
    const float t0 = p0.y / float(H), t1 = p1.y / float(H);
    m_bDrewIdlePicture = m_nRefreshStatus == REFRESH_STATUS_IDLE && DrawIdlePicture(p0, p1, p2, p3);
    if (m_bDrewIdlePicture) {
        m_pSigns->Show(m_rectCommittedView);
        return;
    }
    // While a refresh runs on an unmoved view, the idle picture of the last idle frame shows the
    // old picture in one draw (see KeepPictureForRefresh), as long as its background is the one
    // shown now.
    if (m_bIdlePictureShowsRefresh && m_nRefreshStatus != REFRESH_STATUS_IDLE &&
        m_nRefreshStatus != REFRESH_STATUS_MOVING && m_pBackground->IsOpaque() &&
        !m_pIdlePicture->Changed(m_pBackground->GetRenderTarget()) && IdlePictureFits(p0, p1, p2, p3)) {
        m_pIdleTexture->Draw(p2.x, p2.y, p3.x - p2.x, p3.y - p2.y, s0, s1, t0, t1, nullptr);
        m_pSigns->Show(m_rectView);
        return;
    }
    m_pBackground->Display2(p0, p1, p2, p3);

    if (m_nRefreshStatus == REFRESH_STATUS_IDLE) {
        // A texture known to be transparent would leave every pixel as it is.
        if (!m_pBelowTexture->Content().Empty())
            m_pBelowTexture->Draw(float(x), float(y), float(w), float(h), s0, s1, t0, t1, nullptr);
        CVirtualLayer* real = GetRealActiveLayer();
        int ox = 0, oy = 0;
        PreviewOffsetInDisplay(real, ox, oy);
        QVAffineTransform preview;
        QVAffineTransform full;
        QVAffineTransform* t = nullptr;
        if (real != nullptr && real->GetPreviewMovingTransform(preview) == 0) {
            full = QVAffineTransformConcat(QVAffineTransformConcat(TransformConvertViewToLogical(false), preview),
                                           TransformConvertLogicalToView(false));
            t = &full;
        }
        if (!m_pActiveTexture->Content().Empty())
            m_pActiveTexture->Draw(float(x + ox), float(y + oy), float(w), float(h), s0, s1, t0, t1, t);
        if (!m_pAboveTexture->Content().Empty())
            m_pAboveTexture->Draw(float(x), float(y), float(w), float(h), s0, s1, t0, t1, nullptr);
        CSelectionLayer* mask = GetSelectionLayer();
        if (mask != nullptr && mask->bEffect()) {
            m_pMaskTexture->SetImageFilter(mask->GetRidgeFilter(), 1.0f);
            m_pMaskTexture->Draw(float(x), float(y), float(w), float(h), s0, s1, t0, t1, nullptr);
            m_pMaskTexture->SetImageFilter(nullptr, 1.0f);
        }
        m_pSigns->Show(m_rectCommittedView);
        return;
    }
    ZP_RECT moved;
    if (!MovedCompositeRect(x, y, w, h, moved)) return;
    BuildDueComposite();
    m_pCompositeTexture->Draw(float(moved.x), float(moved.y), float(moved.width), float(moved.height), 0.0f, 1.0f, 0.0f,
                              1.0f, nullptr);
    m_pSigns->Show(m_rectView);
}

bool CPaintCanvas::MovedCompositeRect(int x, int y, int w, int h, ZP_RECT& out) const {
    const int W = m_nDisplayWidth, H = m_nDisplayHeight;
    const ZP_RECT o = m_rectCommittedView, n = m_rectView;
    if (n.width == 0 || n.height == 0) return false;
    const int sw = o.width * W / n.width, sh = o.height * H / n.height;
    const int dx = (-(n.width / 2) - n.x + o.x + o.width / 2) * W / n.width;
    const int dy = (-(n.height / 2) - n.y + o.y + o.height / 2) * H / n.height;
    out = ZP_RECT{x + dx + w / 2 - sw / 2, y + dy + h / 2 - sh / 2, sw, sh};
    return true;
}

void CPaintCanvas::Display(int x, int y, int w, int h) {
    m_uHostCallsShown = m_uHostCalls;
    CVirtualLayer* pActiveLayer = GetActiveLayer();
    KS_CHECK(pActiveLayer);
    const int W = m_nDisplayWidth, H = m_nDisplayHeight;
    m_pBackground->Display(x, y, w, h);
    const int ox = x + w / 2 - W / 2, oy = y + h / 2 - H / 2;
    const ZP_RECT whole = {ox, oy, W, H};
    if (m_nRefreshStatus == REFRESH_STATUS_IDLE) {
        m_pBelowTexture->DrawInRect(whole);
        m_pActiveTexture->DrawInRect(whole);
        m_pAboveTexture->DrawInRect(whole);
        return;
    }
    ZP_RECT moved;
    if (!MovedCompositeRect(x, y, w, h, moved)) return;
    BuildDueComposite();
    m_pCompositeTexture->DrawInRect(moved);
    m_pScratchTexture->DrawInRect(whole);
}

int CPaintCanvas::MoivingToPos(ZP_RECT rect) {
    if (m_nRefreshStatus == REFRESH_STATUS_IDLE) BuildComposite(true);
    const int old = m_nRefreshStatus;
    m_nRefreshStatus = REFRESH_STATUS_MOVING;
    m_bIdlePictureShowsRefresh = false;
    if (old == REFRESH_STATUS_REFRESHING) CancelRefreshing();
    ForgetCellsRefresh();
    m_rectView = rect;
    for (const auto& layer : m_vecLayers) layer->SetViewPos(rect);
    m_pBackground->SetRectMovingTo(rect);
    return 0;
}

void CPaintCanvas::GetPosCellCenter(int& cellX, int& cellY) const {
    cellX = (m_rectView.width / 2 + m_rectView.x) / CELL_SIZE;
    cellY = (m_rectView.height / 2 + m_rectView.y) / CELL_SIZE;
}

int CPaintCanvas::WaitRefreshed(CDisplayTexture* target) {
    if (target == nullptr) target = m_pActiveTexture.get();
    for (const auto& layer : m_vecLayers) {
        if (!layer->bVisible() || layer->IsSelectionMask()) continue;
        layer->SetNeedRefresh();
        layer->StartRefresh(true);
        m_pScratchTexture->ClearFBO(0, 0, 0, 0, nullptr);
        layer->WaitForRefreshed(m_pScratchTexture.get());
        BlendInto(target, m_pScratchTexture.get());
        m_pScratchTexture->SetImageFilter(nullptr, 1.0f);
    }
    return 0;
}

int CPaintCanvas::WaitRefreshedOnly() {
    while (m_nRefreshStatus != REFRESH_STATUS_IDLE) {
        if (GetActiveLayer() == nullptr || m_nRefreshStatus == REFRESH_STATUS_MOVING) break;
        ContinueRefresh();
        if (m_nRefreshStatus == REFRESH_STATUS_IDLE) break;
        SleepMicroseconds(100000);
    }
    return 0;
}

int CPaintCanvas::CancelRefreshing() {
    // Every thread is asked first, so that they stop side by side rather than one after another.
    for (const auto& layer : m_vecLayers) layer->PostCancelRefreshing();
    for (const auto& layer : m_vecLayers) layer->CancelRefreshing();
    ForgetCellsRefresh();
    return 0;
}

int CPaintCanvas::RefreshFrameBuffer() {
    NotifyHost(ZPD_NOTIFY_REFRESHED, ZPD_REFRESHED_VALUE);
    return 0;
}

// ---- view transforms ---------------------------------------------------------------------------

QVAffineTransform CPaintCanvas::TransformConvertLogicalToView(bool noScreenOffset) {
    const ZP_RECT v = m_rectCommittedView;
    const int W = m_nDisplayWidth, H = m_nDisplayHeight;
    QVAffineTransform m =
        QVAffineTransformMake(float(W) / float(v.width), 0.0f, 0.0f, -float(H) / float(v.height),
                              -float(W * v.x) / float(v.width), float(v.y * H) / float(v.height) + float(H));
    if (noScreenOffset) return m;
    const qvpoint s = m_pScratchTexture->ScreenViewToCanvasView(W, H);
    return QVAffineTransformConcat(m, QVAffineTransformMake(1, 0, 0, 1, s.x, s.y));
}

QVAffineTransform CPaintCanvas::TransformConvertViewToLogical(bool noScreenOffset) {
    QVAffineTransform inverse = QVAffineTransformInvert(TransformConvertLogicalToView(true));
    if (noScreenOffset) return inverse;
    const qvpoint s = m_pScratchTexture->ScreenViewToCanvasView(m_nDisplayWidth, m_nDisplayHeight);
    return QVAffineTransformConcat(QVAffineTransformMake(1, 0, 0, 1, -s.x, -s.y), inverse);
}

void CPaintCanvas::ConvertLogicalToView(qvpoint* p) {
    if (p == nullptr) return;
    *p = QVPointApplyAffineTransform(*p, TransformConvertLogicalToView(false));
}

void CPaintCanvas::ConvertViewToLogical(qvpoint* p) {
    if (p == nullptr) return;
    const qvpoint s = m_pScratchTexture->ScreenViewToCanvasView(m_nDisplayWidth, m_nDisplayHeight);
    const qvpoint q = QVPointMake(p->x - s.x, p->y - s.y);
    *p = QVPointApplyAffineTransform(q, QVAffineTransformInvert(TransformConvertLogicalToView(true)));
}

int CPaintCanvas::SetContorllerPoints(bool show, qvpoint* a, qvpoint* b, int n) {
    m_pSigns->SetContorllerPoints(show, a, b, n);
    return 0;
}
