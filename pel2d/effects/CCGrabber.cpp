// The grid's framebuffer object.
#include "CCGrabber.h"

#include <cstdio>

#include "textures/CCTexture2D.h"

NS_CC_BEGIN

CCGrabber::CCGrabber(void) : m_FBO(0), m_oldFBO(0) {
    for (int i = 0; i < 4; ++i) {
        m_oldClearColor[i] = 0.0f;
    }
    glGenFramebuffers(1, &m_FBO);
}

CCGrabber::~CCGrabber(void) { glDeleteFramebuffers(1, &m_FBO); }

void CCGrabber::grab(CCTexture2D* pTexture) {
    // Attaching needs the framebuffer bound, so the binding in force is noted first and put back
    // at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pTexture->getName(), 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Only a report: the attachment stays and the method goes on to restore the binding.
        fprintf(stderr,
                "Pel2d: the grid's framebuffer is not complete (status 0x%x); what is drawn through the grid will not "
                "show\n",
                static_cast<unsigned int>(status));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
}

void CCGrabber::beforeRender(CCTexture2D* pTexture) {
    CC_UNUSED_PARAM(pTexture);
    // Read afresh, since another framebuffer may be bound now than during grab. There is one slot
    // for the saved state, so each call needs its afterRender before the next beforeRender.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    // Must be read before glClearColor overwrites it.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D* pTexture) {
    CC_UNUSED_PARAM(pTexture);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

NS_CC_END
