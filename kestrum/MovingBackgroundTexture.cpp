#include "kestrum/MovingBackgroundTexture.h"

#include "kestrum/store/Database.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "kestrum/common/Sayable.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Display coordinates are computed in double and truncated toward zero like the float maths
// they stand for; values a sane view never produces (a zero-sized view, an absurd ratio from a
// damaged document) are clamped instead of overflowing the conversion.
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1.0e9) return 1000000000;
    if (v < -1.0e9) return -1000000000;
    return int(v);
}

// C's integer division (truncated toward zero), in 64 bits so that views near the ends of the
// int range do not overflow.
int64_t DivTrunc(int64_t a, int64_t b) { return a / b; }

// A grid of more tiles than this (tiles of a few display pixels or less) would take millions of
// draws for one render; it is shown as the plain colour instead.
const int64_t kMaxTiles = int64_t(1) << 18;

bool IsNoPictureName(const char* name) { return !name || !*name || std::strcmp(name, "null") == 0; }

}  // namespace

CMovingBackgroundTexture::CMovingBackgroundTexture(CDatabase* db, int displayWidth, int displayHeight, ZP_RECT view,
                                                   int stroke)
    : m_pDatabase(db),
      m_colour{255, 255, 255, 255},
      m_nPictureWidth(0),
      m_nPictureHeight(0),
      m_bTile(false),
      m_bFromBundle(false),
      m_rectView(view),
      m_nDisplayWidth(displayWidth),
      m_nDisplayHeight(displayHeight),
      m_pRenderTarget(std::make_unique<CDisplayTexture>(displayWidth, displayHeight)),
      m_fRatio(1.0f),
      m_fSavedRatio(1.0f) {
    m_pRenderTarget->ClearFBO(m_colour[0], m_colour[1], m_colour[2], m_colour[3], nullptr);

    if (m_pDatabase) {
        myeventinfo ev;
        if (m_pDatabase->GetMaxEventFromClass(&ev, SetBackgroundRatioEvent::kClass, -1, stroke) == 0)
            m_fRatio = DecodeEvent<SetBackgroundRatioEvent>(ev).newRatio;

        myeventinfo row;
        if (m_pDatabase->GetMaxEventFromClass(&row, SetBackgroundEvent::kClass, -1, stroke) == 0) {
            const auto bg = DecodeEvent<SetBackgroundEvent>(row);
            // A picture that cannot be read leaves the white target; the name is still the
            // document's, so that the next background event records it as the old one.
            if (SetBackground(bg.newName.c_str(), bg.newFromBundle, bg.newTile) != 0) {
                m_strName = bg.newName;
                m_bFromBundle = bg.newFromBundle;
                m_bTile = bg.newTile;
            }
        }
    }
    m_fSavedRatio = m_fRatio;
}

CMovingBackgroundTexture::~CMovingBackgroundTexture() = default;

bool CMovingBackgroundTexture::FitPictureSize(int& w, int& h) {
    if (w <= 0 || h <= 0) return false;
    int64_t width = w, height = h;
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        if (width < height) {
            width = width * kMaxPictureSide / height;
            height = kMaxPictureSide;
        } else {
            height = height * kMaxPictureSide / width;
            width = kMaxPictureSide;
        }
    }
    // A very thin picture keeps at least one pixel across.
    w = int(width < 1 ? 1 : width);
    h = int(height < 1 ? 1 : height);
    return true;
}

int CMovingBackgroundTexture::SetBackground(const char* name, bool fromBundle, bool tile) {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    if (!IsNoPictureName(name)) {
        // Read once, through the bounded reader, and decoded only within what a background needs:
        // the name is the drawing's, any path at all, read at every open.
        DecodedImage image;
        if (!DecodeImageWithin(name, fromBundle ? 1 : 0, media::kBackgroundLimits, image)) {
            std::fprintf(stderr,
                         "kestrum: the background picture \"%s\" is not shown: it cannot be read, or is larger "
                         "than a background may be (%lld pixels, a file of %lld bytes)\n",
                         kestrum_common::SayablePath(name).c_str(),
                         static_cast<long long>(media::kBackgroundLimits.maxPixels),
                         static_cast<long long>(media::kBackgroundLimits.maxFileBytes));
            return -1;
        }
        width = image.width;
        height = image.height;
        if (!FitPictureSize(width, height)) return -1;
        pixels.resize(size_t(width) * size_t(height) * 4);
        if (FillFromImage(image, &width, &height, pixels.data()) != 0) return -1;
    }
    if (SetBackground(pixels.empty() ? nullptr : pixels.data(), width, height, tile, m_fRatio) != 0) return -1;
    m_strName = name ? name : "";
    m_bFromBundle = fromBundle;
    m_bTile = tile;
    return 0;
}

int CMovingBackgroundTexture::SetBackground(const unsigned char* rgba, int width, int height, bool tile, float ratio) {
    if (!rgba) {
        m_pPicture.reset();
        m_nPictureWidth = 0;
        m_nPictureHeight = 0;
        m_pRenderTarget->ClearFBO(m_colour[0], m_colour[1], m_colour[2], m_colour[3], nullptr);
        return 0;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return -1;
    // The picture shown stays until the new one is whole in a texture of its own.
    auto picture = std::make_unique<CTexture2D>(const_cast<unsigned char*>(rgba), width, height);
    if (!picture->IsValid()) return -1;
    m_pPicture = std::move(picture);
    m_nPictureWidth = width;
    m_nPictureHeight = height;
    m_bTile = tile;
    m_fRatio = ratio;
    m_bPictureOpaque = true;
    const size_t pixels = size_t(width) * size_t(height);
    for (size_t i = 0; i < pixels && m_bPictureOpaque; ++i) m_bPictureOpaque = rgba[i * 4 + 3] == 255;
    Render();
    return 0;
}

int CMovingBackgroundTexture::SetBackgroundColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    m_colour[0] = r;
    m_colour[1] = g;
    m_colour[2] = b;
    m_colour[3] = a;
    m_pRenderTarget->ClearFBO(r, g, b, a, nullptr);
    return 0;
}

