// What every view of the shape tool shares: frames given the way the tool lays its views out (in
// the parent's coordinates with y growing upwards from the bottom left, as the host's view and the
// canvas's display have them) turned into Qt's, the tool's texts and images, and the host's GL
// context made current around the library calls that Qt events lead to.
#pragma once

#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTimer>

class QSurface;
class QWidget;

// Calls owner's slot once, ms milliseconds from now, through a timer that is owner's child: the
// timer and its call go with owner, so that none of them is left pending in Qt once the
// instance is gone and the host closes the module's library.
template <class Owner>
void DrawGraphicCallLater(Owner* owner, int ms, void (Owner::*slot)()) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner, slot);
    QObject::connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start(ms);
}

// A frame in a parent parentHeight high, y up, as Qt places it (y down), rounded to whole pixels.
QRect DrawGraphicQtFrame(const QRectF& yUpFrame, double parentHeight);
// Places the widget at the y-up frame in its parent.
void DrawGraphicPlace(QWidget* widget, const QRectF& yUpFrame);
// A point of a widget in Qt's coordinates in the y-up coordinates of the same widget, and back.
QPointF DrawGraphicYUpPoint(const QWidget* widget, const QPointF& qtPoint);
QPointF DrawGraphicQtPoint(const QWidget* widget, const QPointF& yUpPoint);

// A text of the tool's views: the key's translation when the application has one, the key itself
// otherwise.
QString DrawGraphicText(const char* key);
// The unit the size fields show ("Pixels").
QString DrawGraphicUnit();

// An image of the plug-in's own resources, or of the host application's; null when missing.
QPixmap DrawGraphicImageNamed(const char* name);
QPixmap DrawGraphicHostImageNamed(const char* name);

// Makes the host's GL view's context current for the library calls of one Qt event, and puts
// back the binding it found when it goes. Nothing when that context is current already (the
// library called the plug-in) or the host has no GL view ready.
class DrawGraphicHostContext {
public:
    explicit DrawGraphicHostContext(QWidget* hostView);
    ~DrawGraphicHostContext();
    DrawGraphicHostContext(const DrawGraphicHostContext&) = delete;
    DrawGraphicHostContext& operator=(const DrawGraphicHostContext&) = delete;

private:
    QPointer<QOpenGLWidget> m_view;
    QPointer<QOpenGLContext> m_previous;
    QSurface* m_previousSurface = nullptr;
    bool m_bSwitched = false;
};
