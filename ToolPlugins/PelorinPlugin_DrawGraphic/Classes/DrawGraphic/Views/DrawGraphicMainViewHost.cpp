// The instance's hold on its main view, and the module's main view factory.
#include "DrawGraphicMainViewHost.h"

#include <QApplication>
#include <QMainWindow>

#include "DrawGraphicViewSupport.h"
#include <QWidget>

#include "DrawGraphicMainView.h"
#include "ShapeEvent.h"

// Keeps one main view for a canvas context and ties its visibility to the host's view. The view is
// made at once, but is parented and shown only by a delayed call, which applies whatever hidden
// state was set meanwhile. Both the view and its host are held weakly, so each use checks that
// they still exist.
DrawGraphicMainViewHost::DrawGraphicMainViewHost(void* context, QWidget* hostView)
    : m_hostView(hostView), m_context(context) {
    m_view = new DrawGraphicMainView(hostView != nullptr ? hostView->size() : QSize(0, 0));
    m_view->setQVContext(context);
    if (hostView != nullptr) DrawGraphicCallLater(this, kInsertionDelayMs, &DrawGraphicMainViewHost::addPluginMainView);
}

DrawGraphicMainViewHost::~DrawGraphicMainViewHost() { delete m_view; }

void DrawGraphicMainViewHost::setHidden(bool hidden) {
    m_bHidden = hidden;
    // a main view that is not (yet) over the host's view is never shown: it would be a window
    if (m_view != nullptr && m_view->parentWidget() != nullptr) m_view->setVisible(!hidden);
}

void DrawGraphicMainViewHost::dealPlay(myeventinfo* event) {
    // Once the host's view has deleted the main view, events are replayed straight onto the canvas
    // from the stored context.
    if (m_view != nullptr)
        m_view->dealPlay(event);
    else
        DrawGraphicReplayEvent(static_cast<CanvasHandle>(m_context), event);
}

void DrawGraphicMainViewHost::addPluginMainView() {
    // Either widget may have been destroyed during the delay.
    if (m_view == nullptr || m_hostView == nullptr) return;
    m_view->addToHostView(m_hostView);
    m_view->setVisible(!m_bHidden);
}

QWidget* DrawGraphicHostViewOf(void* parentWindow) {
    QWidget* window = static_cast<QWidget*>(parentWindow);
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window)) return mainWindow->centralWidget();
    return window;
}

std::unique_ptr<DrawGraphicMainViewBase> CreateDrawGraphicMainView(void* context, void* parentWindow) {
    // Widgets need a QApplication; a plain QCoreApplication or none at all fails this cast.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    return std::make_unique<DrawGraphicMainViewHost>(context, DrawGraphicHostViewOf(parentWindow));
}
