// The progress timer: radial and bar vertex lists and their drawing.
#include "misc_nodes/CCProgressTimer.h"

#include <cfloat>
#include <cstddef>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

// Geometry is worked out in alpha space, a unit square over the sprite's quad with (0, 0) at its
// bottom-left corner and (1, 1) at its top-right, and becomes positions and texture coordinates
// only when a vertex is made. A changed percentage starts the path: the builder for the current
// type fills m_vertexData, and draw sends that list to GL as it stands. Changing the sprite, type
// or direction just empties the list, so nothing shows until the percentage next changes. The size
// of the list also tells the builders which vertices they may keep.
NS_CC_BEGIN

namespace {

// Corners of alpha space in sweep order, two bits each (x then y), read from the high end in
// reverse: top-right, bottom-right, bottom-left, top-left normally.
const unsigned char kProgressTextureCoords = 0x4B;
const float kTwoPi = 6.2831855f;

}  // namespace

CCProgressTimer::CCProgressTimer()
    : m_eType(kCCProgressTimerTypeRadial),
      m_fPercentage(0.0f),
      m_pSprite(NULL),
      m_tMidpoint(0, 0),
      m_tBarChangeRate(0, 0),
      m_bReverseDirection(false) {}

CCProgressTimer::~CCProgressTimer(void) { CC_SAFE_RELEASE(m_pSprite); }

CCProgressTimer* CCProgressTimer::create(CCSprite* sp) {
    CCProgressTimer* timer = new CCProgressTimer();
    if (!timer->initWithSprite(sp)) {
        delete timer;
        return NULL;
    }
    timer->autorelease();
    return timer;
}

// The percentage is reset before the list is cleared, because on a timer that already has a sprite
// the reset may itself build vertices. The shader chosen here takes a colour per vertex, which is
// why each vertex carries the sprite's colour.
bool CCProgressTimer::initWithSprite(CCSprite* sp) {
    setPercentage(0.0f);
    m_vertexData.clear();
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(CCPoint(0.5f, 0.5f));
    setBarChangeRate(CCPoint(1, 1));
    setSprite(sp);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

void CCProgressTimer::setPercentage(float fPercentage) {
    // The raw argument is compared with the stored, clamped value, so passing 150 while at 100
    // still rebuilds the vertices, with the same result.
    if (m_fPercentage != fPercentage) {
        m_fPercentage = clampf(fPercentage, 0, 100);
        updateProgress();
    }
}

void CCProgressTimer::setSprite(CCSprite* pSprite) {
    if (m_pSprite != pSprite && pSprite != NULL) {
        // Retained before the old sprite is released, so the new one stays alive even if the old
        // one held the last other reference to it.
        pSprite->retain();
        CC_SAFE_RELEASE(m_pSprite);
        m_pSprite = pSprite;
        setContentSize(m_pSprite->getContentSize());
        // The old vertices hold positions and texture coordinates of the previous sprite's quad.
        m_vertexData.clear();
    }
}

void CCProgressTimer::setType(CCProgressTimerType type) {
    if (type != m_eType) {
        // draw picks the GL primitive by type, so a list laid out for one type must not survive
        // into the other.
        m_vertexData.clear();
        m_eType = type;
    }
}

void CCProgressTimer::setReverseProgress(bool reverse) {
    if (m_bReverseDirection != reverse) {
        m_bReverseDirection = reverse;
        // Reversing swaps the corner order, yet the vertex count may stay the same, and
        // updateRadial would then keep corners of the old direction. Emptying the list forces a
        // full build.
        m_vertexData.clear();
    }
}

void CCProgressTimer::setAnchorPoint(CCPoint anchorPoint) { CCNode::setAnchorPoint(anchorPoint); }

void CCProgressTimer::setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }

bool CCProgressTimer::isOpacityModifyRGB(void) { return false; }

CCPoint CCProgressTimer::getMidpoint() { return m_tMidpoint; }

void CCProgressTimer::setMidpoint(CCPoint midPoint) {
    // The clamp keeps the midpoint inside the unit square, so that a ray leaving it meets the
    // border ahead of it, as updateRadial expects.
    m_tMidpoint = ccpClamp(midPoint, CCPointZero, CCPoint(1, 1));
    CCDisplayChanges::setNeedsDisplay();
}

