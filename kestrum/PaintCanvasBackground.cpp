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

    if (log && m_bRecord) {
        myeventinfo event = NewEvent(EVENT_SET_BACKGROUND);
        event.Para2 = fromBundle ? 1.0f : 0.0f;
        event.Para3 = tile ? 1.0f : 0.0f;
        event.Para5 = oldFromBundle ? 1.0f : 0.0f;
        event.Para6 = oldTile ? 1.0f : 0.0f;
        event.FileName = name ? name : "";
        event.FileNameFrom = oldName;
        LogEvent(event);
    }
    return 0;
}

int CPaintCanvas::SetBackgroundRatio(float ratio, bool log) {
    KS_CHECK(m_pBackground);
    m_pBackground->SetBackgroundRatio(ratio);
    if (log && m_bRecord) {
        myeventinfo event = NewEvent(EVENT_SET_BACKGROUND_RATIO);
        event.Para2 = ratio;
        event.Para3 = m_pBackground->GetBackgroundSavedRatio();
        LogEvent(event);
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
        case EVENT_SET_BACKGROUND:
            m_pBackground->SetBackground(ev.FileNameFrom.c_str(), ev.Para5 != 0, ev.Para6 != 0);
            return 0;
        case EVENT_SET_BACKGROUND_RATIO:
            m_pBackground->SetBackgroundRatio(ev.Para3);
            m_pBackground->SetBackgroundSavedRatio(ev.Para3);
            return 0;
        case EVENT_SET_BACKGROUND_OLDER:
            m_pBackground->SetBackground(ev.FileName.c_str(), ev.Para1 != 0, ev.Para2 != 0);
            return 0;
        default:
            return -1;
    }
}

int CPaintCanvas::RedoBackgroundEvent(const myeventinfo& ev) {
    KS_CHECK(m_pBackground);
    switch (ev.EventClass) {
        case EVENT_SET_BACKGROUND:
            m_pBackground->SetBackground(ev.FileName.c_str(), ev.Para2 != 0, ev.Para3 != 0);
            return 0;
        case EVENT_SET_BACKGROUND_RATIO:
            m_pBackground->SetBackgroundRatio(ev.Para2);
            m_pBackground->SetBackgroundSavedRatio(ev.Para2);
            return 0;
        default:
            return -1;
    }
}
