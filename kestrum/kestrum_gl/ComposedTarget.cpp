// Keeping a composition of render targets up to date by the boxes that changed in them.
#include "kestrum/kestrum_gl/ComposedTarget.h"

#include "kestrum/kestrum_gl/DisplayTexture.h"

CComposedTarget::CComposedTarget(CDisplayTexture* target, const std::vector<CDisplayTexture*>& watched)
    : m_pTarget(target) {
    for (CDisplayTexture* t : watched) {
        // Each entry is allocated on its own because the texture is given the address of its
        // region. Stored by value, entries would move when the vector grows. The destructor
        // unregisters the same addresses, so the watched textures must outlive this object.
        m_watched.push_back(std::unique_ptr<Watched>(new Watched{t, QVPixelRegion{}}));
        t->Watch(&m_watched.back()->changes);
    }
}

CComposedTarget::~CComposedTarget() {
    for (auto& w : m_watched) w->texture->Unwatch(&w->changes);
}

// Null means the texture is not watched, which callers treat as possibly changed; a watched
// texture without changes gives an empty region.
const QVPixelRegion* CComposedTarget::ChangesOf(const CDisplayTexture* texture) const {
    for (const auto& w : m_watched)
        if (w->texture == texture) return &w->changes;
    return nullptr;
}

bool CComposedTarget::NeedsEverything(const std::vector<Source>& sources) const {
    if (!m_bValid || sources != m_last) return true;
    for (const Source& s : sources) {
        const QVPixelRegion* changes = ChangesOf(s.texture);
        // The effect of a change under a filter is not assumed to stay inside the changed box, so
        // it forces a full redraw. A filtered source without changes still allows a redraw by
        // boxes.
        if (changes == nullptr || (s.filter != nullptr && !changes->Empty())) return true;
    }
    return false;
}

QVPixelRegion CComposedTarget::Pending(const std::vector<Source>& sources) const {
    QVPixelRegion region;
    if (NeedsEverything(sources)) {
        region.Add(QVPixelBox::Whole(m_pTarget->GetWidth(), m_pTarget->GetHeight()));
        return region;
    }
    // ChangesOf cannot return null here, because NeedsEverything has already returned true for a
    // source that is not watched.
    for (const Source& s : sources) region.Add(*ChangesOf(s.texture));
    return region;
}

bool CComposedTarget::Changed(const CDisplayTexture* texture) const {
    const QVPixelRegion* changes = ChangesOf(texture);
    return !m_bValid || changes == nullptr || !changes->Empty();
}

void CComposedTarget::Draw(const Source& source) {
    if (source.filter != nullptr) source.texture->SetImageFilter(source.filter, 1.0f);
    m_pTarget->UpdateTextureToFBOInRect(source.texture, 0.0f, 0.0f, float(m_pTarget->GetWidth()),
                                        float(m_pTarget->GetHeight()), 1.0f, 1.0f, true, nullptr);
    // The texture ends up with the default filter, whichever one it had before. A source without a
    // filter skips both calls and is drawn with the filter its texture already has.
    if (source.filter != nullptr) source.texture->SetImageFilter(nullptr, 1.0f);
}

void CComposedTarget::Draw(const Source& source, const std::vector<QVPixelBox>& boxes, bool first) {
    if (source.filter == nullptr) {
        m_pTarget->BlendBoxes(source.texture, boxes, first);
        return;
    }
    // A filter may be given the size of the quad it draws: this source is drawn whole, cut to
    // each box.
    if (first)
        for (const QVPixelBox& box : boxes) m_pTarget->ClearBox(box);
    source.texture->SetImageFilter(source.filter, 1.0f);
    for (const QVPixelBox& box : boxes) m_pTarget->BlendBox(source.texture, box);
    source.texture->SetImageFilter(nullptr, 1.0f);
}

void CComposedTarget::Compose(const std::vector<Source>& sources) {
    const bool everything = NeedsEverything(sources);
    // The region must be taken before the next lines, which clear the recorded changes and replace
    // m_last; afterwards nothing would appear to need drawing.
    const QVPixelRegion region = Pending(sources);
    for (auto& w : m_watched) w->changes.Clear();
    m_last = sources;
    m_bValid = true;
    // A source known to be transparent where it would be drawn leaves every pixel as it is,
    // unless a filter draws it (a filter may colour transparent pixels).
    auto transparentIn = [](const Source& s, const QVPixelBox& box) {
        return s.filter == nullptr && !s.texture->HasOwnFilter() && s.texture->Content().Intersect(box).Empty();
    };
    const QVPixelBox whole = QVPixelBox::Whole(m_pTarget->GetWidth(), m_pTarget->GetHeight());
    if (everything) {
        m_pTarget->ClearFBO(0, 0, 0, 0, nullptr);
        for (const Source& s : sources)
            if (!transparentIn(s, whole)) Draw(s);
        return;
    }
    if (region.Empty()) return;
    const std::vector<QVPixelBox> boxes = region.Boxes(m_pTarget->GetWidth(), m_pTarget->GetHeight());
    bool first = true;
    for (const Source& s : sources) {
        // The bounds enclose every box, so content outside them touches none. Content lying
        // between two boxes passes this test and is drawn anyway, which costs time but alters no
        // pixel outside the boxes.
        if (transparentIn(s, region.Bounds())) continue;
        Draw(s, boxes, first);
        // Only a source that is really drawn uses up the flag. If the first of two is skipped as
        // transparent, the second clears the boxes; if all are skipped, the loop below does.
        first = false;
    }
    if (first)
        for (const QVPixelBox& box : boxes) m_pTarget->ClearBox(box);
}
