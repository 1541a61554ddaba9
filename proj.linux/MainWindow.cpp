// The application's window: close requests put to the controller, and the window system's frame
// watched.
#include "MainWindow.h"

#include <QCloseEvent>
#include <QWindow>

// Puts each close request to a callback and reports changes of the frame around the window. Show,
// move, resize and state events, and the native window's expose, all lead to checkFrameMargins,
// which emits only when the margins differ from the last ones stored.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

QMargins MainWindow::frameMargins() const {
    const QRect frame = frameGeometry();
    const QRect inside = geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Without a callback every request is accepted.
    if (m_shouldClose && !m_shouldClose()) {
        e->ignore();
        return;
    }
    e->accept();
    emit closed();
}

bool MainWindow::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    switch (e->type()) {
    case QEvent::Show:
        // the native window exists now: its exposure tells when the window system shows it
        if (QWindow* native = windowHandle()) {
            // A window can be shown many times; taking the filter off first keeps it registered
            // once.
            native->removeEventFilter(this);
            native->installEventFilter(this);
        }
        checkFrameMargins();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        checkFrameMargins();
        break;
    default:
        break;
    }
    return handled;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Expose && watched == windowHandle()) {
        checkFrameMargins();
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::checkFrameMargins() {
    const QMargins margins = frameMargins();
    if (margins != m_frameMargins) {
        // Stored before the signal, so a slot that moves or resizes the window is compared with
        // the new margins.
        m_frameMargins = margins;
        emit frameMarginsChanged();
    }
}
