// The application's one window: a QMainWindow whose close request is first put to the
// controller (which may ask about unsaved changes and refuse it for now).
#ifndef PELORIN_PROJ_LINUX_MAINWINDOW_H
#define PELORIN_PROJ_LINUX_MAINWINDOW_H

#include <QMainWindow>

#include <functional>

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    /// Asked on every close request; false keeps the window open.
    void setShouldClose(std::function<bool()> shouldClose) { m_shouldClose = std::move(shouldClose); }

signals:
    /// The window closed (the application quits after it).
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    std::function<bool()> m_shouldClose;
};

#endif  // PELORIN_PROJ_LINUX_MAINWINDOW_H
