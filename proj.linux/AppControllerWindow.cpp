// The application controller: the window (its frame on the screen and GL view), resizing, the
// title, the panel segments, the mode's cursor and closing. The toolbar and the menus are in
// AppControllerToolbar.cpp.
#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <cstdio>

#include "AppController.h"
#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "GLContextScope.h"
#include "MainWindow.h"
#include "PelorState.h"
#include "PlatformHelpers.h"
#include "WindowText.h"
#include "platform/linux/CCPlatformEvent.h"

namespace {

// The toolbar's panel segments, in the order of their indexes.
constexpr const char* kPanelSegmentNames[4] = {"Tool", "Color", "Layer", "Property"};

}  // namespace

MainWindow* AppController::window() const { return m_pWindow.get(); }

QRect AppController::windowFrameFor(const QRect& visibleFrame) {
    const int width = std::max(std::min(visibleFrame.width(), kMaxWidth), kMinWidth);
    const int height = std::max(std::min(visibleFrame.height(), kMaxHeight), kMinHeight);
    return QRect(visibleFrame.topLeft(), QSize(width, height));
}

QRect AppController::placedWindowFrameFor(const QRect& visibleFrame) {
    QRect frame = windowFrameFor(visibleFrame);
    if (!visibleFrame.isEmpty()) {
        // the room left around the frame, none where the frame is the larger
        const int roomX = std::max(0, visibleFrame.width() - frame.width());
        const int roomY = std::max(0, visibleFrame.height() - frame.height());
        frame.moveTopLeft(QPoint(visibleFrame.x() + roomX / 2, visibleFrame.y() + roomY / 2));
    }
    return frame;
}

QRect AppController::visibleFrame() const {
    if (m_options.visibleFrame) {
        return *m_options.visibleFrame;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->availableGeometry();
    }
    return QRect();
}

void AppController::createWindow() {
    m_pWindow = std::make_unique<MainWindow>();
    m_pWindow->setShouldClose([this] { return windowShouldClose(); });
    m_pWindow->setWindowTitle("Untitled");
    // the application's icon, from the resources (a missing file leaves the desktop's default)
    const std::string icon = getPathForResource("Icon", "png");
    if (!icon.empty()) {
        m_pWindow->setWindowIcon(QIcon(QString::fromStdString(icon)));
    }

    // the toolbar and the menus (AppControllerToolbar.cpp); the panel segments start checked,
    // as every panel starts shown
    m_pToolBar = new QToolBar(m_pWindow.get());
    m_pToolBar->setObjectName(kToolbarIdentifier);
    m_pToolBar->setWindowTitle("Toolbar");
    m_pWindow->addToolBar(m_pToolBar);
    for (int i = 0; i < 4; ++i) {
        QAction* segment = new QAction(kPanelSegmentNames[i], m_pWindow.get());
        segment->setCheckable(true);
        segment->setChecked(true);
        m_panelSegments[static_cast<size_t>(i)] = segment;
    }
    createToolbar();
    createMenus();
    restoreToolbarState();

    m_pGLView = new CIEAGLView(m_pWindow.get());
    m_pWindow->setCentralWidget(m_pGLView);
    m_pGLView->setOpenFileHandler([this](const QString& path) { return openFile(path); });
    connect(m_pGLView, &CIEAGLView::geometryChanged, this, [this] { windowDidResize(); });
    connect(m_pGLView, &CIEAGLView::shellKeyDown, this,
            [this](const pel2d::CCPlatformEvent& event) { dealKeyDown(event); });
    connect(m_pWindow.get(), &MainWindow::closed, this, [] { QCoreApplication::quit(); });
    connect(m_pWindow.get(), &MainWindow::frameMarginsChanged, this, [this] { windowFrameMarginsChanged(); });

    // The frame a window manager adds is known only once it has framed the shown window: until
    // then the window has none, and it is fitted again when it gets one.
    fitWindowToScreen();
    m_pWindow->show();
    m_pWindow->raise();
    m_pWindow->activateWindow();
    m_pGLView->setFocus();
}

