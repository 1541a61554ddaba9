// The node with real and displayed colour and opacity.
#include "CCColorCascade.h"
#include "CCDisplayChanges.h"
#include "CCNode.h"

NS_CC_BEGIN

namespace {
bool sameColour(const ccColor3B& a, const ccColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
}  // namespace

CCNodeRGBA::CCNodeRGBA()
    : m_nDisplayedOpacity(255),
      m_nRealOpacity(255),
      m_tDisplayedColor(ccWHITE),
      m_tRealColor(ccWHITE),
      m_bCascadeColorEnabled(false),
      m_bCascadeOpacityEnabled(false) {}

CCNodeRGBA::~CCNodeRGBA() {}

bool CCNodeRGBA::init() {
    // When the base fails, the colours, opacities and flags keep their previous values.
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
    // Both values are compared because a parent's cascade can make them differ. With real 200 and
    // displayed 100, setOpacity(200) leaves the real value alone but still changes the displayed
    // one to 200.
    if (opacity != m_nRealOpacity || opacity != m_nDisplayedOpacity) {
        CCDisplayChanges::setNeedsDisplay();
    }
    // With cascading off this raw value stays the displayed one; with it on, the call below scales
    // it by the parent's.
    m_nDisplayedOpacity = m_nRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        updateDisplayedOpacity(ccCascadeParentOpacity(m_pParent));
    }
}

void CCNodeRGBA::updateDisplayedOpacity(GLubyte parentOpacity) {
    // Starts from the real opacity, not the last displayed one, so repeated updates do not
    // compound.
    const GLubyte displayed = ccCascadeOpacity(m_nRealOpacity, parentOpacity);
    if (displayed != m_nDisplayedOpacity) {
        CCDisplayChanges::setNeedsDisplay();
    }
    m_nDisplayedOpacity = displayed;
    // The flag decides only whether children are updated; this node's displayed value has already
    // followed parentOpacity.
    if (m_bCascadeOpacityEnabled) {
        ccCascadeOpacityToChildren(this, m_nDisplayedOpacity);
    }
}

bool CCNodeRGBA::isCascadeOpacityEnabled(void) { return m_bCascadeOpacityEnabled; }

void CCNodeRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    // Stores the flag only: displayed values here and in the children stay as they are until the
    // next setOpacity or updateDisplayedOpacity.
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCNodeRGBA::getColor(void) { return m_tRealColor; }

const ccColor3B& CCNodeRGBA::getDisplayedColor() { return m_tDisplayedColor; }

void CCNodeRGBA::setColor(const ccColor3B& color) {
    // As with opacity, a colour equal to the real one can still differ from the displayed one.
    if (!sameColour(color, m_tRealColor) || !sameColour(color, m_tDisplayedColor)) {
        CCDisplayChanges::setNeedsDisplay();
    }
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) {
        updateDisplayedColor(ccCascadeParentColor(m_pParent));
    }
}

void CCNodeRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    // Kept in a local so the old displayed colour is still there to compare with.
    const ccColor3B displayed = ccCascadeColor(m_tRealColor, parentColor);
    if (!sameColour(displayed, m_tDisplayedColor)) {
        CCDisplayChanges::setNeedsDisplay();
    }
    m_tDisplayedColor = displayed;
    if (m_bCascadeColorEnabled) {
        ccCascadeColorToChildren(this, m_tDisplayedColor);
    }
}

bool CCNodeRGBA::isCascadeColorEnabled(void) { return m_bCascadeColorEnabled; }

void CCNodeRGBA::setCascadeColorEnabled(bool cascadeColorEnabled) { m_bCascadeColorEnabled = cascadeColorEnabled; }

NS_CC_END
