// The plugin tests' stand-in host window.
#include "FakeHostWindow.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QTest>
#include <QVariantList>
#include <QWindow>

#include <cmath>
#include <functional>

#include "PluginTestUtil.h"
#include "WaitLimit.h"

#include "DrawGraphicMainView.h"
#include "DrawGraphicMainViewHost.h"
#include "DrawGraphicModule.h"
#include "DrawGraphicTrackingAreas.h"
#include "EngineWindow.h"
#include "ShapeEvent.h"

namespace plugin_test {

namespace {

// A top-level widget's parent, once the process has its Qt application.
QWidget* TopLevel() {
    // Runs while the base class argument is evaluated, so the application exists before the
    // QWidget constructor, which needs one, starts.
    pelorin_test::qtApplication();
    return nullptr;
}

}  // namespace

// m_document is built from m_dir, so m_dir must stay declared before it in the class.
FakeHostWindow::FakeHostWindow(QSize size, ZP_RECT view)
    : QOpenGLWidget(TopLevel()), m_document(m_dir.file("host.qvdb")), m_view(view) {
    // The size is set before setAreas(), which reads width() and height() for the whole-window
    // area.
    resize(size);
    setMouseTracking(true);
    setAreas({});
}

FakeHostWindow::~FakeHostWindow() { closeCanvas(); }

// Can be called more than once: the null handle skips the canvas part the second time, as when a
// test closes early to read the log and the destructor follows. The tool is unregistered while the
// canvas is still open, and its module is deleted only after that.
void FakeHostWindow::closeCanvas() {
    if (m_handle != nullptr) {
        makeCurrent();
        ZPD_UnregisterPlugin(m_handle, kDrawGraphicName);
        ZPD_CloseDatabase(m_handle);
        ZPD_Exit();
        doneCurrent();
        m_handle = nullptr;
    }
    DeleteDrawGraphicModule(m_module);
    m_module = nullptr;
    SetDrawGraphicMainViewFactory(nullptr);
}

bool FakeHostWindow::open() {
    show();
    if (!QTest::qWaitForWindowExposed(this, pelorin_test::kWaitLimitMs)) return false;
    // Exposure alone is not enough, since the canvas is opened in initializeGL(). If that fails,
    // the handle stays null and this waits out the limit before giving false.
    return WaitUntil([this] { return m_handle != nullptr; });
}

// Qt calls this with the widget's context current, so it needs no makeCurrent(), unlike run() and
// stop().
void FakeHostWindow::initializeGL() {
    KSSetResourceDirectory(PELORIN_RESOURCE_DIR);
    if (ZPD_Init(PELORIN_RESOURCE_DIR "/brush.dat") == nullptr) return;
    m_handle = ZPD_OpenDatabaseAndTable2(m_document.c_str(), nullptr, m_view.x, m_view.y, m_view.width, m_view.height,
                                         kDisplaySize, kDisplaySize);
    if (m_handle == nullptr) return;
    // Column by column, this maps display pixels to clip space: x = 0 gives -1, 1024 gives 0 and
    // 2048 gives 1, and the same for y; z is negated.
    const float m[16] = {2.0f / kDisplaySize, 0, 0, 0, 0, 2.0f / kDisplaySize, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(m_handle, kind, m);
    ZPD_Set_ViewWindowSize(m_handle, width(), height());
    m_layer = ZPD_Layer_GetActive(m_handle);
    // Set before the tool can run, because the first run builds the main view through this
    // factory.
    SetDrawGraphicMainViewFactory(CreateDrawGraphicMainView);
    m_module = NewDrawGraphicModule();
    ZPD_RegisterPlugin(m_handle, m_module, this);
}

void FakeHostWindow::paintGL() {
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(1, 1, 1, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
}

void FakeHostWindow::run() {
    makeCurrent();
    ZPD_RunPlugin(m_handle, kDrawGraphicName);
    doneCurrent();
}

void FakeHostWindow::stop() {
    makeCurrent();
    ZPD_StopPlugin(m_handle, kDrawGraphicName);
    doneCurrent();
}

// Null until the view has been made a child of this window, which happens some time after run()
// returns.
DrawGraphicMainView* FakeHostWindow::mainView() const { return findChild<DrawGraphicMainView*>(); }

DrawGraphicMainView* FakeHostWindow::waitForMainView() {
    WaitUntil([this] { return mainView() != nullptr; });
    return mainView();
}

// Each call replaces the whole list, so an empty argument still leaves one area, the window's own
// at its current size.
void FakeHostWindow::setAreas(const std::vector<QRectF>& named) {
    QVariantList areas;
    areas << QRectF(0, 0, width(), height());
    for (const QRectF& area : named) areas << area;
    setProperty(kDrawGraphicHostAreasProperty, areas);
}

void FakeHostWindow::mousePressEvent(QMouseEvent* e) { m_input.push_back(e->type()); }

void FakeHostWindow::mouseMoveEvent(QMouseEvent* e) {
    // Mouse tracking also delivers moves with no button down; these are left out so that hovering
    // does not add to the record.
    if (e->buttons() != Qt::NoButton) m_input.push_back(e->type());
}

void FakeHostWindow::mouseReleaseEvent(QMouseEvent* e) { m_input.push_back(e->type()); }

bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns without
    // processing events, and one met during the last wait still counts.
    while (!condition()) {
        if (clock.elapsed() > pelorin_test::kWaitLimitMs) return false;
        QTest::qWait(5);
    }
    return true;
}

QPoint WindowPoint(const QWidget* widget, const QPointF& yUp) {
    // Flips y within the widget before mapping to the window: in a widget 800 high that fills its
    // window, (750, 300) becomes (750, 500).
    const QPoint local(int(std::lround(yUp.x())), int(std::lround(widget->height() - yUp.y())));
    return widget->mapTo(widget->window(), local);
}

void DragInWindow(const QWidget* widget, const QPointF& from, const QPointF& to, int steps) {
    QWindow* window = widget->window()->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, WindowPoint(widget, from));
    // Starts at 1 because the press is already at from, and the last step lands on to. With 4
    // steps from (750, 300) to (720, 260), the first move is to (742.5, 290) before rounding.
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        QTest::mouseMove(window, WindowPoint(widget, from + (to - from) * t));
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, WindowPoint(widget, to));
}

void ClickInWindow(const QWidget* widget, const QPointF& at) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, WindowPoint(widget, at));
}

void MoveInWindow(const QWidget* widget, const QPointF& at) {
    QTest::mouseMove(widget->window()->windowHandle(), WindowPoint(widget, at));
}

std::vector<myeventinfo> ShapeEventsOf(const std::string& document) {
    std::vector<myeventinfo> out;
    for (const LoggedEvent& logged : EventsOfClass(ReadEventLog(document), PLUGIN_EVENT)) {
        myeventinfo event;
        event.EventIndex = logged.index;
        event.EventClass = logged.eventClass;
        // The logged parameters count from 0 and the event's from 1, so para[2] becomes Para3;
        // para[1] is not copied.
        event.Para1 = logged.para[0];
        event.Para3 = logged.para[2];
        event.Para4 = logged.para[3];
        event.Para5 = logged.para[4];
        event.Para6 = logged.para[5];
        event.Para7 = logged.para[6];
        event.FileName = logged.fileName;
        event.FileNameFrom = logged.fileNameFrom;
        out.push_back(event);
    }
    return out;
}

}  // namespace plugin_test
