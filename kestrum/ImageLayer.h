// The image layer (layer type 2): a paint layer in every respect that concerns the document
// (cells stored under stroke numbers, painting, transforms, undo and redo), that also keeps the
// imported picture as one RGBA8 image covering its limit rectangle. A refresh draws that picture
// whole, in one textured quad, instead of streaming cells through a refresh thread; the picture
// is rebuilt from the stored cells whenever they change under it.
//
// GL thread only.
#pragma once

#include <memory>

#include "kestrum/PaintLayer.h"

class CTexture2D;

// A picture: a pixel buffer with its GL texture. Rows are held in the order the texture receives
// them: the rectangle's bottom row (largest canvas y) first.
class CZPImage {
public:
    CZPImage();
    // Copies w * h * 4 bytes and uploads them (an impossible size gives an empty picture).
    CZPImage(int w, int h, const unsigned char* rgba);
    CZPImage(const CZPImage& other);
    CZPImage& operator=(const CZPImage&) = delete;
    virtual ~CZPImage();

    // Free, then a buffer of w * h * 4 bytes (a copy of rgba, or zeros) and a w x h texture; the
    // pixels are uploaded only when rgba is given. 0, or -1 (the picture left empty) for a size
    // that is not positive or too large for one texture.
    int Init(int w, int h, const unsigned char* rgba);
    // Releases pixels and texture; size 0 x 0. 0.
    int Free();
    // Uploads the pixels into the texture; -1 without a texture.
    int UpdateDataToTexture();
    // Moves everything to other (freed first), leaving this picture empty. 0.
    int TransferTo(CZPImage& other);
    // Returns an empty picture.
    CZPImage ResizeAndCrop(ZP_RECT rect, int w, int h);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    unsigned char* GetData() { return m_pData.get(); }
    const unsigned char* GetData() const { return m_pData.get(); }
    CTexture2D* GetTexture() const { return m_pTexture.get(); }

    // True when a w x h picture can be held: both sides positive, within one texture, and the
    // buffer within the library's image limits.
    static bool SizeAcceptable(int w, int h);

private:
    std::unique_ptr<unsigned char[]> m_pData;
    int m_nWidth;
    int m_nHeight;
    std::unique_ptr<CTexture2D> m_pTexture;
};

class CImageLayer : public CPaintLayer {
public:
    CImageLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback, void* user,
                int stroke);
    ~CImageLayer() override;

    CImageLayer* AsImageLayer() override { return this; }
    // The limit rectangle moved by the offset.
    ZP_RECT GetBoundRect() override;
    // The shown and the requested view both take the rectangle; the cell cache is not re-centred.
    int SetViewPos(ZP_RECT view) override;
    int SetNeedRefresh() override;
    // The picture is drawn whole in the next UpdateInfoToTexture: no refresh thread is started.
    int StartRefresh(bool unused) override;
    // Draws the picture into the target and the thumbnail: -1 when idle, else 5 (done).
    int UpdateInfoToTexture(CDisplayTexture* texture, bool blendThumbnail) override;
    int WaitForRefreshed(CDisplayTexture* texture) override;
    // The paint layer's transform, then the picture rebuilt over the transformed limit rectangle.
    int ApplyTransform(CDisplayTexture* texture, QVAffineTransform& t, int stroke) override;

    // The paint layer's end of a stroke; 1, telling the canvas to check the limit rectangle
    // (bNeedRefreshLimited) and then call RefreshDataToTexture.
    int EndOneStroke() override;
    // The paint layer's, then the picture rebuilt from the cells (re-initialised after an undo).
    int UndoOneStroke(CDisplayTexture* texture, int stroke) override;
    int RedoOneStroke(CDisplayTexture* texture, int stroke) override;
    // The paint layer's import into the cells without drawing, then the picture takes the image.
    int ImportImageData(CDisplayTexture* texture, unsigned char* rgba, int w, int h, int x, int y, int stroke) override;
    // The paint layer's, then the part of the cell inside the limit rectangle goes into the
    // picture (uploaded at the end of the stroke, or by the next refresh).
    int UpdateCell(CDisplayTexture* texture, int cellX, int cellY, unsigned char* cell, bool over) override;

    // After a stroke: uploads the picture when it still matches the limit rectangle, otherwise
    // rebuilds it from the cells. 0.
    virtual int RefreshDataToTexture();
    // True when the stored cells reach beyond the limit rectangle; out is their cell-aligned
    // bound, the limit rectangle the canvas should set.
    virtual bool bNeedRefreshLimited(ZP_RECT& out);

    // Rebuilds picture from the stored cells over rect (null: the limit rectangle); with force,
    // or when the size differs, the picture is first re-initialised to transparent.
    int RefreshImageFromCellsData(CZPImage& picture, ZP_RECT* rect, bool force);
    // Has no effect; -1.
    int RefreshCellsDataFromImage(CZPImage& picture, bool);

    const CZPImage& GetPicture() const { return m_image; }

private:
    CZPImage m_image;
    // Set while the paint layer's own import or transform writes cells: the picture is rebuilt
    // or replaced right afterwards, so those cells need not be copied into it one by one.
    bool m_bPictureDeferred;
    // The picture holds cells drawn since its last upload (a cleared layer, a replayed import):
    // the next refresh uploads it before drawing, so the display never shows stale pixels.
    bool m_bPictureChanged;
};
