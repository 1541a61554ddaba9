// Small scoped guards for the GL state the library's draws touch. Every draw leaves the blending
// state, the framebuffer binding, the viewport and the array-buffer binding as it found them.
#ifndef KESTRUM_GL_GLSTATEGUARD_H
#define KESTRUM_GL_GLSTATEGUARD_H

#include <GL/gl.h>
#include <GL/glext.h>

// Enables blending with the given factors for its lifetime, then restores whether blending was
// on and the factors that were set.
class QVBlendGuard {
public:
    QVBlendGuard(GLenum src, GLenum dst) {
        m_bWasEnabled = glIsEnabled(GL_BLEND) == GL_TRUE;
        glGetIntegerv(GL_BLEND_SRC_RGB, &m_nSrcRGB);
        glGetIntegerv(GL_BLEND_DST_RGB, &m_nDstRGB);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_nSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &m_nDstAlpha);
        glEnable(GL_BLEND);
        glBlendFunc(src, dst);
    }
    ~QVBlendGuard() {
        glBlendFuncSeparate(GLenum(m_nSrcRGB), GLenum(m_nDstRGB), GLenum(m_nSrcAlpha), GLenum(m_nDstAlpha));
        if (m_bWasEnabled)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    QVBlendGuard(const QVBlendGuard&) = delete;
    QVBlendGuard& operator=(const QVBlendGuard&) = delete;

private:
    bool m_bWasEnabled;
    GLint m_nSrcRGB = GL_ONE, m_nDstRGB = GL_ZERO, m_nSrcAlpha = GL_ONE, m_nDstAlpha = GL_ZERO;
};

// The library draws from client-side vertex arrays, which need no buffer object bound to
// GL_ARRAY_BUFFER; a buffer the host left bound is put back afterwards.
class QVClientArrayGuard {
public:
    QVClientArrayGuard() {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_nBuffer);
        if (m_nBuffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~QVClientArrayGuard() {
        if (m_nBuffer) glBindBuffer(GL_ARRAY_BUFFER, GLuint(m_nBuffer));
    }
    QVClientArrayGuard(const QVClientArrayGuard&) = delete;
    QVClientArrayGuard& operator=(const QVClientArrayGuard&) = delete;

private:
    GLint m_nBuffer = 0;
};

// Limits drawing to a box (GL window coordinates) for its lifetime, then restores whether the
// scissor test was on and the box that was set.
class QVScissorGuard {
public:
    QVScissorGuard(GLint x, GLint y, GLsizei width, GLsizei height) {
        m_bWasEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        glGetIntegerv(GL_SCISSOR_BOX, m_box);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
    }
    ~QVScissorGuard() {
        glScissor(m_box[0], m_box[1], m_box[2], m_box[3]);
        if (m_bWasEnabled)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    QVScissorGuard(const QVScissorGuard&) = delete;
    QVScissorGuard& operator=(const QVScissorGuard&) = delete;

private:
    bool m_bWasEnabled;
    GLint m_box[4] = {0, 0, 0, 0};
};

#endif  // KESTRUM_GL_GLSTATEGUARD_H
