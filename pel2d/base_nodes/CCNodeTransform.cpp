// The node's geometry: its transform to the parent and its inverse, world transforms, the
// model-view step of a visit, coordinate conversions and the bounding box.
#include "CCNode.h"

#include <cmath>

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

NS_CC_BEGIN

namespace {
const float kDegreesToRadians = 0.017453292f;  // float pi / 180
}

// Returns the cached matrix while m_bTransformDirty is false, so code that changes position,
// rotation, scale, skew or anchor must set that flag or callers keep getting the old matrix. A
// rebuild clears this flag and leaves m_bInverseDirty alone, because the inverse has its own
// cache.
CCAffineTransform CCNode::nodeToParentTransform(void) {
    if (!m_bTransformDirty) {
        return m_sTransform;
    }

    float x = m_obPosition.x;
    float y = m_obPosition.y;
    // Adding the anchor here cancels the subtraction made further down. At scale 1 without
    // rotation, position x 100 and anchor x 20 give 120 - 20 = 100, so the node's origin lands on
    // the position.
    if (m_bIgnoreAnchorPointForPosition) {
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }

    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f) {
        // The minus sign makes positive angles turn clockwise when y points up: at 90 degrees the
        // cosine is 0 and the sine -1, so (1, 0) maps to (0, -1).
        float radiansX = -m_fRotationX * kDegreesToRadians;
        float radiansY = -m_fRotationY * kDegreesToRadians;
        cx = cosf(radiansX);
        sx = sinf(radiansX);
        cy = cosf(radiansY);
        sy = sinf(radiansY);
    }

    bool needsSkewMatrix = m_fSkewX != 0.0f || m_fSkewY != 0.0f;

    // the anchor point folds into the translation when there is no skew
    if (!needsSkewMatrix && !m_obAnchorPointInPoints.equals(CCPointZero)) {
        // Sends the negated anchor through rotation and scale so that the anchor point itself
        // lands on the position. With position x 100, anchor x 10, scale 2 and no rotation, x
        // becomes 100 - 20 = 80, and the anchor maps to 2 * 10 + 80 = 100.
        x += cy * -m_obAnchorPointInPoints.x * m_fScaleX + -sx * -m_obAnchorPointInPoints.y * m_fScaleY;
        y += sy * -m_obAnchorPointInPoints.x * m_fScaleX + cx * -m_obAnchorPointInPoints.y * m_fScaleY;
    }

    // The Y angle drives the node's x axis (a, b) and the X angle its y axis (c, d). Equal angles
    // give a plain rotation, different ones shear the node.
    m_sTransform = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

    if (needsSkewMatrix) {
        CCAffineTransform skewMatrix = CCAffineTransformMake(1.0f, tanf(m_fSkewY * kDegreesToRadians),
                                                             tanf(m_fSkewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f);
        // Skew comes first in the concatenation, so it acts on node coordinates before scale and
        // rotation. A skewX of 45 degrees moves (0, 10) to about (10, 10).
        m_sTransform = CCAffineTransformConcat(skewMatrix, m_sTransform);
        // The anchor shift has to act before the skew, which the folded formula above does not
        // account for, so here it is applied to the finished matrix.
        if (!m_obAnchorPointInPoints.equals(CCPointZero)) {
            m_sTransform =
                CCAffineTransformTranslate(m_sTransform, -m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y);
        }
    }

    // the additional transform stays in force until it is replaced
    if (m_bAdditionalTransformDirty) {
        // Being the second operand, the additional transform acts after the node's own one, in the
        // parent's coordinates.
        m_sTransform = CCAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
    }

    m_bTransformDirty = false;
    return m_sTransform;
}

// Both caches must be marked, since the matrix and its inverse are refreshed independently.
void CCNode::setAdditionalTransform(const CCAffineTransform& additionalTransform) {
    m_sAdditionalTransform = additionalTransform;
    m_bTransformDirty = true;
    CCDisplayChanges::setNeedsDisplay();
    m_bInverseDirty = true;
    m_bAdditionalTransformDirty = true;
}

// Inverts on demand and keeps the result until m_bInverseDirty is set again. A scale of 0 leaves
// nothing to invert and gives non-finite values.
CCAffineTransform CCNode::parentToNodeTransform(void) {
    if (m_bInverseDirty) {
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

// Climbs from the node to the root, appending one parent matrix per step. Camera and m_fVertexZ
// play no part, so the result can differ from what transform() sets up for drawing.
CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = m_pParent; p != NULL; p = p->getParent()) {
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

// Recomputed on each call: m_sInverse covers just the step to the parent, and a change in an
// ancestor would not mark it.
CCAffineTransform CCNode::worldToNodeTransform(void) { return CCAffineTransformInvert(nodeToWorldTransform()); }

// Recursing before calling transform() multiplies the root's matrix first and the direct parent's
// last. The node's own transform is left to the caller.
void CCNode::transformAncestors() {
    if (m_pParent != NULL) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

// Multiplies onto the current kazmath matrix without saving it, so a caller that needs the earlier
// matrix must push and pop around this call.
void CCNode::transform() {
    kmMat4 transfrom4x4;

    CCAffineTransform tmpAffine = nodeToParentTransform();
    CGAffineToGL(&tmpAffine, transfrom4x4.mat);
    // Must follow CGAffineToGL, which sets element 14, the z translation, to 0.
    transfrom4x4.mat[14] = m_fVertexZ;

    kmGLMultMatrix(&transfrom4x4);

    // the camera, around the anchor point, unless a grid draws the node
    if (m_pCamera != NULL && !(m_pGrid != NULL && m_pGrid->isActive())) {
        bool translate = m_obAnchorPointInPoints.x != 0.0f || m_obAnchorPointInPoints.y != 0.0f;
        if (translate) {
            kmGLTranslatef(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0);
        }
        m_pCamera->locate();
        if (translate) {
            kmGLTranslatef(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0);
        }
    }
}

// The box is axis-aligned in the parent's coordinates and covers the node's own content size, not
// its children. A 100 x 50 node turned by 90 degrees gives a box of about 50 x 100.
CCRect CCNode::boundingBox() {
    CCRect rect = CCRectMake(0, 0, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

// Subtracting the anchor makes it the origin: a world point lying on the anchor gives (0, 0).
CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    return ccpSub(convertToNodeSpace(worldPoint), m_obAnchorPointInPoints);
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    return convertToWorldSpace(ccpAdd(nodePoint, m_obAnchorPointInPoints));
}

CCPoint CCNode::convertToWindowSpace(const CCPoint& nodePoint) {
    CCPoint worldPoint = convertToWorldSpace(nodePoint);
    return CCDirector::sharedDirector()->convertToUI(worldPoint);
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch) { return convertToNodeSpaceAR(touch->getLocation()); }

NS_CC_END
