// Frames, texts, images and the host's GL context for the shape tool's views.
#include "DrawGraphicViewSupport.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QWidget>

#include "DrawGraphicResources.h"

namespace {

constexpr const char kTextContext[] = "DrawGraphic";

// An empty path gives a null pixmap without trying to load a file.
QPixmap PixmapAt(const std::string& path) { return path.empty() ? QPixmap() : QPixmap(QString::fromStdString(path)); }

}  // namespace

QRect DrawGraphicQtFrame(const QRectF& yUpFrame, double parentHeight) {
    // Qt wants the top edge measured downwards, so the frame's height is subtracted too: y 17.5
    // and height 24 in a parent 53 high give 53 - 17.5 - 24 = 11.5 before rounding.
    return QRectF(yUpFrame.x(), parentHeight - yUpFrame.y() - yUpFrame.height(), yUpFrame.width(), yUpFrame.height())
        .toRect();
}

void DrawGraphicPlace(QWidget* widget, const QRectF& yUpFrame) {
    const QWidget* parent = widget->parentWidget();
    // Uses the parent's height at this moment, so a widget must be placed again after its parent
    // is resized.
    widget->setGeometry(DrawGraphicQtFrame(yUpFrame, parent != nullptr ? parent->height() : 0));
}

QPointF DrawGraphicYUpPoint(const QWidget* widget, const QPointF& qtPoint) {
    return QPointF(qtPoint.x(), widget->height() - qtPoint.y());
}

// The flip is its own inverse: at height 53, y 10 becomes 43 and 43 becomes 10.
QPointF DrawGraphicQtPoint(const QWidget* widget, const QPointF& yUpPoint) {
    return QPointF(yUpPoint.x(), widget->height() - yUpPoint.y());
}

QString DrawGraphicText(const char* key) { return QCoreApplication::translate(kTextContext, key); }

QString DrawGraphicUnit() { return DrawGraphicText("Pixels"); }

QPixmap DrawGraphicImageNamed(const char* name) { return PixmapAt(DrawGraphicResourcePath(name)); }

QPixmap DrawGraphicHostImageNamed(const char* name) { return PixmapAt(DrawGraphicHostResourcePath(name)); }

DrawGraphicHostContext::DrawGraphicHostContext(QWidget* hostView) : m_view(qobject_cast<QOpenGLWidget*>(hostView)) {
    if (m_view == nullptr || !m_view->isValid()) return;
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current == m_view->context()) return;
    // The old binding has to be noted before makeCurrent replaces it.
    m_previous = current;
    m_previousSurface = current != nullptr ? current->surface() : nullptr;
    m_view->makeCurrent();
    m_bSwitched = true;
}

DrawGraphicHostContext::~DrawGraphicHostContext() {
    if (!m_bSwitched) return;
    // QPointer turns null if the earlier context was deleted meanwhile; the host's context is then
    // simply released.
    if (m_previous != nullptr && m_previousSurface != nullptr)
        m_previous->makeCurrent(m_previousSurface);
    else if (m_view != nullptr)
        m_view->doneCurrent();
}
