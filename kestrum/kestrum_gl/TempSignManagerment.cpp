/*
 * Stores one set of five points, a highlighted handle and a shown flag, which both Show overloads
 * test before passing the points on to be drawn.
 */
#include "kestrum/kestrum_gl/TempSignManagerment.h"

#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

CTempSignManagerment::CTempSignManagerment() : m_bShow(false), m_nSelected(-1) {
    for (qvpoint& p : m_points) p = QVPointMake(0.0f, 0.0f);
}

CTempSignManagerment::~CTempSignManagerment() {}

void CTempSignManagerment::SetContorllerPoints(bool show, qvpoint* corners, qvpoint* pivot, int selected) {
    if (!show) {
        m_bShow = false;
        m_nSelected = -1;
        return;
    }
    m_bShow = true;
    // A null corners or pivot keeps the points of the earlier call; corners must hold four
    // entries, and the pivot follows them at index 4.
    if (corners)
        for (int i = 0; i < 4; ++i) m_points[i] = corners[i];
    if (pivot) m_points[4] = *pivot;
    m_nSelected = selected;
}

void CTempSignManagerment::Show(ZP_RECT view) {
    if (m_bShow) ShowTransformControler(view);
}

// Draws even while hidden, since only Show tests m_bShow.
void CTempSignManagerment::ShowTransformControler(ZP_RECT) {
    CTexture2D::DrawTransformController(m_points, m_nSelected);
}

void CTempSignManagerment::Show(CDisplayTexture* target, ZP_RECT view) {
    if (m_bShow) ShowTransformControler(target, view);
}

void CTempSignManagerment::ShowTransformControler(CDisplayTexture* target, ZP_RECT view) {
    // The highlighted handle is not passed on here.
    if (target) target->DrawTransformController(m_points, view);
}