void AppController::fitWindowToScreen() {
    const QMargins margins = m_pWindow->frameMargins();
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    // the limits are the frame's, as is the size; the window's own size is the frame's less the
    // window system's title bar and borders
    m_pWindow->setMinimumSize(QSize(kMinWidth, kMinHeight) - frameExtra);
    m_pWindow->setMaximumSize(QSize(kMaxWidth, kMaxHeight) - frameExtra);
    const QRect frame = placedWindowFrameFor(visibleFrame());
    m_pWindow->resize(frame.size() - frameExtra);
    m_pWindow->move(frame.topLeft());  // a window's position is that of its frame
}

void AppController::windowFrameMarginsChanged() {
    if (m_pWindow == nullptr || !m_bFittingFrame) {
        return;
    }
    // a maximised or full-screen window has the frame the window system gives it
    if ((m_pWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        return;
    }
    fitWindowToScreen();
    if (!m_pWindow->frameMargins().isNull()) {
        m_bFittingFrame = false;
    }
}

void AppController::windowDidResize() {
    if (m_pWindow == nullptr || m_pAppDelegate == nullptr) {
        return;
    }
    const QRect frame = m_pWindow->geometry();
    GLContextScope context;
    m_pAppDelegate->windowDidResize(static_cast<float>(frame.x()), static_cast<float>(frame.y()),
                                    static_cast<float>(frame.width()), static_cast<float>(frame.height()));
    std::printf("windowDidResize\n");
    std::fflush(stdout);
}

void AppController::setWindowTitle(const char* title) {
    if (m_pWindow != nullptr) {
        // the title names the drawing's file: said on one line, as every name from outside
        m_pWindow->setWindowTitle(window_text::line(std::string(title != nullptr ? title : "")));
    }
}

void AppController::closeWindowNow() {
    if (m_pWindow == nullptr) {
        return;
    }
    m_bCloseConfirmed = true;
    m_pWindow->close();
}

// ---- panels, mode, keys, replay ------------------------------------------------------------------

void AppController::updatePanelSegment(int index, bool shown) {
    if (QAction* segment = m_panelSegments[static_cast<size_t>(index)]) {
        segment->setChecked(shown);
    }
}

void AppController::closeToolPanel() {
    updatePanelSegment(0, m_pAppDelegate != nullptr && m_pAppDelegate->isToolPanelShow());
}

void AppController::closeColorPanel() {
    updatePanelSegment(1, m_pAppDelegate != nullptr && m_pAppDelegate->isColorPanelShow());
}

void AppController::closeLayerPanel() {
    updatePanelSegment(2, m_pAppDelegate != nullptr && m_pAppDelegate->isLayerPanelShow());
}

void AppController::setPelorState(const char* modeName) {
    const int mode = pelorStateFromName(modeName);
    if (mode < 0) {
        std::printf("no match state\n");
        std::fflush(stdout);
        return;
    }
    if (m_pGLView != nullptr) {
        m_pGLView->setGLViewState(mode);
    }
}

void AppController::clearLayer() {
    if (m_pAppDelegate != nullptr) {
        GLContextScope context;
        m_pAppDelegate->clearLayer();
    }
}

void AppController::dealKeyDown(const pel2d::CCPlatformEvent& event) {
    // The workspace knows one key: Command (here Ctrl) with D cancels the selection. It gets the
    // key's modifier flags and its characters; Ctrl turns a letter's text into a control
    // character, so the letter itself is given then.
    if (m_pAppDelegate == nullptr) {
        return;
    }
    const unsigned int kDeviceIndependentFlags = 0xFFFF0000u & ~pel2d::kCCEventModifierNumericPad;
    std::string characters = event.characters;
    if ((event.modifierFlags & pel2d::kCCEventModifierCommand) != 0 && characters.size() == 1 && characters[0] > 0 &&
        characters[0] < 0x20) {
        characters[0] = static_cast<char>(characters[0] + '@');
    }
    GLContextScope context;
    m_pAppDelegate->dealKeyDown(event.modifierFlags & kDeviceIndependentFlags, characters.c_str());
}

void AppController::exitFromPlayState() { makeToolbarAndMenuEnable(true); }
