// The canvas side of the background: choosing the picture and its scale, the two events that
// record those choices, and putting them back on undo and redo. The background itself (its
// render target, stretched or tiled drawing, restoring from the log on open) is
// CMovingBackgroundTexture.
#include "kestrum/PaintCanvas.h"

#include "kestrum/MovingBackgroundTexture.h"

int CPaintCanvas::SetBackground(const char* name, bool fromBundle, bool tile, bool log) {
    KS_CHECK(m_pBackground);
    const std::string oldName = m_pBackground->GetName();
    const bool oldTile = m_pBackground->IsTile();
    const bool oldFromBundle = m_pBackground->IsFromBundle();

    // A picture that cannot be read keeps the previous background; the choice is still logged,
    // so that undo and replay step over it like any other.
    m_pBackground->SetBackground(name, fromBundle, tile);

    if (log) Log(SetBackgroundEvent{fromBundle, tile, oldFromBundle, oldTile, name ? name : "", oldName});
    return 0;
}

int CPaintCanvas::SetBackgroundRatio(float ratio, bool log) {
    KS_CHECK(m_pBackground);
    m_pBackground->SetBackgroundRatio(ratio);
    if (log && m_bRecord) {
        Log(SetBackgroundRatioEvent{ratio, m_pBackground->GetBackgroundSavedRatio()});
        m_pBackground->SetBackgroundSavedRatio(ratio);
    }
    return 0;
}

float CPaintCanvas::GetBackgroundRatio() {
    KS_CHECK(m_pBackground);
    return m_pBackground->GetBackgroundRaito();
}

std::string CPaintCanvas::getCurrentBackground() {
    KS_CHECK(m_pBackground);
    const std::string& name = m_pBackground->GetName();
    return name.empty() ? std::string("null") : name;
}

// Undo and redo act on the background directly, so nothing is logged. The saved ratio follows
// the ratio shown: the next committed drag then records the ratio it really started from.
int CPaintCanvas::UndoBackgroundEvent(const myeventinfo& ev) {
    KS_CHECK(m_pBackground);
    switch (ev.EventClass) {
    case SetBackgroundEvent::kClass: {
        const auto e = DecodeEvent<SetBackgroundEvent>(ev);
        m_pBackground->SetBackground(e.oldName.c_str(), e.oldFromBundle, e.oldTile);
        return 0;
    }
    case SetBackgroundRatioEvent::kClass: {
        const float ratio = DecodeEvent<SetBackgroundRatioEvent>(ev).oldRatio;
        m_pBackground->SetBackgroundRatio(ratio);
        m_pBackground->SetBackgroundSavedRatio(ratio);
        return 0;
    }
    case SetBackgroundOlderEvent::kClass: {
        const auto e = DecodeEvent<SetBackgroundOlderEvent>(ev);
        m_pBackground->SetBackground(e.name.c_str(), e.fromBundle, e.tile);
        return 0;
    }
    default:
        return -1;
    }
}

int CPaintCanvas::RedoBackgroundEvent(const myeventinfo& ev) {
    KS_CHECK(m_pBackground);
    switch (ev.EventClass) {
    case SetBackgroundEvent::kClass: {
        const auto e = DecodeEvent<SetBackgroundEvent>(ev);
        m_pBackground->SetBackground(e.newName.c_str(), e.newFromBundle, e.newTile);
        return 0;
    }
    case SetBackgroundRatioEvent::kClass: {
        const float ratio = DecodeEvent<SetBackgroundRatioEvent>(ev).newRatio;
        m_pBackground->SetBackgroundRatio(ratio);
        m_pBackground->SetBackgroundSavedRatio(ratio);
        return 0;
    }
    default:
        return -1;
    }
}
