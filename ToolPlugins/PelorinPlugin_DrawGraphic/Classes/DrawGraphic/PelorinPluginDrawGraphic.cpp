// The shape tool's per-canvas instance.
#include "PelorinPluginDrawGraphic.h"

#include "ShapeEvent.h"
#include "kestrum/common/Check.h"
#include "kestrum/kestrum.h"

// Remembers the constructing thread, which CheckThread compares with the caller's in builds
// without NDEBUG.
PelorinPluginDrawGraphic::PelorinPluginDrawGraphic(DrawGraphicMainViewFactory factory)
    : m_factory(factory), m_owner(std::this_thread::get_id()) {}

void PelorinPluginDrawGraphic::CheckThread() const {
#ifndef NDEBUG
    KS_CHECK(std::this_thread::get_id() == m_owner);
#endif
}

void PelorinPluginDrawGraphic::setQVContext(void* context) {
    CheckThread();
    m_QVContext = context;
}

void PelorinPluginDrawGraphic::setParentWindow(void* window) {
    CheckThread();
    m_parentWindow = window;
}

void PelorinPluginDrawGraphic::run() {
    CheckThread();
    // A repeated run without a stop between ends here, so the view is neither built twice nor
    // shown again.
    if (m_bActive) return;
    m_bActive = true;
    if (m_pluginMainView) {
        m_pluginMainView->setHidden(false);
        return;
    }
    // The context and parent window are handed over only here, so both must be set before the
    // first run; setting them later does not reach a view already built.
    if (m_factory != nullptr) m_pluginMainView = m_factory(m_QVContext, m_parentWindow);
}

void PelorinPluginDrawGraphic::stop() {
    CheckThread();
    m_bActive = false;
    if (m_pluginMainView) m_pluginMainView->setHidden(true);
}

void PelorinPluginDrawGraphic::undo(myeventinfo*) {
    CheckThread();
    if (m_QVContext != nullptr) ZPD_UndoStroke(static_cast<CanvasHandle>(m_QVContext));
}

void PelorinPluginDrawGraphic::redo(myeventinfo*) {
    CheckThread();
    if (m_QVContext != nullptr) ZPD_RedoStroke(static_cast<CanvasHandle>(m_QVContext));
}

// Without a view and with no context set, DrawGraphicReplayEvent gets a null handle and returns
// false; that result is dropped.
void PelorinPluginDrawGraphic::play(myeventinfo* event) {
    CheckThread();
    if (m_pluginMainView)
        m_pluginMainView->dealPlay(event);
    else
        DrawGraphicReplayEvent(static_cast<CanvasHandle>(m_QVContext), event);
}
