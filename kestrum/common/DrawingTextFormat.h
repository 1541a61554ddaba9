// How a text layer lays out and draws its text. The record crosses the library interface by
// value (80 bytes) and is stored in the event log as a text of key=value tokens.
#ifndef KESTRUM_DRAWINGTEXTFORMAT_H
#define KESTRUM_DRAWINGTEXTFORMAT_H

#include <stdint.h>

// Horizontal alignment of straight text.
typedef enum TEXT_ALIGMENT {
    TEXT_ALIGN_LEFT = 0,
    TEXT_ALIGN_CENTER = 1,
    TEXT_ALIGN_RIGHT = 2,
    TEXT_ALIGN_JUSTIFIED = 3
} TEXT_ALIGMENT;

typedef struct DRAWING_TEXT_FORMAT {
    uint32_t FontColor;      // glyph colour 0xAABBGGRR (red in the low byte)
    uint32_t EdgeColor;      // edge colour, same layout
    int32_t TxtMode;         // 1 straight wrapped lines; anything else along the Bezier path
    float Spacing;           // extra advance along the path, in quarters of the width of "T"
    float BPx0, BPy0;        // path start (straight mode: origin of the first line)
    float BPx1, BPy1;        // first control point
    float BPx2, BPy2;        // second control point
    float BPx3, BPy3;        // path end
    int32_t bEdge;           // 1: glyphs get an edge (path mode)
    int32_t bEFilled;        // 1: filled outset edge behind the glyph; 0: outline over it
    float EScale;            // outset of the edge shapes
    float EWidth;            // line width of the outline edge
    int32_t Align;           // TEXT_ALIGMENT
    int32_t LineW;           // wrapping width in pixels (straight mode)
    float LineS;             // line spacing factor (straight mode)
    int32_t TextStyleIndex;  // 0 or 11 select a glyph program of their own
} DRAWING_TEXT_FORMAT;

#ifdef __cplusplus
static_assert(sizeof(DRAWING_TEXT_FORMAT) == 80, "DRAWING_TEXT_FORMAT crosses the interface");
#endif

// The format a new text layer starts with.
static inline void InitTextFormat(DRAWING_TEXT_FORMAT* f) {
    f->FontColor = 0xFF208060u;
    f->EdgeColor = 0xFF208060u;
    f->TxtMode = 0;
    f->Spacing = 1.0f;
    f->BPx0 = 0.0f;
    f->BPy0 = 100.0f;
    f->BPx1 = 50.0f;
    f->BPy1 = 100.0f;
    f->BPx2 = 700.0f;
    f->BPy2 = 100.0f;
    f->BPx3 = 800.0f;
    f->BPy3 = 100.0f;
    f->bEdge = 0;
    f->bEFilled = 0;
    f->EScale = 1.0f;
    f->EWidth = 2.0f;
    f->Align = TEXT_ALIGN_LEFT;
    f->LineW = 400;
    f->LineS = 1.0f;
    f->TextStyleIndex = 0;
}

#endif  // KESTRUM_DRAWINGTEXTFORMAT_H
