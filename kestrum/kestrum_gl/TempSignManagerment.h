// The temporary marks a canvas draws over its picture. The one mark drawn is the transform
// controller: the outline of a layer being transformed, its eight handles and its pivot.
#ifndef KESTRUM_GL_TEMPSIGNMANAGERMENT_H
#define KESTRUM_GL_TEMPSIGNMANAGERMENT_H

#include "kestrum/common/Geometry.h"

class CDisplayTexture;

class CTempSignManagerment {
public:
    CTempSignManagerment();
    virtual ~CTempSignManagerment();

    // show true: shown with the four corners, the pivot and the highlighted handle (0, 2, 4, 6
    // corners, 1, 3, 5, 7 edge middles, -1 none); show false: hidden, nothing highlighted, the
    // points kept.
    void SetContorllerPoints(bool show, qvpoint* corners, qvpoint* pivot, int selected);

    // Into the bound framebuffer, in the coordinates of the host's matrix (view not used).
    void Show(ZP_RECT view);
    void ShowTransformControler(ZP_RECT view);
    // The outline only, into the target, mapped from the view rectangle to the target's pixels.
    void Show(CDisplayTexture* target, ZP_RECT view);
    void ShowTransformControler(CDisplayTexture* target, ZP_RECT view);

    void ShowGrid(CDisplayTexture*, ZP_RECT, int, int) {}
    void ShowReferenceLine(CDisplayTexture*, ZP_RECT) {}
    void ShowSelection(CDisplayTexture*, ZP_RECT) {}
    void ShowPaths(CDisplayTexture*, ZP_RECT) {}

    bool IsShown() const { return m_bShow; }
    int GetSelected() const { return m_nSelected; }
    const qvpoint* GetPoints() const { return m_points; }

private:
    bool m_bShow;
    qvpoint m_points[5];
    int m_nSelected;
};

#endif  // KESTRUM_GL_TEMPSIGNMANAGERMENT_H
