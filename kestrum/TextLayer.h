// The text layer (type 1): a UTF-8 text, a font and a drawing format that lays the text out in
// wrapped straight lines or along a cubic Bezier path. It owns no cells: every refresh renders
// the whole text again into the target texture. Its text, font and format are rebuilt from the
// event log when it is constructed; the canvas logs every change made through it. Its bound
// rectangle is what its text covers, found again after a change before it is next drawn.
//
// GL thread only: text layers have no refresh thread.
#pragma once

#include <memory>
#include <string>

#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/VirtualLayer.h"

class CRenderFont;

// The font file a text layer falls back to when its own font cannot be loaded: the value of
// PELORIN_FALLBACK_FONT when set, else DejaVu Sans, else Liberation Sans, else the file
// fontconfig matches for "sans-serif".
std::string GetTextLayerFallbackFont();

// For the text getters of the library interface: copies at most max bytes of text and a
// terminating NUL into dst (which must hold max + 1 bytes); nothing is written with a null dst
// or a negative max. Returns the length of the whole text in bytes.
int CopyTextToBuffer(const std::string& text, char* dst, int max);

class CTextLayer : public CVirtualLayer {
public:
    // Loads the layer's text, font and format as they were at stroke (-1: the newest ones).
    CTextLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback, void* user,
               int stroke);
    ~CTextLayer() override;

    CTextLayer* AsTextLayer() override { return this; }
    // The limit rectangle moved by the offset when it has an area, else the rectangle the text
    // covers: the one it covered when last drawn, or, when its text, font, format or offset
    // changed since, the one it covers now (found by drawing it aside, so on the GL thread). A
    // hidden layer keeps the rectangle it last covered; one never drawn, the cells around its
    // path.
    ZP_RECT GetBoundRect() override;
    int MoveOffsetPos(int x, int y) override;
    // Empties the text; nothing is drawn or stored.
    int Clear(CDisplayTexture* texture, int stroke) override;
    // -1 when idle; else draws the whole text into texture (when visible), hands the texture the
    // layer's first filter and opacity, becomes idle and returns 5.
    int UpdateInfoToTexture(CDisplayTexture* texture, bool unused) override;
    int WaitForRefreshed(CDisplayTexture* texture) override;

    // Loads the font, falling back to GetTextLayerFallbackFont() when path cannot be loaded. 0.
    int SetFont(std::string path, int size, int encoding);
    // The loaded font's path, face size and encoding; "", 0, 0 without one. 0.
    int GetFont(std::string& path, int& size, int& encoding);
    int SetText(std::string text);
    std::string GetText();
    DRAWING_TEXT_FORMAT* GetDrawngTextFormat();
    DRAWING_TEXT_FORMAT* GetLastSavedDrawngTextFormat();
    // The format used for drawing; with commit also the one the next logged change starts from.
    int SetDrawingTextFormat(DRAWING_TEXT_FORMAT* format, bool commit);
    int SetShowBezier(bool show);
    bool GetShowBezier() const { return m_bShowBezier; }

private:
    // The format placed by the offset, as it is drawn.
    DRAWING_TEXT_FORMAT PlacedFormat() const;
    // Finds the rectangle the text covers now, one canvas pixel per pixel.
    void FindBound();

    DRAWING_TEXT_FORMAT m_format;
    DRAWING_TEXT_FORMAT m_savedFormat;
    std::string m_strText;
    std::unique_ptr<CRenderFont> m_pFont;
    ZP_RECT m_rectBound;
    // The text, font, format or offset changed since m_rectBound was found.
    bool m_bBoundChanged = false;
    bool m_bShowBezier;
};