// alpha space --------------------------------------------------------------------------------

ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(CCPoint alpha) {
    ccTex2F result = {0.0f, 0.0f};
    if (m_pSprite == NULL) {
        return result;
    }
    ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    CCPoint min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    CCPoint max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    if (m_pSprite->isTextureRectRotated()) {
        // A rotated texture rectangle lies on its side in the texture, so moving along the
        // picture's x moves along the texture's v. Positions are not rotated, hence
        // vertexFromAlphaPoint has no such swap.
        CC_SWAP(alpha.x, alpha.y, float);
    }
    result.u = min.x * (1.f - alpha.x) + max.x * alpha.x;
    result.v = min.y * (1.f - alpha.y) + max.y * alpha.y;
    return result;
}

ccVertex2F CCProgressTimer::vertexFromAlphaPoint(CCPoint alpha) {
    ccVertex2F result = {0.0f, 0.0f};
    if (m_pSprite == NULL) {
        return result;
    }
    ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    CCPoint min(quad.bl.vertices.x, quad.bl.vertices.y);
    CCPoint max(quad.tr.vertices.x, quad.tr.vertices.y);
    result.x = min.x * (1.f - alpha.x) + max.x * alpha.x;
    result.y = min.y * (1.f - alpha.y) + max.y * alpha.y;
    return result;
}

// The sprite must be set: unlike the two conversions it calls, this reads the quad's colour
// without a null check. updateRadial and updateBar return early when there is no sprite.
ccV2F_C4B_T2F CCProgressTimer::vertexAt(CCPoint alpha) {
    ccV2F_C4B_T2F vertex;
    vertex.vertices = vertexFromAlphaPoint(alpha);
    vertex.colors = m_pSprite->getQuad().tl.colors;
    vertex.texCoords = textureCoordFromAlphaPoint(alpha);
    return vertex;
}

// Forward, index 1 reads bits 3 and 2 of 0x4B, which are 1 and 0, giving (1, 0), the bottom-right
// corner. In reverse, index 0 reads bits 7 and 6, which are 0 and 1, giving (0, 1), the top-left
// corner, so the same loop in updateRadial walks the border the other way round.
CCPoint CCProgressTimer::boundaryTexCoord(char index) {
    if (index < 0 || index > 3) {
        return CCPointZero;
    }
    int i = index;
    if (m_bReverseDirection) {
        return CCPoint(static_cast<float>((kProgressTextureCoords >> (7 - (i << 1))) & 1),
                       static_cast<float>((kProgressTextureCoords >> (7 - ((i << 1) + 1))) & 1));
    }
    return CCPoint(static_cast<float>((kProgressTextureCoords >> ((i << 1) + 1)) & 1),
                   static_cast<float>((kProgressTextureCoords >> (i << 1)) & 1));
}

// Gives the whole list the colour of the quad's top-left corner. The builders call it for the
// vertices they keep from an earlier build, since those made by vertexAt already have the current
// colour.
void CCProgressTimer::updateColor(void) {
    CCDisplayChanges::setNeedsDisplay();
    if (m_pSprite == NULL || m_vertexData.empty()) {
        return;
    }
    ccColor4B colour = m_pSprite->getQuad().tl.colors;
    for (ccV2F_C4B_T2F& vertex : m_vertexData) {
        vertex.colors = colour;
    }
}

// building the vertices ----------------------------------------------------------------------

void CCProgressTimer::updateProgress(void) {
    CCDisplayChanges::setNeedsDisplay();
    switch (m_eType) {
    case kCCProgressTimerTypeRadial:
        updateRadial();
        break;
    case kCCProgressTimerTypeBar:
        updateBar();
        break;
    default:
        break;
    }
}

