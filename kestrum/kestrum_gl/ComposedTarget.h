// A render target that holds sources composited in order, each blended premultiplied over the
// ones before it on a transparent start, and is kept up to date box by box.
//
// It watches every texture it may compose. Compose draws again only the region that changed in
// the sources since the last compose (the tiles of it, see QVPixelRegion): there the first
// source replaces what the target holds (which is what it gives blended over a transparent
// start) and every other source is blended over it, each source in one draw over the region's
// boxes at the texels the whole draw would sample, which gives exactly the pixels of composing
// everything. A source drawn through a filter of its own may read neighbouring texels, so any
// change of it, and any change of the list, composes everything; an unchanged one is drawn
// whole with the scissor on each box. A source known to be transparent there (and drawn without
// a filter) is left out: blended over, it changes nothing.
#ifndef KESTRUM_GL_COMPOSEDTARGET_H
#define KESTRUM_GL_COMPOSEDTARGET_H

#include <memory>
#include <vector>

#include "kestrum/kestrum_gl/PixelBox.h"
#include "kestrum/kestrum_gl/PixelRegion.h"

class CDisplayTexture;
class CImageFilter;

class CComposedTarget {
public:
    // One source of a compose: drawn with its current program, or through filter (at opacity 1,
    // the texture's filter put back to the default afterwards) when one is given.
    struct Source {
        CDisplayTexture* texture;
        CImageFilter* filter;
        bool operator==(const Source& o) const { return texture == o.texture && filter == o.filter; }
    };

    // target (not owned) is composed into; watched are every texture a compose may use (not
    // owned; they outlive this object). GL thread.
    CComposedTarget(CDisplayTexture* target, const std::vector<CDisplayTexture*>& watched);
    ~CComposedTarget();
    CComposedTarget(const CComposedTarget&) = delete;
    CComposedTarget& operator=(const CComposedTarget&) = delete;

    CDisplayTexture* Target() const { return m_pTarget; }
    // Brings the target up to date with sources (each one of the watched textures).
    void Compose(const std::vector<Source>& sources);
    // The target was drawn into otherwise: the next compose does everything.
    void Forget() { m_bValid = false; }
    // The pixels that changed in the sources since the last compose (everything when the next
    // compose cannot go by region), for a caller weighing whether to compose now.
    QVPixelRegion Pending(const std::vector<Source>& sources) const;
    // Whether texture changed since the last compose, so that the target no longer shows it as
    // it is (true as well for a texture that is not watched, or before the first compose).
    bool Changed(const CDisplayTexture* texture) const;

private:
    struct Watched {
        CDisplayTexture* texture;
        QVPixelRegion changes;
    };
    const QVPixelRegion* ChangesOf(const CDisplayTexture* texture) const;
    // Whether the next compose of sources must do everything.
    bool NeedsEverything(const std::vector<Source>& sources) const;
    // Draws a source over the whole target, or over boxes only (replacing them when first).
    void Draw(const Source& source);
    void Draw(const Source& source, const std::vector<QVPixelBox>& boxes, bool first);

    CDisplayTexture* m_pTarget;
    std::vector<std::unique_ptr<Watched>> m_watched;
    std::vector<Source> m_last;
    bool m_bValid = false;
};

#endif  // KESTRUM_GL_COMPOSEDTARGET_H
