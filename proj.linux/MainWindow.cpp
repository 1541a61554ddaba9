// The application's window: close requests put to the controller.
#include "MainWindow.h"

#include <QCloseEvent>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (m_shouldClose && !m_shouldClose()) {
        e->ignore();
        return;
    }
    e->accept();
    emit closed();
}
