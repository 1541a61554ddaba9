// The GL context rule of the window side: every entry from Qt into the engine side (an input
// event, a timer or single shot, a dialog's answer) first makes the GL view's context current,
// since the engine and the library draw and make GL objects with whatever context is current.
// A scope does nothing when the view's context is current already (inside a frame, or while Qt
// paints or resizes the view) or when there is no view with a context. Beside the GL view, so that
// the shell and the edit box's back end use the one rule.
#ifndef PEL2D_PLATFORM_LINUX_GLCONTEXTSCOPE_H
#define PEL2D_PLATFORM_LINUX_GLCONTEXTSCOPE_H

class GLContextScope {
public:
    GLContextScope();
    ~GLContextScope();
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

private:
    bool m_bLocked;
};

#endif  // PEL2D_PLATFORM_LINUX_GLCONTEXTSCOPE_H
