// A stand-in for the application's window in the plugin tests: a top-level GL widget that opens a
// canvas on a new document in its own context (display 2048 x 2048, the view rectangle asked for),
// publishes tracking areas the way the application's GL view does, records what input reaches it
// (presses, drags, releases), and has the shape tool registered on its canvas with the module's
// views, as the application's canvas view registers it. The tool is run by run().
#pragma once

#include <QOpenGLWidget>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "kestrum/store/EventInfo.h"
#include "kestrum/kestrum.h"

class DrawGraphicMainView;

namespace plugin_test {

class FakeHostWindow : public QOpenGLWidget {
public:
    static constexpr int kDisplaySize = 2048;

    // A window of the size over the canvas rectangle view (canvas pixels).
    FakeHostWindow(QSize size, ZP_RECT view);
    ~FakeHostWindow() override;

    // Shows the window and waits for its canvas; false when either failed.
    bool open();
    // Runs (and stops) the shape tool, as choosing it in the palette does.
    void run();
    void stop();
    // The main view once the tool has put it over the window (half a second after the first run).
    DrawGraphicMainView* waitForMainView();
    DrawGraphicMainView* mainView() const;

    // Unregisters the tool and closes the document (the window's going does it too).
    void closeCanvas();

    // Publishes the named areas (y up), after the area over the whole window.
    void setAreas(const std::vector<QRectF>& named);

    CanvasHandle canvas() const { return m_handle; }
    int layer() const { return m_layer; }
    QV_PLUGIN_MODULE* module() const { return m_module; }
    const std::string& document() const { return m_document; }
    // The mouse events that reached the window (their types, in order).
    const std::vector<int>& input() const { return m_input; }
    void clearInput() { m_input.clear(); }

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    pelorin_test::TempDir m_dir;
    std::string m_document;
    ZP_RECT m_view;
    QV_PLUGIN_MODULE* m_module = nullptr;
    CanvasHandle m_handle = nullptr;
    int m_layer = -1;
    std::vector<int> m_input;
};

// Processes events until the condition holds; false when it never did (the tests' one limit,
// WaitLimit.h).
bool WaitUntil(const std::function<bool()>& condition);

// A point of the widget given y up (from its bottom left) in its window's Qt coordinates.
QPoint WindowPoint(const QWidget* widget, const QPointF& yUp);
// The left button pressed at from, moved in steps to to and released there, through the window
// system's path (the widget under the pointer gets the press and keeps the drag). Points are the
// widget's, y up.
void DragInWindow(const QWidget* widget, const QPointF& from, const QPointF& to, int steps = 8);
void ClickInWindow(const QWidget* widget, const QPointF& at);
void MoveInWindow(const QWidget* widget, const QPointF& at);

// The shape events of a closed document's log, in order.
std::vector<myeventinfo> ShapeEventsOf(const std::string& document);

}  // namespace plugin_test
