// The mapping between a text layer's path points (canvas coordinates, y down) and the positions
// the text controls show for them (view coordinates of the visible size, y up from the bottom),
// through the part of the canvas the 2048 x 2048 display window shows. Results are truncated
// toward zero, as the controls show and store whole units.
#ifndef PELORIN_CLASSES_TEXTPATHMAPPING_H
#define PELORIN_CLASSES_TEXTPATHMAPPING_H

struct TextPathMapping {
    /// Width and height of the display window through which the canvas is shown.
    static constexpr float kDisplaySize = 2048.0f;

    /// The shown part of the canvas (x, y, w, h in canvas units) and the visible size (W, H).
    TextPathMapping(int x, int y, int w, int h, float visibleWidth, float visibleHeight)
        : cx(static_cast<int>(x + w / 2.0f)),
          cy(static_cast<int>(y + h / 2.0f)),
          w(static_cast<float>(w)),
          h(static_cast<float>(h)),
          W(visibleWidth),
          H(visibleHeight) {}

    /// A mapping exists only for a shown part with an area.
    bool valid() const { return w > 0 && h > 0; }

    int viewX(float canvasX) const { return static_cast<int>((canvasX - cx) * kDisplaySize / w + W / 2); }
    int viewY(float canvasY) const { return static_cast<int>(H / 2 - (canvasY - cy) * kDisplaySize / h); }
    int canvasX(float viewX) const { return static_cast<int>(cx + (viewX - W / 2) * w / kDisplaySize); }
    int canvasY(float viewY) const { return static_cast<int>(cy + (H / 2 - viewY) * h / kDisplaySize); }

    int cx;  // the shown part's centre, truncated
    int cy;
    float w;
    float h;
    float W;
    float H;
};

#endif  // PELORIN_CLASSES_TEXTPATHMAPPING_H
