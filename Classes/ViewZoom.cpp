// The rectangle of a zoom about the view's centre, the centre kept exactly between zooms.
#include "ViewZoom.h"

#include <cmath>

namespace {

bool sameRect(const ZP_RECT& a, const ZP_RECT& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The whole unit nearest to the start of a span of whole length about an exact centre.
int startAbout(double centre, int length) { return static_cast<int>(std::floor(centre - length / 2.0 + 0.5)); }

}  // namespace

ViewZoom::Step ViewZoom::zoom(const ZP_RECT& shown, int width100, int height100, float ratio) {
    // the centre the last zoom kept while its rectangle is still the one shown; anything else
    // (a pan, a key, another document) shows a rectangle whose own centre counts
    if (!m_kept || !sameRect(shown, m_zoomed)) {
        m_centreX = shown.x + shown.width / 2.0;
        m_centreY = shown.y + shown.height / 2.0;
    }
    Step step{};
    step.width = width100 / ratio;
    step.height = height100 / ratio;
    const int width = static_cast<int>(step.width);
    const int height = static_cast<int>(step.height);
    step.view = ZP_RECT{startAbout(m_centreX, width), startAbout(m_centreY, height), width, height};
    m_zoomed = step.view;
    m_kept = true;
    return step;
}
