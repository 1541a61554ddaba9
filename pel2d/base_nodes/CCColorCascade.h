#ifndef PEL2D_CCCOLORCASCADE_H
#define PEL2D_CCCOLORCASCADE_H

// The colour and opacity cascade shared by the nodes and layers that implement CCRGBAProtocol:
// what a parent pushes down, the truncated products, and the push to the children.

#include "CCProtocols.h"

NS_CC_BEGIN

class CCNode;

/// The parent's displayed opacity when it implements the protocol with opacity cascading on,
/// else 255.
GLubyte ccCascadeParentOpacity(CCNode* parent);
/// The parent's displayed colour when it implements the protocol with colour cascading on,
/// else white.
ccColor3B ccCascadeParentColor(CCNode* parent);

/// real x parent / 255, truncated (computed in double precision).
GLubyte ccCascadeOpacity(GLubyte real, GLubyte parent);
/// The same per channel.
ccColor3B ccCascadeColor(const ccColor3B& real, const ccColor3B& parent);

/// updateDisplayedOpacity / updateDisplayedColor of every child that implements the protocol,
/// in child order.
void ccCascadeOpacityToChildren(CCNode* node, GLubyte displayedOpacity);
void ccCascadeColorToChildren(CCNode* node, const ccColor3B& displayedColor);

NS_CC_END

#endif  // PEL2D_CCCOLORCASCADE_H
