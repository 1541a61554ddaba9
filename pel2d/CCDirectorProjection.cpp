// The director's screen geometry: the GL view, window size, content scale, projection, GL
// defaults and the conversions between view and GL coordinates.
#include "CCDirector.h"

#include "CCDisplayChanges.h"
#include "platform/CCEGLViewProtocol.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Ties the window to GL and converts points between the two. Binding a view fixes the window size
// in points, from which the viewport, the projection and the statistics labels are then derived.
// The matrices are kept on the kmGL stacks, not in the director, and convertToGL() and
// convertToUI() read them back from there. Their results therefore depend on the projection last
// set and on whatever model-view matrix is current at the call.
NS_CC_BEGIN

void CCDirector::setOpenGLView(CCEGLViewProtocol* pobOpenGLView) {
    // The bound view must return here, or it would be deleted below and then used. Null is
    // ignored, so this call cannot unbind a view.
    if (pobOpenGLView == NULL || m_pobOpenGLView == pobOpenGLView) {
        return;
    }
    delete m_pobOpenGLView;
    m_pobOpenGLView = pobOpenGLView;
    CCDisplayChanges::setNeedsDisplay();

    // Has to come before the next two calls: the label size and the projection are both computed
    // from it.
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();

    createStatsLabel();
    setGLDefaultValues();

    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    if (m_pTouchDispatcher != NULL) {
        m_pTouchDispatcher->setDispatchEvents(true);
    }
}

void CCDirector::setViewport() {
    if (m_pobOpenGLView != NULL) {
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
    }
}

void CCDirector::setProjection(ccDirectorProjection kProjection) {
    CCSize size = m_obWinSizeInPoints;

    setViewport();

    switch (kProjection) {
    case kCCDirectorProjection2D: {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 orthoMatrix;
        // One unit is one point, with the origin at the bottom left; nodes with a z between -1024
        // and 1024 are kept.
        kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1024, 1024);
        kmGLMultMatrix(&orthoMatrix);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        break;
    }
    case kCCDirectorProjection3D: {
        float zeye = getZEye();
        kmMat4 matrixPerspective, matrixLookup;

        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        // an empty window leaves the identity (the perspective cannot be built)
        if (size.width > 0.0f && size.height > 0.0f &&
            kmMat4PerspectiveProjection(&matrixPerspective, 60, size.width / size.height, 0.1f, zeye * 2) != NULL) {
            kmGLMultMatrix(&matrixPerspective);
        }

        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        kmVec3 eye, center, up;
        kmVec3Fill(&eye, size.width / 2, size.height / 2, zeye);
        kmVec3Fill(&center, size.width / 2, size.height / 2, 0.0f);
        kmVec3Fill(&up, 0.0f, 1.0f, 0.0f);
        kmMat4LookAt(&matrixLookup, &eye, &center, &up);
        kmGLMultMatrix(&matrixLookup);
        break;
    }
    case kCCDirectorProjectionCustom:
        // Without a delegate the matrices stay as they were, yet the custom kind is still recorded
        // below.
        if (m_pProjectionDelegate != NULL) {
            m_pProjectionDelegate->applyCustomProjection();
        }
        break;
    default:
        break;
    }

    m_eProjection = kProjection;
    // Done for each kind, custom included, so that shaders pick up the new matrix.
    ccSetProjectionMatrixDirty();
}

// Chosen so that a 60-degree view just about spans the window at z = 0: a height of 320 gives
// 276.7, and 2 * 276.7 * tan(30 degrees) is 319.5, so units there nearly equal points.
float CCDirector::getZEye(void) { return m_obWinSizeInPoints.height / 1.1566f; }

void CCDirector::setGLDefaultValues(void) {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_eProjection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void CCDirector::setAlphaBlending(bool bOn) {
    if (bOn) {
        // The source factor GL_ONE expects colours already multiplied by their alpha:
        // half-transparent white is 0.5 in all four channels.
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }
}

void CCDirector::setDepthTest(bool bOn) {
    if (bOn) {
        glClearDepth(1.0f);
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so nodes at the same z still cover each other in drawing order.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void CCDirector::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != m_fContentScaleFactor) {
        // The window size in points and the projection do not depend on the factor; only the
        // labels are rebuilt.
        m_fContentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

float CCDirector::getContentScaleFactor(void) { return m_fContentScaleFactor; }

CCSize CCDirector::getWinSize(void) { return m_obWinSizeInPoints; }

CCSize CCDirector::getWinSizeInPixels(void) {
    // A window of 480 x 320 points at a factor of 2 is 960 x 640 pixels.
    return CCSizeMake(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                      m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

CCSize CCDirector::getVisibleSize() { return m_pobOpenGLView != NULL ? m_pobOpenGLView->getVisibleSize() : CCSizeZero; }

CCPoint CCDirector::getVisibleOrigin() {
    return m_pobOpenGLView != NULL ? m_pobOpenGLView->getVisibleOrigin() : CCPointZero;
}

namespace {

kmMat4 clipTransform() {
    kmMat4 projection, modelview, transform;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    // The model-view matrix is applied first, then the projection, taking a point from node space
    // to clip space.
    kmMat4Multiply(&transform, &projection, &modelview);
    return transform;
}

}  // namespace

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) {
    kmMat4 transform = clipTransform();
    kmMat4 transformInv;
    if (kmMat4Inverse(&transformInv, &transform) == NULL) {
        // a singular model-view has no inverse: flip y as the plain 2D projection does
        CCSize glSize = m_pobOpenGLView != NULL ? m_pobOpenGLView->getDesignResolutionSize() : m_obWinSizeInPoints;
        return ccp(uiPoint.x, glSize.height - uiPoint.y);
    }

    // the clip-space depth of the model-view origin
    kmScalar zClip = transform.mat[14] / transform.mat[15];

    CCSize glSize = m_pobOpenGLView != NULL ? m_pobOpenGLView->getDesignResolutionSize() : m_obWinSizeInPoints;
    // Maps the window to -1..1 and flips y: in a 480 x 320 window the view point (0, 0) becomes
    // (-1, 1) and (240, 160) becomes (0, 0). Using zClip as the depth brings the result back onto
    // the plane of z = 0.
    kmVec3 clipCoord = {2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip};

    kmVec3 glCoord;
    kmVec3TransformCoord(&glCoord, &clipCoord, &transformInv);
    return ccp(glCoord.x, glCoord.y);
}

CCPoint CCDirector::convertToUI(const CCPoint& glPoint) {
    kmMat4 transform = clipTransform();

    kmVec3 clipCoord;
    kmVec3 glCoord = {glPoint.x, glPoint.y, 0.0f};
    kmVec3TransformCoord(&clipCoord, &glCoord, &transform);

    CCSize glSize = m_pobOpenGLView != NULL ? m_pobOpenGLView->getDesignResolutionSize() : m_obWinSizeInPoints;
    // Undoes the mapping of convertToGL(): clip y = 1, the top edge, gives height * (0.5 - 0.5) =
    // 0, and y = -1 gives the full height.
    return ccp(static_cast<float>(glSize.width * (clipCoord.x * 0.5 + 0.5)),
               static_cast<float>(glSize.height * (0.5 - clipCoord.y * 0.5)));
}

NS_CC_END
