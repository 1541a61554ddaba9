// Keeping a composition of render targets up to date by the boxes that changed in them.
#include "kestrum/kestrum_gl/ComposedTarget.h"

#include "kestrum/kestrum_gl/DisplayTexture.h"

CComposedTarget::CComposedTarget(CDisplayTexture* target, const std::vector<CDisplayTexture*>& watched)
    : m_pTarget(target) {
    for (CDisplayTexture* t : watched) {
        m_watched.push_back(std::unique_ptr<Watched>(new Watched{t, QVPixelBox{}}));
        t->Watch(&m_watched.back()->changes);
    }
}

CComposedTarget::~CComposedTarget() {
    for (auto& w : m_watched) w->texture->Unwatch(&w->changes);
}

const QVPixelBox* CComposedTarget::ChangesOf(const CDisplayTexture* texture) const {
    for (const auto& w : m_watched)
        if (w->texture == texture) return &w->changes;
    return nullptr;
}

bool CComposedTarget::NeedsEverything(const std::vector<Source>& sources) const {
    if (!m_bValid || sources != m_last) return true;
    for (const Source& s : sources) {
        const QVPixelBox* changes = ChangesOf(s.texture);
        if (changes == nullptr || (s.filter != nullptr && !changes->Empty())) return true;
    }
    return false;
}

QVPixelBox CComposedTarget::Pending(const std::vector<Source>& sources) const {
    const QVPixelBox whole = QVPixelBox::Whole(m_pTarget->GetWidth(), m_pTarget->GetHeight());
    if (NeedsEverything(sources)) return whole;
    QVPixelBox box;
    for (const Source& s : sources) box.Add(*ChangesOf(s.texture));
    return box.Intersect(whole);
}

void CComposedTarget::Draw(const Source& source, const QVPixelBox* box) {
    if (source.filter != nullptr) source.texture->SetImageFilter(source.filter, 1.0f);
    if (box != nullptr)
        m_pTarget->BlendBox(source.texture, *box);
    else
        m_pTarget->UpdateTextureToFBOInRect(source.texture, 0.0f, 0.0f, float(m_pTarget->GetWidth()),
                                            float(m_pTarget->GetHeight()), 1.0f, 1.0f, true, nullptr);
    if (source.filter != nullptr) source.texture->SetImageFilter(nullptr, 1.0f);
}

void CComposedTarget::Compose(const std::vector<Source>& sources) {
    const bool everything = NeedsEverything(sources);
    const QVPixelBox box = Pending(sources);
    for (auto& w : m_watched) w->changes = QVPixelBox{};
    m_last = sources;
    m_bValid = true;
    if (everything) {
        m_pTarget->ClearFBO(0, 0, 0, 0, nullptr);
        for (const Source& s : sources) Draw(s, nullptr);
        return;
    }
    if (box.Empty()) return;
    m_pTarget->ClearBox(box);
    for (const Source& s : sources) Draw(s, &box);
}
