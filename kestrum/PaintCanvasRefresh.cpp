// Refresh and compositing: layers render their visible cells on their own threads; once a frame
// the GL thread takes over what arrived, bottom layer first, into the below, active, above and
// mask textures, and builds the composite when every layer is done. Also the canvas's views and
// the conversions between canvas and view coordinates.
#include "kestrum/PaintCanvas.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "kestrum/MovingBackgroundTexture.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/TempSignManagerment.h"

namespace {
// The order of the layer whose refresh completed last, for the continuity diagnostic only.
int s_nLastLayer = -1;

void SleepMicroseconds(int us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
}  // namespace

void CPaintCanvas::BlendInto(CDisplayTexture* target, CDisplayTexture* source, QVAffineTransform* t) {
    target->UpdateTextureToFBOInRect(source, 0.0f, 0.0f, float(target->GetWidth()), float(target->GetHeight()),
                                     1.0f, 1.0f, true, t);
}

int CPaintCanvas::StartRefreshing(bool activeOnly) {
    if (!activeOnly) {
        if (m_nRefreshStatus == REFRESH_STATUS_REFRESHING) CancelRefreshing();
        m_nRefreshStatus = REFRESH_STATUS_REFRESHING;
        for (CDisplayTexture* t : {m_pMaskTexture, m_pActiveTexture, m_pAboveTexture, m_pBelowTexture})
            t->ClearFBO(0, 0, 0, 0, nullptr);
        for (CVirtualLayer* layer : m_vecLayers) layer->SetNeedRefresh();
        // Every layer starts at once and reads its cells beside the others; the GL thread still
        // takes them over bottom-up, as many in one frame as have finished.
        for (CVirtualLayer* layer : m_vecLayers) layer->StartRefresh(true);
        return 0;
    }
    while (m_nRefreshStatus != REFRESH_STATUS_IDLE && m_nRefreshStatus != REFRESH_STATUS_MOVING) {
        // A canvas without an active layer never completes; nothing is running then.
        if (GetActiveLayer() == nullptr) break;
        ContinueRefresh();
        SleepMicroseconds(5000);
    }
    m_nRefreshStatus = REFRESH_STATUS_REFRESHING;
    CVirtualLayer* real = GetRealActiveLayer();
    if (real == nullptr) return 0;
    if (real->GetLayerType() == SELECTION_LAYER)
        m_pMaskTexture->ClearFBO(0, 0, 0, 0, nullptr);
    else
        m_pActiveTexture->ClearFBO(0, 0, 0, 0, nullptr);
    real->SetNeedRefresh();
    real->StartRefresh(true);
    return 0;
}

int CPaintCanvas::ContinueRefresh() {
    if (m_nRefreshStatus == REFRESH_STATUS_IDLE || m_nRefreshStatus == REFRESH_STATUS_MOVING)
        return m_nRefreshStatus;
    CVirtualLayer* active = GetActiveLayer();
    if (active == nullptr) return m_nRefreshStatus;
    int activeOrder = 0;
    for (size_t i = 0; i < m_vecLayers.size(); ++i)
        if (m_vecLayers[i] == active) activeOrder = int(i);

    // The scratch texture is cleared before each use; an idle layer or one not started yet draws
    // nothing into it, so for those the full-size clear and blend are skipped.
    bool scratchDirty = true;
    for (size_t i = 0; i < m_vecLayers.size(); ++i) {
        CVirtualLayer* layer = m_vecLayers[i];
        const int order = int(i);
        CDisplayTexture* target = m_pAboveTexture;
        if (order < activeOrder)
            target = m_pBelowTexture;
        else if (order == activeOrder)
            target = m_pActiveTexture;
        else if (layer->GetLayerType() == SELECTION_LAYER)
            target = m_pMaskTexture;
        int r;
        if (DrawsStraightIntoTarget(layer)) {
            r = layer->UpdateInfoToTexture(target, true);
        } else {
            if (scratchDirty) m_pScratchTexture->ClearFBO(0, 0, 0, 0, nullptr);
            r = layer->UpdateInfoToTexture(m_pScratchTexture, true);
            scratchDirty = r != -1 && r != LAYER_STATUS_NEED_REFRESH;
            if (scratchDirty) {
                BlendInto(target, m_pScratchTexture);
                m_pScratchTexture->SetImageFilter(nullptr, 1.0f);
            }
        }

        if (r == LAYER_STATUS_JUST_FINISHED) {
            if (order == activeOrder) m_nRefreshStatus = REFRESH_STATUS_ACTIVE_REFRESHED;
            if (order != 0 && order != s_nLastLayer + 1) std::printf("its not continuous refresh error!\n");
            std::printf("refreshed %d layer\n", order);
            s_nLastLayer = order;
            continue;  // the next layer may have finished too
        }
        if (r == -1) continue;
        return r;
    }

    for (CVirtualLayer* layer : m_vecLayers)
        if (layer->GetStatus() != LAYER_STATUS_IDLE) return layer->GetStatus();

    // Every layer is done: the layer textures show the current view from now on.
    m_rectCommittedView = m_rectView;
    std::printf("display prepare :refreshed\n");
    m_nRefreshStatus = REFRESH_STATUS_IDLE;
    NotifyHost(1, 0);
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

void CPaintCanvas::PreviewOffsetInDisplay(CVirtualLayer* layer, int& ox, int& oy) const {
    ox = oy = 0;
    if (layer == nullptr) return;
    int px = 0, py = 0;
    if (layer->GetPreviewMovingOffset(px, py) != 0) return;
    if (m_rectCommittedView.width != 0) ox = px * m_nDisplayWidth / m_rectCommittedView.width;
    if (m_rectCommittedView.height != 0) oy = py * m_nDisplayHeight / m_rectCommittedView.height;
}

void CPaintCanvas::BuildComposite(bool forMove) {
    m_pCompositeTexture->ClearFBO(0, 0, 0, 0, nullptr);
    BlendInto(m_pCompositeTexture, m_pBelowTexture);
    if (forMove) {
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
        m_pCompositeTexture->UpdateTextureToFBOInRect(m_pActiveTexture, float(ox), float(oy),
                                                      float(m_nDisplayWidth), float(m_nDisplayHeight), 1.0f,
                                                      1.0f, true, t);
    } else {
        BlendInto(m_pCompositeTexture, m_pActiveTexture);
    }
    BlendInto(m_pCompositeTexture, m_pAboveTexture);
    CSelectionLayer* mask = GetSelectionLayer();
    if (mask != nullptr && mask->bEffect()) {
        m_pMaskTexture->SetImageFilter(mask->GetRidgeFilter(), 1.0f);
        BlendInto(m_pCompositeTexture, m_pMaskTexture);
        m_pMaskTexture->SetImageFilter(nullptr, 1.0f);
    }
}

void CPaintCanvas::Display2(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) {
    if (GetActiveLayer() == nullptr) return;
    const int W = m_nDisplayWidth, H = m_nDisplayHeight;
    const int x = int(p2.x), y = int(p2.y);
    const int w = int(p3.x - p2.x), h = int(p3.y - p2.y);
    const float s0 = p0.x / float(W), s1 = p1.x / float(W);
    const float t0 = p0.y / float(H), t1 = p1.y / float(H);
    m_pBackground->Display2(p0, p1, p2, p3);

    if (m_nRefreshStatus == REFRESH_STATUS_IDLE) {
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
        m_pActiveTexture->Draw(float(x + ox), float(y + oy), float(w), float(h), s0, s1, t0, t1, t);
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
    const ZP_RECT o = m_rectCommittedView, n = m_rectView;
    if (n.width == 0 || n.height == 0) return;
    const int sw = o.width * W / n.width, sh = o.height * H / n.height;
    const int dx = (-(n.width / 2) - n.x + o.x + o.width / 2) * W / n.width;
    const int dy = (-(n.height / 2) - n.y + o.y + o.height / 2) * H / n.height;
    m_pCompositeTexture->Draw(float(x + dx + w / 2 - sw / 2), float(y + dy + h / 2 - sh / 2), float(sw),
                              float(sh), 0.0f, 1.0f, 0.0f, 1.0f, nullptr);
    m_pSigns->Show(m_rectView);
}

void CPaintCanvas::Display(int x, int y, int w, int h) {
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
    const ZP_RECT o = m_rectCommittedView, n = m_rectView;
    if (n.width == 0 || n.height == 0) return;
    const int sw = o.width * W / n.width, sh = o.height * H / n.height;
    const int dx = (-(n.width / 2) - n.x + o.x + o.width / 2) * W / n.width;
    const int dy = (-(n.height / 2) - n.y + o.y + o.height / 2) * H / n.height;
    m_pCompositeTexture->DrawInRect(ZP_RECT{x + dx + w / 2 - sw / 2, y + dy + h / 2 - sh / 2, sw, sh});
    m_pScratchTexture->DrawInRect(whole);
}

int CPaintCanvas::MoivingToPos(ZP_RECT rect) {
    if (m_nRefreshStatus == REFRESH_STATUS_IDLE) BuildComposite(true);
    const int old = m_nRefreshStatus;
    m_nRefreshStatus = REFRESH_STATUS_MOVING;
    if (old == REFRESH_STATUS_REFRESHING) CancelRefreshing();
    m_rectView = rect;
    for (CVirtualLayer* layer : m_vecLayers) layer->SetViewPos(rect);
    m_pBackground->SetRectMovingTo(rect);
    return 0;
}

void CPaintCanvas::GetPosCellCenter(int& cellX, int& cellY) const {
    cellX = (m_rectView.width / 2 + m_rectView.x) / CELL_SIZE;
    cellY = (m_rectView.height / 2 + m_rectView.y) / CELL_SIZE;
}

int CPaintCanvas::WaitRefreshed(CDisplayTexture* target) {
    if (target == nullptr) target = m_pActiveTexture;
    for (CVirtualLayer* layer : m_vecLayers) {
        if (!layer->bVisible() || layer->GetLayerType() == SELECTION_LAYER) continue;
        layer->SetNeedRefresh();
        layer->StartRefresh(true);
        m_pScratchTexture->ClearFBO(0, 0, 0, 0, nullptr);
        layer->WaitForRefreshed(m_pScratchTexture);
        BlendInto(target, m_pScratchTexture);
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
    for (CVirtualLayer* layer : m_vecLayers) layer->PostCancelRefreshing();
    for (CVirtualLayer* layer : m_vecLayers) layer->CancelRefreshing();
    return 0;
}

int CPaintCanvas::RefreshFrameBuffer() {
    NotifyHost(1, 0);
    return 0;
}

// ---- view transforms ---------------------------------------------------------------------------

QVAffineTransform CPaintCanvas::TransformConvertLogicalToView(bool noScreenOffset) {
    const ZP_RECT v = m_rectCommittedView;
    const int W = m_nDisplayWidth, H = m_nDisplayHeight;
    QVAffineTransform m = QVAffineTransformMake(float(W) / float(v.width), 0.0f, 0.0f, -float(H) / float(v.height),
                                                -float(W * v.x) / float(v.width),
                                                float(v.y * H) / float(v.height) + float(H));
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
