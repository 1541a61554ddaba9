// The canvas background: a plain colour, or a picture either stretched (scaled by a ratio and
// centred on canvas point (0, 0)) or tiled (repeated on a grid aligned to the canvas origin).
//
// The background is no layer and has no cells. It is rendered into a render target of display
// size whenever its picture, ratio or view changes, and that target is drawn under the layers
// each frame. Its state reaches the document only through the event log: on open it takes its
// ratio and picture from the newest background events.
//
// GL thread only; every call that draws needs the canvas's GL context current.
#ifndef KESTRUM_MOVINGBACKGROUNDTEXTURE_H
#define KESTRUM_MOVINGBACKGROUNDTEXTURE_H

#include "kestrum/common/Geometry.h"

#include <memory>
#include <string>

class CDatabase;
class CDisplayTexture;
class CTexture2D;

class CMovingBackgroundTexture {
public:
    // Largest side of a decoded picture; larger pictures are scaled down to fit, keeping their
    // aspect.
    static const int kMaxPictureSide = 2048;

    // Creates the render target (width x height), clears it to white and restores the ratio and
    // the picture from the newest background events at or below stroke (-1: any). db may be
    // null: then nothing is restored.
    CMovingBackgroundTexture(CDatabase* db, int displayWidth, int displayHeight, ZP_RECT view, int stroke);
    ~CMovingBackgroundTexture();
    CMovingBackgroundTexture(const CMovingBackgroundTexture&) = delete;
    CMovingBackgroundTexture& operator=(const CMovingBackgroundTexture&) = delete;

    // Loads a picture by file path, or with fromBundle by resource name "name.type"; "null" or
    // "" (or null) means none. 0, or -1 when the picture cannot be read (nothing changes then).
    int SetBackground(const char* name, bool fromBundle, bool tile);
    // Takes decoded RGBA8 pixels (rows bottom to top, premultiplied); null drops the picture
    // and clears the render target to the colour. 0, or -1 for pixels with an impossible size or
    // that the GL cannot hold in a texture (nothing changes then).
    int SetBackground(const unsigned char* rgba, int width, int height, bool tile, float ratio);
    // Stores the colour and clears the render target to it.
    int SetBackgroundColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    // Canvas pixels per picture pixel; re-renders when there is a picture.
    int SetBackgroundRatio(float ratio);
    float GetBackgroundRaito() const { return m_fRatio; }
    // The ratio as of the last logged ratio change.
    void SetBackgroundSavedRatio(float ratio) { m_fSavedRatio = ratio; }
    float GetBackgroundSavedRatio() const { return m_fSavedRatio; }
    // Sets the tile flag without re-rendering.
    void EnableTile(bool tile) { m_bTile = tile; }
    // The canvas rectangle now shown; re-renders when there is a picture.
    void SetRectMovingTo(ZP_RECT view);

    // Draws the render target centred on the rectangle (x, y, w, h) of the host's view.
    void Display(int x, int y, int w, int h);
    // Draws the part p0..p1 of the render target (display pixels) onto p2..p3 of the host's view
    // (both measured from the top left), as the layers are drawn.
    void Display2(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3);
    // Blends the whole render target over the whole target.
    void DisplayToFBOTexture(CDisplayTexture* target);

    // The name as last set ("" or "null" for none), and the flags that came with it.
    const std::string& GetName() const { return m_strName; }
    bool IsTile() const { return m_bTile; }
    bool IsFromBundle() const { return m_bFromBundle; }
    bool HasPicture() const { return m_pPicture != nullptr; }
    int GetPictureWidth() const { return m_nPictureWidth; }
    int GetPictureHeight() const { return m_nPictureHeight; }
    ZP_RECT GetView() const { return m_rectView; }
    CDisplayTexture* GetRenderTarget() const { return m_pRenderTarget.get(); }
    // True when every pixel of the render target is opaque: an opaque colour and, when there is
    // a picture, a picture without transparent pixels.
    bool IsOpaque() const { return m_colour[3] == 255 && (m_pPicture == nullptr || m_bPictureOpaque); }

    // The size a w x h picture is decoded at: scaled down to fit kMaxPictureSide on both sides
    // (integer arithmetic, never below one pixel). False for a non-positive size.
    static bool FitPictureSize(int& w, int& h);

private:
    void Render();
    void RenderStretched();
    void RenderTiled();

    CDatabase* m_pDatabase;
    unsigned char m_colour[4];
    std::string m_strName;
    int m_nPictureWidth;
    int m_nPictureHeight;
    bool m_bTile;
    bool m_bFromBundle;
    ZP_RECT m_rectView;
    int m_nDisplayWidth;
    int m_nDisplayHeight;
    std::unique_ptr<CDisplayTexture> m_pRenderTarget;
    std::unique_ptr<CTexture2D> m_pPicture;
    bool m_bPictureOpaque = true;
    float m_fRatio;
    float m_fSavedRatio;
};

#endif  // KESTRUM_MOVINGBACKGROUNDTEXTURE_H