// A fan around the midpoint: the 12 o'clock point, the corners the sweep has passed and the
// point where the sweep's hand meets the border.
void CCProgressTimer::updateRadial(void) {
    if (m_pSprite == NULL) {
        return;
    }
    float alpha = m_fPercentage / 100.0f;
    // Positive angles turn counter-clockwise, so the forward sweep uses the remaining part of the
    // circle: 25 % gives three quarters of a turn counter-clockwise, which points the hand at 3
    // o'clock.
    float angle = kTwoPi * (m_bReverseDirection ? alpha : 1.0f - alpha);

    CCPoint topMid(m_tMidpoint.x, 1.0f);
    CCPoint percentagePt = ccpRotateByAngle(topMid, m_tMidpoint, angle);

    // index is the number of corners the sweep has passed, 0 to 4. Both ends are set by hand
    // because the hand points at 12 o'clock in either case and the ray alone could not tell an
    // empty pie from a full one.
    int index = 0;
    CCPoint hit = CCPointZero;
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        float min_t = FLT_MAX;
        // Five border pieces are tried in sweep order: the top edge from 12 o'clock to corner 0,
        // three whole edges, and the rest of the top edge. At 25 % from the centre, the ray meets
        // the right edge (i = 1) at t = 1 and the left edge (i = 3) at t = -1, which is rejected,
        // so index is 1.
        for (int i = 0; i <= 4; ++i) {
            int pIndex = (i + 3) % 4;
            CCPoint edgePtA = boundaryTexCoord(static_cast<char>(i % 4));
            CCPoint edgePtB = boundaryTexCoord(static_cast<char>(pIndex));
            // the top edge is split at the 12 o'clock point, in either direction
            if (i == 0 || i == 4) {
                // With the midpoint at x = 0.25 the forward sweep gets (0.25 - 1) / (0 - 1) =
                // 0.75, and in reverse 0.25 / 1 = 0.25. Both lead to the point (0.25, 1). The
                // divisor is 1 or -1, as the two corners are the ends of the top edge.
                float share = (topMid.x - edgePtA.x) / (edgePtB.x - edgePtA.x);
                if (i == 0) {
                    edgePtB = ccpLerp(edgePtA, edgePtB, share);
                } else {
                    edgePtA = ccpLerp(edgePtA, edgePtB, share);
                }
            }
            float s = 0, t = 0;
            if (ccpLineIntersect(edgePtA, edgePtB, m_tMidpoint, percentagePt, &s, &t)) {
                // Both halves of the top edge lie on one line and give the same t, so only s tells
                // which half was hit. For the other edges the smallest t at or above zero is
                // enough, because the ray starts inside the square.
                if ((i == 0 || i == 4) && !(0.0f <= s && s <= 1.0f)) {
                    continue;
                }
                if (t >= 0.0f && t < min_t) {
                    min_t = t;
                    index = i;
                }
            }
        }
        // The rotated point need not lie on the border: at 12.5 % from the centre it falls short
        // of the corner, and a min_t of about 1.41 stretches the ray out to it.
        hit = ccpAdd(m_tMidpoint, ccpMult(ccpSub(percentagePt, m_tMidpoint), min_t));
    }

    bool sameIndexCount = true;
    // One vertex each for the midpoint, the 12 o'clock point and the border hit, plus the corners
    // passed: 3 at 0 %, where the triangle has no area, and 7 at 100 %.
    size_t count = static_cast<size_t>(index + 3);
    if (m_vertexData.size() != count) {
        sameIndexCount = false;
        m_vertexData.clear();
    }
    if (m_vertexData.empty()) {
        m_vertexData.resize(count);
    }
    updateColor();

    // With an unchanged count the same corners have been passed, so only the last vertex moves.
    // Going from 25 % to 30 % from the centre, both have index 1 and just vertex 3 is rewritten.
    if (!sameIndexCount) {
        m_vertexData[0] = vertexAt(m_tMidpoint);
        m_vertexData[1] = vertexAt(topMid);
        for (int i = 0; i < index; ++i) {
            m_vertexData[static_cast<size_t>(i + 2)] = vertexAt(boundaryTexCoord(static_cast<char>(i)));
        }
    }
    m_vertexData[count - 1] = vertexAt(hit);
}

