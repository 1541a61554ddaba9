// The colour and opacity cascade.
#include "CCColorCascade.h"

#include "CCNode.h"

// Works out what a node shows from its own colour and opacity and from what its parent passes
// down. A node looks up the parent's value, multiplies its own by it and pushes the product on to
// its children.
NS_CC_BEGIN

GLubyte ccCascadeParentOpacity(CCNode* parent) {
    CCRGBAProtocol* pParent = dynamic_cast<CCRGBAProtocol*>(parent);
    if (pParent != NULL && pParent->isCascadeOpacityEnabled()) {
        return pParent->getDisplayedOpacity();
    }
    return 255;
}

ccColor3B ccCascadeParentColor(CCNode* parent) {
    CCRGBAProtocol* pParent = dynamic_cast<CCRGBAProtocol*>(parent);
    if (pParent != NULL && pParent->isCascadeColorEnabled()) {
        return pParent->getDisplayedColor();
    }
    return ccWHITE;
}

// A parent value of 255 leaves the real one unchanged, which is why the parent lookups fall back
// to 255 and white. A real 200 under a parent of 128 gives 25600 / 255 = 100.39, stored as 100.
GLubyte ccCascadeOpacity(GLubyte real, GLubyte parent) { return static_cast<GLubyte>(real * parent / 255.0); }

ccColor3B ccCascadeColor(const ccColor3B& real, const ccColor3B& parent) {
    ccColor3B c;
    c.r = static_cast<GLubyte>(real.r * parent.r / 255.0);
    c.g = static_cast<GLubyte>(real.g * parent.g / 255.0);
    c.b = static_cast<GLubyte>(real.b * parent.b / 255.0);
    return c;
}

void ccCascadeOpacityToChildren(CCNode* node, GLubyte displayedOpacity) {
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(node->getChildren(), pObj) {
        CCRGBAProtocol* item = dynamic_cast<CCRGBAProtocol*>(pObj);
        // A child without the protocol is passed over, and this push does not look below it.
        if (item != NULL) {
            item->updateDisplayedOpacity(displayedOpacity);
        }
    }
}

void ccCascadeColorToChildren(CCNode* node, const ccColor3B& displayedColor) {
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(node->getChildren(), pObj) {
        CCRGBAProtocol* item = dynamic_cast<CCRGBAProtocol*>(pObj);
        if (item != NULL) {
            item->updateDisplayedColor(displayedColor);
        }
    }
}

NS_CC_END
