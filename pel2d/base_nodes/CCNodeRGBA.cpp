// The node with real and displayed colour and opacity.
#include "CCColorCascade.h"
#include "CCNode.h"

NS_CC_BEGIN

CCNodeRGBA::CCNodeRGBA()
    : m_nDisplayedOpacity(255),
      m_nRealOpacity(255),
      m_tDisplayedColor(ccWHITE),
      m_tRealColor(ccWHITE),
      m_bCascadeColorEnabled(false),
      m_bCascadeOpacityEnabled(false) {}

CCNodeRGBA::~CCNodeRGBA() {}

bool CCNodeRGBA::init() {
    if (!CCNode::init()) {
        return false;
    }
    m_nDisplayedOpacity = m_nRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    m_bCascadeOpacityEnabled = m_bCascadeColorEnabled = false;
    return true;
}

GLubyte CCNodeRGBA::getOpacity(void) { return m_nRealOpacity; }

GLubyte CCNodeRGBA::getDisplayedOpacity(void) { return m_nDisplayedOpacity; }

void CCNodeRGBA::setOpacity(GLubyte opacity) {
    m_nDisplayedOpacity = m_nRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        updateDisplayedOpacity(ccCascadeParentOpacity(m_pParent));
    }
}

void CCNodeRGBA::updateDisplayedOpacity(GLubyte parentOpacity) {
    m_nDisplayedOpacity = ccCascadeOpacity(m_nRealOpacity, parentOpacity);
    if (m_bCascadeOpacityEnabled) {
        ccCascadeOpacityToChildren(this, m_nDisplayedOpacity);
    }
}

bool CCNodeRGBA::isCascadeOpacityEnabled(void) { return m_bCascadeOpacityEnabled; }

void CCNodeRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCNodeRGBA::getColor(void) { return m_tRealColor; }

const ccColor3B& CCNodeRGBA::getDisplayedColor() { return m_tDisplayedColor; }

void CCNodeRGBA::setColor(const ccColor3B& color) {
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) {
        updateDisplayedColor(ccCascadeParentColor(m_pParent));
    }
}

void CCNodeRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    m_tDisplayedColor = ccCascadeColor(m_tRealColor, parentColor);
    if (m_bCascadeColorEnabled) {
        ccCascadeColorToChildren(this, m_tDisplayedColor);
    }
}

bool CCNodeRGBA::isCascadeColorEnabled(void) { return m_bCascadeColorEnabled; }

void CCNodeRGBA::setCascadeColorEnabled(bool cascadeColorEnabled) { m_bCascadeColorEnabled = cascadeColorEnabled; }

NS_CC_END
