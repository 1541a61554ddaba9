// The application's one window: a QMainWindow whose close request is first put to the
// controller (which may ask about unsaved changes and refuse it for now), and which tells when
// the window system's frame around it (title bar, borders) changes.
#ifndef PELORIN_PROJ_LINUX_MAINWINDOW_H
#define PELORIN_PROJ_LINUX_MAINWINDOW_H

#include <QMainWindow>
#include <QMargins>

#include <functional>

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    /// Asked on every close request; false keeps the window open.
    void setShouldClose(std::function<bool()> shouldClose) { m_shouldClose = std::move(shouldClose); }
    /// What the window system's frame adds on each side of the window; none until a window
    /// manager has framed it.
    QMargins frameMargins() const;

signals:
    /// The window closed (the application quits after it).
    void closed();
    /// The frame's margins are not what they were when the window last said so.
    void frameMarginsChanged();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void checkFrameMargins();

    std::function<bool()> m_shouldClose;
    QMargins m_frameMargins;
};

#endif  // PELORIN_PROJ_LINUX_MAINWINDOW_H
