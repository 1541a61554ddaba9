// The canvas view's layer table and layer commands.
// (The table's rows are built with the layer panel; until then the commands only.)
#include "DrawView.h"

#include "CCTableViewCell.h"
#include "ShellBridge.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

CCSize DrawView::cellSizeForTable(extension::CCTableView*) { return m_sizeTableCell; }

extension::CCTableViewCell* DrawView::tableCellAtIndex(extension::CCTableView*, unsigned int) { return nullptr; }

unsigned int DrawView::numberOfCellsInTableView(extension::CCTableView*) {
    m_nLayerCount = getLayerCount();
    return static_cast<unsigned int>(m_nLayerCount);
}

void DrawView::tableCellTouched(extension::CCTableView*, extension::CCTableViewCell*) {}

void DrawView::tableCellMoved(int, int) {}

void DrawView::onLayerVisible(CCObject*, unsigned int) {}

void DrawView::addLayer() {
    if (m_hCanvas == nullptr) {
        return;
    }
    if (m_bTransformChanged) {
        alertApplyTransform();
        return;
    }
    ZPD_Layer_Add(m_hCanvas, ZPD_Layer_GetOrder(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas)) + 1);
    cbLayerswitched();
}

void DrawView::addLayer2() {
    if (m_hCanvas == nullptr) {
        return;
    }
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTableViewAddLayer");
    ZPD_Layer_Add2(m_hCanvas, ZPD_Layer_GetOrder(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas)) + 1, 1);
    refreshLayerCache();
}

void DrawView::deleteLayer() {
    if (m_hCanvas == nullptr) {
        return;
    }
    if (ZPD_Layer_GetCount(m_hCanvas) > 1) {
        ZPD_Layer_Delete(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas), false);
        refreshLayerCache();
    }
    cbLayerswitched();
}

void DrawView::clearLayer() {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    const int type = ZPD_Layer_GetType(m_hCanvas, active);
    if (type == 0 || type == 2) {
        ZPD_Layer_Clear(m_hCanvas, active);
    } else if (type == 1) {
        ZPD_LayerText_SetText(m_hCanvas, active, "");
    }
    ZPD_StartRefreshingActiveLayer(m_hCanvas);
    cbLayerswitched();
}

void DrawView::cancelSeletion() {
    if (m_hCanvas != nullptr) {
        ZPD_Layer_Delete(m_hCanvas, ZPD_GetSelectionMaskID(m_hCanvas), false);
    }
}

int DrawView::getLayerCount() { return m_hCanvas != nullptr ? ZPD_Layer_GetCount(m_hCanvas) : 0; }

void DrawView::getBoundsRect(int* x, int* y, int* w, int* h) {
    *x = *y = *w = *h = 0;
    if (m_hCanvas != nullptr) {
        ZPD_GetBoundRect(m_hCanvas, -1, x, y, w, h);
    }
}

void DrawView::LayerPos_SetAlpha(int alpha, bool commit) {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    if (active >= 0) {
        ZPD_Layer_SetAlpha(m_hCanvas, active, alpha, commit);
    }
}

int DrawView::LayerPos_GetAlpha() {
    if (m_hCanvas == nullptr) {
        return -1;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    return active >= 0 ? ZPD_Layer_GetAlpha(m_hCanvas, active) : -1;
}

void DrawView::LayerPos_refreshBarInfo(int layer) {
    if (m_hCanvas == nullptr) {
        return;
    }
    CCDictionary* info = CCDictionary::create();
    info->setObject(CCInteger::create(ZPD_Layer_GetAlpha(m_hCanvas, layer)), "Alpha");
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationLayerPosSetLayerAlpha", info);
}