int CMovingBackgroundTexture::SetBackgroundRatio(float ratio) {
    m_fRatio = ratio;
    if (m_pPicture) Render();
    return 0;
}

void CMovingBackgroundTexture::SetRectMovingTo(ZP_RECT view) {
    m_rectView = view;
    if (m_pPicture) Render();
}

void CMovingBackgroundTexture::Render() {
    if (m_bTile)
        RenderTiled();
    else
        RenderStretched();
}

void CMovingBackgroundTexture::RenderStretched() {
    m_pRenderTarget->ClearFBO(255, 255, 255, 255, nullptr);
    const ZP_RECT& v = m_rectView;
    if (v.width <= 0 || v.height <= 0) return;  // nothing of the canvas is shown
    const double W = m_nDisplayWidth, H = m_nDisplayHeight;
    const double r = m_fRatio;
    const double w = m_nPictureWidth, h = m_nPictureHeight;
    const double halfVw = v.width / 2, halfVh = v.height / 2;
    const int x = TruncToInt(W / 2 + W * (-w * r * 0.5 - (v.x + halfVw)) / v.width);
    const int y = TruncToInt(H / 2 + H * (-h * r * 0.5 - (v.y + halfVh)) / v.height);
    // Both sides use the horizontal scale, so the picture keeps its aspect.
    const int dw = TruncToInt(W * (w * r) / v.width);
    const int dh = TruncToInt(W * (h * r) / v.width);
    m_pPicture->SetImageFilter(nullptr, 1.0f);
    m_pRenderTarget->UpdateTextureToFBOInRect(m_pPicture.get(), float(x), float(y), float(dw), float(dh), 1.0f, 1.0f,
                                              false);
}

void CMovingBackgroundTexture::RenderTiled() {
    m_pRenderTarget->ClearFBO(m_colour[0], m_colour[1], m_colour[2], m_colour[3], nullptr);
    const ZP_RECT& v = m_rectView;
    if (v.width <= 0 || v.height <= 0) return;
    // Tile size in canvas pixels. A tile of no size cannot be laid out: the plain colour stays.
    const int64_t tw = TruncToInt(double(m_nPictureWidth) * m_fRatio);
    const int64_t th = TruncToInt(double(m_nPictureHeight) * m_fRatio);
    if (tw <= 0 || th <= 0) return;

    // The tile range covering the view.
    const int64_t cx = DivTrunc(int64_t(v.x) - tw + 1, tw);
    const int64_t cy = DivTrunc(int64_t(v.y) - th + 1, th);
    const int64_t cw = DivTrunc(tw + v.width + 1, tw) + 1;
    const int64_t ch = DivTrunc(th + v.height + 1, th) + 1;
    if (cw * ch > kMaxTiles) return;

    const double W = m_nDisplayWidth, H = m_nDisplayHeight;
    const double tileW = double(tw) * W / v.width, tileH = double(th) * H / v.height;

    // The target's tiled draw starts at the bottom row of the grid and repeats upwards and to
    // the right.
    const double x = W * double(cx * tw - v.x) / v.width;
    const double y = H * double((cy + ch - 1) * th - v.y) / v.height;
    m_pPicture->SetImageFilter(nullptr, 1.0f);
    m_pRenderTarget->UpdateTextureToFBOInRect(m_pPicture.get(), float(x), float(y), float(tileW), float(tileH),
                                              float(cw), float(ch), false);
}

void CMovingBackgroundTexture::Display(int x, int y, int w, int h) {
    ZP_RECT r = {x + w / 2 - m_nDisplayWidth / 2, y + h / 2 - m_nDisplayHeight / 2, m_nDisplayWidth, m_nDisplayHeight};
    m_pRenderTarget->SetImageFilter(nullptr, 1.0f);
    m_pRenderTarget->DrawInRect(r);
}

void CMovingBackgroundTexture::Display2(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) {
    const float W = float(m_nDisplayWidth), H = float(m_nDisplayHeight);
    m_pRenderTarget->SetImageFilter(nullptr, 1.0f);
    m_pRenderTarget->Draw(float(TruncToInt(p2.x)), float(TruncToInt(p2.y)), float(TruncToInt(p3.x - p2.x)),
                          float(TruncToInt(p3.y - p2.y)), p0.x / W, p1.x / W, p0.y / H, p1.y / H, nullptr);
}

void CMovingBackgroundTexture::DisplayToFBOTexture(CDisplayTexture* target) {
    if (!target) return;
    m_pRenderTarget->SetImageFilter(nullptr, 1.0f);
    target->UpdateTextureToFBOInRect(m_pRenderTarget.get(), 0.0f, 0.0f, float(m_nDisplayWidth), float(m_nDisplayHeight),
                                     1.0f, 1.0f, true, nullptr);
}
