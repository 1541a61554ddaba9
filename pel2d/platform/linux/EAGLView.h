#ifndef PEL2D_LINUX_EAGLVIEW_H
#define PEL2D_LINUX_EAGLVIEW_H

// The engine's GL view on the desktop: a QOpenGLWidget with a desktop OpenGL 2.1 compatibility
// context, which the whole engine draws into. Its framebuffer is the widget's framebuffer
// object: the engine draws into it between lockOpenGLContext (the context made current, that
// object bound) and unlockOpenGLContext, and nothing binds framebuffer 0. The view turns
// left-button presses, drags and releases (and pen contacts) into engine touches, queues every
// other input event for the event dispatcher, and switches its window to full screen and back.
// The view constructed last (and still alive) is the shared one the engine reaches.
//
// An application subclasses it and overrides the input handlers it wants (mouseDown ...
// flagsChanged, tabletProximity) and viewGeometryChanged; a subclass that replaces the
// left-button handlers still turns them into touches through touchBegan, touchMoved and
// touchEnded, which keep to one touch at a time.
//
// Qt creates the context when the window is first shown: show the window before the engine's
// application runs.

#include <QOpenGLWidget>

#include "CCPlatformEvent.h"

NS_CC_BEGIN

class CCEventDispatcher;

class CC_DLL EAGLView : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit EAGLView(QWidget* parent = nullptr);
    ~EAGLView() override;

    /// The view constructed last that still exists, or null.
    static EAGLView* sharedEGLView();
    /// Desktop OpenGL 2.1, compatibility profile, 24-bit depth, synchronised buffer swaps.
    static QSurfaceFormat engineSurfaceFormat();

    // the context -------------------------------------------------------------------------
    /// Makes the view's context current with its framebuffer bound; false (nothing done) while
    /// Qt has not created the context. Main thread only; locks do not nest.
    bool lockOpenGLContext();
    void unlockOpenGLContext();
    bool isContextLocked() const { return m_bLocked; }
    /// Presents what was drawn since the last flush (Qt repaints the widget from its
    /// framebuffer).
    void flushBuffer();
    /// The view's GL context exists.
    bool isOpenGLReady() const;
    /// Whether what the view shows can be seen: the view is visible and its window is mapped,
    /// not minimised and not wholly covered (exposed, in the window system's words).
    bool isShownOnScreen() const;

    // geometry ----------------------------------------------------------------------------
    int getWidth() const;
    int getHeight() const;
    /// View points per engine frame point. Setting it resizes the window so that the view is
    /// that many times its present size and centres it on its screen.
    float frameZoomFactor() const { return m_fFrameZoomFactor; }
    void setFrameZoomFactor(float factor);

    bool isFullScreen() const { return m_bFullScreen; }
    /// Shows the view's window full screen, or as it was before; Escape also leaves full
    /// screen.
    void setFullScreen(bool fullScreen);

    /// The receiver of queued events (the shared event dispatcher unless replaced).
    CCEventDispatcher* eventDelegate() const { return m_pEventDelegate; }
    void setEventDelegate(CCEventDispatcher* dispatcher) { m_pEventDelegate = dispatcher; }

    /// Whether a left button or pen touch is down.
    bool isTouchDown() const { return m_nTouchId != kNoTouch; }

protected:
    // Input handlers, one per kind of event. The defaults turn the left button into touches
    // and queue everything else.
    virtual void mouseDown(const CCPlatformEvent& event);
    virtual void mouseDragged(const CCPlatformEvent& event);
    virtual void mouseUp(const CCPlatformEvent& event);
    virtual void mouseMoved(const CCPlatformEvent& event);
    virtual void rightMouseDown(const CCPlatformEvent& event);
    virtual void rightMouseDragged(const CCPlatformEvent& event);
    virtual void rightMouseUp(const CCPlatformEvent& event);
    virtual void otherMouseDown(const CCPlatformEvent& event);
    virtual void otherMouseDragged(const CCPlatformEvent& event);
    virtual void otherMouseUp(const CCPlatformEvent& event);
    virtual void scrollWheel(const CCPlatformEvent& event);
    virtual void mouseEntered(const CCPlatformEvent& event);
    virtual void mouseExited(const CCPlatformEvent& event);
    virtual void keyDown(const CCPlatformEvent& event);
    virtual void keyUp(const CCPlatformEvent& event);
    virtual void flagsChanged(const CCPlatformEvent& event);
    /// A tablet pen comes near (event.isEnteringProximity) or leaves; the default does
    /// nothing.
    virtual void tabletProximity(const CCPlatformEvent& event);

    /// Called after the view's size changed and its framebuffer was remade, before reshape; the
    /// default does nothing (an application gives the engine the new frame size here).
    virtual void viewGeometryChanged();
    /// Draws one scene into the new framebuffer after a size change (without presenting it).
    virtual void reshape();

    /// The left-button road into the engine: one touch at a time, its id the number of the
    /// press that began it. A press while a touch is down begins nothing (its drags and release
    /// go on with the touch that is down); drags and releases without a touch are dropped.
    /// True when the engine received the touch. A touch that is down when a modal window (a
    /// sheet) blocks the view's window is cancelled where it was last seen: its release goes to
    /// no one.
    bool touchBegan(const CCPlatformEvent& event);
    bool touchMoved(const CCPlatformEvent& event);
    bool touchEnded(const CCPlatformEvent& event);

    /// Queues the event for the event delegate.
    void queueEvent(const CCPlatformEvent& event);

    // Qt
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;

private:
    static constexpr int64_t kNoTouch = -1;

    enum TouchPhase {
        kTouchPhaseBegan,
        kTouchPhaseMoved,
        kTouchPhaseEnded,
        kTouchPhaseCancelled,
    };

    // hands one touch at the event's point to the engine's GL view
    bool sendTouch(TouchPhase phase, const CCPlatformEvent& event, int64_t id);
    // ends the touch that is down, if any, as cancelled where it was last seen
    void cancelTouch();
    // a press, move or release of a mouse button or a pen, routed to its handler
    void pointerPressed(Qt::MouseButton button, CCPlatformEvent event);
    void pointerMoved(Qt::MouseButtons held, CCPlatformEvent event);
    void pointerReleased(Qt::MouseButton button, CCPlatformEvent event);
    // this is the shared view and the engine's GL view is bound to the director
    bool drawsForEngine() const;

    CCEventDispatcher* m_pEventDelegate;
    float m_fFrameZoomFactor;
    bool m_bFullScreen;
    bool m_bWasMaximized;
    bool m_bLocked;
    int64_t m_nPressNumber;       // number of the last press
    int64_t m_nTouchId;           // the touch that is down, or kNoTouch
    CCPlatformEvent m_lastTouch;  // where the touch that is down was last seen
};

NS_CC_END

#endif  // PEL2D_LINUX_EAGLVIEW_H