// A rectangle around the midpoint whose extent follows the percentage on the axes of the change
// rate; in reverse, the strips left and right of it.
void CCProgressTimer::updateBar(void) {
    if (m_pSprite == NULL) {
        return;
    }
    float alpha = m_fPercentage / 100.0f;
    // Half the bar's size on each axis. At 40 % with a rate of (1, 0) the full size is (0.4, 1),
    // so the offset is (0.2, 0.5) and a centred bar spans x from 0.3 to 0.7 at full height.
    CCPoint alphaOffset = ccpMult(CCPoint(1.0f * (1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x,
                                          1.0f * (1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y),
                                  0.5f);
    CCPoint min = ccpSub(m_tMidpoint, alphaOffset);
    CCPoint max = ccpAdd(m_tMidpoint, alphaOffset);

    // A bar that sticks out is shifted back rather than cut, so its size still matches the
    // percentage. With the midpoint at x = 0 and 40 %, the span -0.2 to 0.2 becomes 0 to 0.4. For
    // rates from 0 to 1 the size is at most 1, so the shift cannot push it out on the other side.
    if (min.x < 0.f) {
        max.x += -min.x;
        min.x = 0.f;
    }
    if (max.x > 1.f) {
        min.x -= max.x - 1.f;
        max.x = 1.f;
    }
    if (min.y < 0.f) {
        max.y += -min.y;
        min.y = 0.f;
    }
    if (max.y > 1.f) {
        min.y -= max.y - 1.f;
        max.y = 1.f;
    }

    if (!m_bReverseDirection) {
        m_vertexData.resize(4);
        m_vertexData[0] = vertexAt(CCPoint(min.x, max.y));
        m_vertexData[1] = vertexAt(CCPoint(min.x, min.y));
        m_vertexData[2] = vertexAt(CCPoint(max.x, max.y));
        m_vertexData[3] = vertexAt(CCPoint(max.x, min.y));
    } else {
        // The outer corners do not depend on the percentage and are written only when the list
        // does not yet have the eight-vertex layout. The inner ones follow the bar: spanning 0.3
        // to 0.7, it leaves strips from 0 to 0.3 and from 0.7 to 1, which shrink to nothing at 100
        // %.
        if (m_vertexData.size() != 8) {
            m_vertexData.assign(8, ccV2F_C4B_T2F());
            m_vertexData[0] = vertexAt(CCPoint(0, 1));
            m_vertexData[1] = vertexAt(CCPoint(0, 0));
            m_vertexData[6] = vertexAt(CCPoint(1, 1));
            m_vertexData[7] = vertexAt(CCPoint(1, 0));
        }
        m_vertexData[2] = vertexAt(CCPoint(min.x, max.y));
        m_vertexData[3] = vertexAt(CCPoint(min.x, min.y));
        m_vertexData[4] = vertexAt(CCPoint(max.x, max.y));
        m_vertexData[5] = vertexAt(CCPoint(max.x, min.y));
    }
    updateColor();
}

void CCProgressTimer::draw(void) {
    if (m_vertexData.empty() || m_pSprite == NULL) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    if (m_pShaderProgram != NULL) {
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    ccBlendFunc blend = m_pSprite->getBlendFunc();
    ccGLBlendFunc(blend.src, blend.dst);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    CCTexture2D* texture = m_pSprite->getTexture();
    ccGLBindTexture2D(texture != NULL ? texture->getName() : 0);

    // With a buffer bound, GL would take the pointers below as offsets into it. They point into
    // m_vertexData, which must not change before the draw calls have read it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);  // the vertices are in client memory
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(m_vertexData.data());
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, texCoords));
    // GL_TRUE scales the colour bytes from 0-255 to 0-1 for the shader.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV2F_C4B_T2F, colors));

    GLsizei count = static_cast<GLsizei>(m_vertexData.size());
    if (m_eType == kCCProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, count);
        CC_INCREMENT_GL_DRAWS(1);
    } else if (!m_bReverseDirection) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        CC_INCREMENT_GL_DRAWS(1);
    } else {
        // Two separate strips of four vertices. Drawn as one strip of eight, the triangles joining
        // vertices 2 to 5 would fill the gap that the bar should leave.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, count / 2);
        CC_INCREMENT_GL_DRAWS(2);
    }
}

NS_CC_END
