// Sprites: initialisation, texture regions, vertex colours, batch membership and drawing.
#include "CCSprite.h"

#include <cstring>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "cocoa/CCAffineTransform.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/CCPointExtension.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "textures/ccContentScale.h"

// Builds, updates and draws a textured quad in two modes, chosen by whether m_pobBatchNode is
// null. Without a batch node the quad stays in node space and draw sends it to GL. With one,
// transform setters only mark the sprite dirty, and updateTransform later maps the corners to
// batch space and writes them to the atlas slot m_uAtlasIndex. Region, flip and frame changes go
// through setTextureRect, which derives both texture coordinates and corner offsets, so the
// texture must be set first. Colour changes end in updateColor, which writes all four corners.
// Parents must be updated before their children, whose transforms build on m_transformToBatch.
NS_CC_BEGIN

namespace {

// Shared end of the create functions: the init call runs while the arguments are evaluated, so its
// result is known here. A sprite that initialised is handed out autoreleased, and the caller must
// retain it to keep it; one that failed is deleted and null is returned.
CCSprite* keepOrDelete(CCSprite* sprite, bool initialised) {
    if (initialised) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return NULL;
}

}  // namespace

CCSprite* CCSprite::create() {
    CCSprite* sprite = new CCSprite();
    return keepOrDelete(sprite, sprite->init());
}

CCSprite* CCSprite::create(const char* pszFileName) {
    CCSprite* sprite = new CCSprite();
    return keepOrDelete(sprite, sprite->initWithFile(pszFileName));
}

CCSprite* CCSprite::create(const char* pszFileName, const CCRect& rect) {
    CCSprite* sprite = new CCSprite();
    return keepOrDelete(sprite, sprite->initWithFile(pszFileName, rect));
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture) {
    CCSprite* sprite = new CCSprite();
    return keepOrDelete(sprite, sprite->initWithTexture(pTexture));
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture, const CCRect& rect) {
    CCSprite* sprite = new CCSprite();
    return keepOrDelete(sprite, sprite->initWithTexture(pTexture, rect));
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    // Tested before anything is allocated. createWithSpriteFrameName relies on this test too,
    // since it passes on the cache's result unchecked.
    if (pSpriteFrame == NULL) {
        return NULL;
    }
    CCSprite* sprite = new CCSprite();
    return keepOrDelete(sprite, sprite->initWithSpriteFrame(pSpriteFrame));
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* pszSpriteFrameName) {
    return createWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName));
}

CCSprite::CCSprite(void)
    : m_pobTextureAtlas(NULL),
      m_uAtlasIndex(CCSpriteIndexNotInitialized),
      m_pobBatchNode(NULL),
      m_bDirty(false),
      m_bRecursiveDirty(false),
      m_bHasChildren(false),
      m_bShouldBeHidden(false),
      m_transformToBatch(CCAffineTransformIdentity),
      m_pobTexture(NULL),
      m_obRect(CCRectZero),
      m_bRectRotated(false),
      m_obOffsetPosition(CCPointZero),
      m_obUnflippedOffsetPositionFromCenter(CCPointZero),
      m_bOpacityModifyRGB(true),
      m_bFlipX(false),
      m_bFlipY(false) {
    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    std::memset(&m_sQuad, 0, sizeof(m_sQuad));
}

CCSprite::~CCSprite(void) { CC_SAFE_RELEASE(m_pobTexture); }

// Uses the overload that accepts a null texture, so this gives a valid sprite of zero size; the
// overload taking only a texture would fail, as it needs the texture to find a size.
bool CCSprite::init(void) { return initWithTexture(NULL, CCRectZero); }

bool CCSprite::initWithTexture(CCTexture2D* pTexture) {
    if (pTexture == NULL) {
        return false;
    }
    CCRect rect = CCRectZero;
    rect.size = pTexture->getContentSize();
    return initWithTexture(pTexture, rect);
}

bool CCSprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect) {
    return initWithTexture(pTexture, rect, false);
}

// Every other init ends up here. The order matters: the batch node is cleared first because
// setTexture ignores calls while one is set, and the flip flags are cleared before setTextureRect
// reads them.
bool CCSprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated) {
    if (!CCNodeRGBA::init()) {
        return false;
    }
    m_pobBatchNode = NULL;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));

    m_bRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    m_bFlipX = m_bFlipY = false;

    setAnchorPoint(ccp(0.5f, 0.5f));
    m_obOffsetPosition = CCPointZero;
    m_bHasChildren = false;

    // The vertices start as white and opaque, so the texture shows unchanged until updateColor
    // writes another colour.
    std::memset(&m_sQuad, 0, sizeof(m_sQuad));
    ccColor4B white = {255, 255, 255, 255};
    m_sQuad.bl.colors = white;
    m_sQuad.br.colors = white;
    m_sQuad.tl.colors = white;
    m_sQuad.tr.colors = white;

    // The texture comes before the region because setTextureCoords divides by the texture's pixel
    // size. With a null texture on a new sprite setTexture returns early, so the blend function
    // set above stays in force. Leaving the batch last resets the atlas index and dirty flags and
    // lays the corners out in node space.
    setTexture(pTexture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(NULL);
    return true;
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    if (pSpriteFrame == NULL) {
        return false;
    }
    // The first call treats the region as unrotated and untrimmed; setDisplayFrame then applies
    // the frame's offset, rotation and original size over it.
    bool ok = initWithTexture(pSpriteFrame->getTexture(), pSpriteFrame->getRect());
    setDisplayFrame(pSpriteFrame);
    return ok;
}

bool CCSprite::initWithSpriteFrameName(const char* pszSpriteFrameName) {
    return initWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName));
}

bool CCSprite::initWithFile(const char* pszFilename) {
    // A null texture makes the init fail, which the create functions turn into a null sprite.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    if (texture == NULL) {
        return false;
    }
    CCRect rect = CCRectZero;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithFile(const char* pszFilename, const CCRect& rect) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    if (texture == NULL) {
        return false;
    }
    return initWithTexture(texture, rect);
}

// texture region ----------------------------------------------------------------------------------

void CCSprite::setTextureRect(const CCRect& rect) { setTextureRect(rect, false, rect.size); }

void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    // The rotation flag must be set before setTextureCoords reads it, and the content size and
    // vertex rect before the offset below is computed from them.
    CCDisplayChanges::setNeedsDisplay();
    m_bRectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // The frame's offset runs from the centre of the untrimmed area to the centre of the region;
    // the result is the region's lower-left corner in node space. A 40 by 60 region of a 64 by 64
    // original with offset (2, -1) gives x = 2 + 12 = 14 and y = -1 + 2 = 1. Flipped in x it gives
    // -2 + 12 = 10, which is the former right margin.
    CCPoint relativeOffset = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (m_bFlipY) {
        relativeOffset.y = -relativeOffset.y;
    }
    m_obOffsetPosition.x = relativeOffset.x + (m_obContentSize.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relativeOffset.y + (m_obContentSize.height - m_obRect.size.height) / 2;

    // A batched quad holds batch-space corners, so node-space positions must not be written into
    // it; it waits for updateTransform instead.
    if (m_pobBatchNode != NULL) {
        setDirty(true);
    } else {
        setQuadPositionsInNodeSpace();
    }
}

void CCSprite::setQuadPositionsInNodeSpace(void) {
    // Only positions are written, with z at 0; colours and texture coordinates stay as they are.
    float x1 = m_obOffsetPosition.x;
    float y1 = m_obOffsetPosition.y;
    float x2 = x1 + m_obRect.size.width;
    float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = vertex3(x1, y1, 0);
    m_sQuad.br.vertices = vertex3(x2, y1, 0);
    m_sQuad.tl.vertices = vertex3(x1, y2, 0);
    m_sQuad.tr.vertices = vertex3(x2, y2, 0);
}

void CCSprite::setVertexRect(const CCRect& rect) { m_obRect = rect; }

// Takes the region in points, by value, and converts it to pixels in place because the texture's
// size is in pixels. A batched sprite measures against the atlas texture, not its own. Without a
// texture the old coordinates stay.
void CCSprite::setTextureCoords(CCRect rect) {
    rect = ccRectPointsToPixels(rect);

    CCTexture2D* tex =
        m_pobBatchNode != NULL ? (m_pobTextureAtlas != NULL ? m_pobTextureAtlas->getTexture() : NULL) : m_pobTexture;
    if (tex == NULL) {
        return;
    }
    float atlasWidth = static_cast<float>(tex->getPixelsWide());
    float atlasHeight = static_cast<float>(tex->getPixelsHigh());
    float left, right, top, bottom;

    // A rotated region keeps its upright width and height in the rect, but covers height by width
    // pixels in the sheet. For a rect at (64, 32) of size 32 by 16 in a 256 by 128 texture, left
    // is 0.25, right is 80 / 256 = 0.3125, top is 0.25 and bottom is 64 / 128 = 0.5.
    if (m_bRectRotated) {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // The sprite's horizontal axis runs along the texture's vertical one here, so a flip in x
        // swaps top and bottom, and a flip in y swaps left and right.
        if (m_bFlipX) {
            CC_SWAP(top, bottom, float);
        }
        if (m_bFlipY) {
            CC_SWAP(left, right, float);
        }
        m_sQuad.bl.texCoords = tex2(left, top);
        m_sQuad.br.texCoords = tex2(left, bottom);
        m_sQuad.tl.texCoords = tex2(right, top);
        m_sQuad.tr.texCoords = tex2(right, bottom);
    } else {
        // The same rect stored upright gives left 0.25, right 96 / 256 = 0.375, top 0.25 and
        // bottom 48 / 128 = 0.375. The lower corners take the larger vertical coordinate, since
        // the region is measured from the image's top.
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (m_bFlipX) {
            CC_SWAP(left, right, float);
        }
        if (m_bFlipY) {
            CC_SWAP(top, bottom, float);
        }
        m_sQuad.bl.texCoords = tex2(left, bottom);
        m_sQuad.br.texCoords = tex2(right, bottom);
        m_sQuad.tl.texCoords = tex2(left, top);
        m_sQuad.tr.texCoords = tex2(right, top);
    }
}

void CCSprite::setFlipX(bool bFlipX) {
    // A flip passes the current region back through setTextureRect, because the trim offset has to
    // be mirrored along with the texture coordinates. The content size, and so the sprite's box,
    // does not change.
    if (m_bFlipX != bFlipX) {
        m_bFlipX = bFlipX;
        setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

void CCSprite::setFlipY(bool bFlipY) {
    if (m_bFlipY != bFlipY) {
        m_bFlipY = bFlipY;
        setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

// batch membership --------------------------------------------------------------------------------

CCSpriteBatchNode* CCSprite::getBatchNode(void) { return m_pobBatchNode; }

// Joining takes over the batch node's atlas but assigns no slot and marks nothing dirty here.
// Leaving must lay out the corners again, since the quad may still hold batch-space positions or
// the single point of a hidden sprite.
void CCSprite::setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode) {
    CCDisplayChanges::setNeedsDisplay();
    m_pobBatchNode = pobSpriteBatchNode;
    if (m_pobBatchNode != NULL) {
        m_transformToBatch = CCAffineTransformIdentity;
        m_pobTextureAtlas = m_pobBatchNode->getTextureAtlas();
    } else {
        m_uAtlasIndex = CCSpriteIndexNotInitialized;
        m_pobTextureAtlas = NULL;
        m_bRecursiveDirty = false;
        setDirty(false);
        setQuadPositionsInNodeSpace();
    }
}

// m_bRecursiveDirty means the subtree has already been marked, so several setters called before
// the next updateTransform cost one walk of the children. Descendants need the mark because their
// batch transforms include this sprite's. Unbatched sprites skip it all, as their quad does not
// depend on the node transform.
void CCSprite::markTransformDirty(void) {
    if (m_pobBatchNode != NULL && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren) {
            setDirtyRecursively(true);
        }
    }
}

void CCSprite::setDirtyRecursively(bool bValue) {
    m_bRecursiveDirty = bValue;
    setDirty(bValue);
    if (m_bHasChildren) {
        CCObject* child = NULL;
        CCARRAY_FOREACH(m_pChildren, child) {
            // Children that are not sprites have no quad to mark and are passed over.
            CCSprite* sprite = dynamic_cast<CCSprite*>(child);
            if (sprite != NULL) {
                sprite->setDirtyRecursively(true);
            }
        }
    }
}

// Marks this sprite and its sprite ancestors up to the batch node. The ancestors matter because
// sortAllChildren returns at a node whose flag is clear, so a clean ancestor would keep the sort
// from reaching this one. An ancestor already marked returns at once, which keeps the recursion
// inside the loop cheap.
void CCSprite::setReorderChildDirtyRecursively(void) {
    if (m_bReorderChildDirty) {
        return;
    }
    m_bReorderChildDirty = true;
    CCNode* node = m_pParent;
    while (node != NULL && node != m_pobBatchNode) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(node);
        if (sprite == NULL) {
            break;
        }
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

void CCSprite::updateTransform(void) {
    if (isDirty()) {
        // Stays null when the parent is the batch node itself or not a sprite; the node's own
        // transform then leads straight to batch space.
        CCSprite* parentSprite = m_pParent != m_pobBatchNode ? dynamic_cast<CCSprite*>(m_pParent) : NULL;
        if (!m_bVisible || (parentSprite != NULL && parentSprite->m_bShouldBeHidden)) {
            // Collapsing the corners to one point gives triangles without area, so a hidden sprite
            // keeps its atlas slot but shows nothing. m_bShouldBeHidden passes the state to its
            // children, which test it on their own update.
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices = vertex3(0, 0, 0);
            m_bShouldBeHidden = true;
        } else {
            m_bShouldBeHidden = false;
            if (m_pParent == NULL || m_pParent == m_pobBatchNode || parentSprite == NULL) {
                m_transformToBatch = nodeToParentTransform();
            } else {
                // The sprite's own transform is applied first and the parent's second. The
                // parent's matrix must already be current, which holds when updates run from the
                // top down.
                m_transformToBatch = CCAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            }

            // Each corner maps to (a*x + c*y + tx, b*x + d*y + ty). With a scale of 2 and a
            // translation of (10, 20), the corner (5, 3) becomes (20, 26). Transforming all four
            // corners separately lets rotation and skew come out right.
            float x1 = m_obOffsetPosition.x;
            float y1 = m_obOffsetPosition.y;
            float x2 = x1 + m_obRect.size.width;
            float y2 = y1 + m_obRect.size.height;
            const CCAffineTransform& t = m_transformToBatch;
            float a = t.a, b = t.b, c = t.c, d = t.d, tx = t.tx, ty = t.ty;
            m_sQuad.bl.vertices = vertex3(a * x1 + c * y1 + tx, b * x1 + d * y1 + ty, m_fVertexZ);
            m_sQuad.br.vertices = vertex3(a * x2 + c * y1 + tx, b * x2 + d * y1 + ty, m_fVertexZ);
            m_sQuad.tr.vertices = vertex3(a * x2 + c * y2 + tx, b * x2 + d * y2 + ty, m_fVertexZ);
            m_sQuad.tl.vertices = vertex3(a * x1 + c * y2 + tx, b * x1 + d * y2 + ty, m_fVertexZ);
        }

        if (m_pobTextureAtlas != NULL) {
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        }
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    // Runs even when this sprite is clean, because a child can be dirty on its own, and comes last
    // so that children see the new m_transformToBatch and hidden flag.
    CCNode::updateTransform();
}

// node overrides ----------------------------------------------------------------------------------

void CCSprite::setPosition(const CCPoint& pos) {
    // The base class stores the value, then the mark makes updateTransform rebuild the batched
    // quad; without it the atlas would keep the old corners. The other transform setters follow
    // the same pattern.
    CCNode::setPosition(pos);
    markTransformDirty();
}

void CCSprite::setRotation(float fRotation) {
    CCNode::setRotation(fRotation);
    markTransformDirty();
}

void CCSprite::setRotationX(float fRotationX) {
    CCNode::setRotationX(fRotationX);
    markTransformDirty();
}

void CCSprite::setRotationY(float fRotationY) {
    CCNode::setRotationY(fRotationY);
    markTransformDirty();
}

void CCSprite::setSkewX(float sx) {
    CCNode::setSkewX(sx);
    markTransformDirty();
}

void CCSprite::setSkewY(float sy) {
    CCNode::setSkewY(sy);
    markTransformDirty();
}

void CCSprite::setScaleX(float fScaleX) {
    CCNode::setScaleX(fScaleX);
    markTransformDirty();
}

void CCSprite::setScaleY(float fScaleY) {
    CCNode::setScaleY(fScaleY);
    markTransformDirty();
}

void CCSprite::setScale(float fScale) {
    CCNode::setScale(fScale);
    markTransformDirty();
}

void CCSprite::setVertexZ(float fVertexZ) {
    // The depth is written into the batched vertices, so it needs the mark although it does not
    // affect the x and y corners.
    CCNode::setVertexZ(fVertexZ);
    markTransformDirty();
}

void CCSprite::setAnchorPoint(const CCPoint& anchor) {
    CCNode::setAnchorPoint(anchor);
    markTransformDirty();
}

void CCSprite::ignoreAnchorPointForPosition(bool value) { CCNode::ignoreAnchorPointForPosition(value); }

void CCSprite::setVisible(bool bVisible) {
    // Visibility takes effect in a batch only through updateTransform, which collapses or restores
    // the quads of the whole subtree.
    CCNode::setVisible(bVisible);
    markTransformDirty();
}

// children ----------------------------------------------------------------------------------------

void CCSprite::addChild(CCNode* pChild) { CCNode::addChild(pChild); }

void CCSprite::addChild(CCNode* pChild, int zOrder) { CCNode::addChild(pChild, zOrder); }

void CCSprite::addChild(CCNode* pChild, int zOrder, int tag) {
    if (pChild == NULL) {
        return;
    }
    CCSprite* childSprite = NULL;
    // Read before the base call, which sets the flag itself.
    bool reorderWasClean = !m_bReorderChildDirty;
    if (m_pobBatchNode != NULL) {
        // a batched sprite draws its children through the batch: they must be sprites, and
        // the atlas must have room for all of them
        childSprite = dynamic_cast<CCSprite*>(pChild);
        if (childSprite == NULL) {
            CCLog("CCSprite::addChild: a batched sprite takes only sprites as children");
            return;
        }
        // Both checks come before the node tree is touched, so a refused child leaves the tree and
        // the atlas unchanged.
        if (!m_pobBatchNode->canTakeSubtree(childSprite)) {
            CCLog("CCSprite::addChild: the batch node's atlas is full");
            return;
        }
    }

    CCNode::addChild(pChild, zOrder, tag);
    if (pChild->getParent() != this) {
        return;  // refused by the node tree
    }
    if (childSprite != NULL) {
        // Done after the base call, so the child already has its parent when the batch node takes
        // it in.
        m_pobBatchNode->appendChild(childSprite);
        if (reorderWasClean) {
            // the node tree marked this sprite; its sprite ancestors must re-sort as well
            m_bReorderChildDirty = false;
            setReorderChildDirtyRecursively();
        }
    }
    m_bHasChildren = true;
}

void CCSprite::reorderChild(CCNode* pChild, int zOrder) {
    if (pChild == NULL || zOrder == pChild->getZOrder()) {
        return;
    }
    // Ancestors are marked before the base call for the same reason: once this sprite's own flag
    // is set, the walk upwards stops at its first test. A flag already set means the batch has
    // nothing more to be told.
    if (m_pobBatchNode != NULL && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    CCNode::reorderChild(pChild, zOrder);
}

void CCSprite::removeChild(CCNode* pChild, bool bCleanup) {
    if (pChild == NULL || pChild->getParent() != this) {
        return;
    }
    // The atlas slot is given up while the child is still attached; the base call may drop the
    // last reference to it.
    if (m_pobBatchNode != NULL) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(pChild);
        if (sprite != NULL) {
            m_pobBatchNode->removeSpriteFromAtlas(sprite);
        }
    }
    CCNode::removeChild(pChild, bCleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool bCleanup) {
    // The child array is still filled at this point; after the base call there would be no list
    // left to find the atlas quads by.
    if (m_pobBatchNode != NULL) {
        CCObject* child = NULL;
        CCARRAY_FOREACH(m_pChildren, child) {
            CCSprite* sprite = dynamic_cast<CCSprite*>(child);
            if (sprite != NULL) {
                m_pobBatchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    CCNode::removeAllChildrenWithCleanup(bCleanup);
    m_bHasChildren = false;
}

void CCSprite::sortAllChildren() {
    if (!m_bReorderChildDirty || m_pChildren == NULL) {
        return;
    }
    CCNode::sortAllChildren();
    // In a batch the drawing order comes from the atlas, so the sort continues down the tree; each
    // sprite child returns early if its own flag is clear.
    if (m_pobBatchNode != NULL) {
        CCObject* child = NULL;
        CCARRAY_FOREACH(m_pChildren, child) { static_cast<CCNode*>(child)->sortAllChildren(); }
    }
}

// colour ------------------------------------------------------------------------------------------

void CCSprite::updateColor(void) {
    ccColor4B color4 = {m_tDisplayedColor.r, m_tDisplayedColor.g, m_tDisplayedColor.b, m_nDisplayedOpacity};
    // Premultiplied textures need the vertex colour scaled by the opacity as well. Opacity 128
    // gives a factor of about 0.502, so the colour (200, 100, 0) becomes (100, 50, 0), with
    // fractions cut off.
    if (m_bOpacityModifyRGB) {
        float factor = m_nDisplayedOpacity / 255.0f;
        color4.r = static_cast<GLubyte>(color4.r * factor);
        color4.g = static_cast<GLubyte>(color4.g * factor);
        color4.b = static_cast<GLubyte>(color4.b * factor);
    }
    // One corner stands for all four, since they are always given the same colour; an unchanged
    // colour requests no redraw.
    const ccColor4B& shown = m_sQuad.bl.colors;
    if (shown.r != color4.r || shown.g != color4.g || shown.b != color4.b || shown.a != color4.a) {
        CCDisplayChanges::setNeedsDisplay();
    }
    m_sQuad.bl.colors = color4;
    m_sQuad.br.colors = color4;
    m_sQuad.tl.colors = color4;
    m_sQuad.tr.colors = color4;

    if (m_pobBatchNode != NULL) {
        // With a slot the quad is written to the atlas immediately; without one the colour waits
        // in m_sQuad until updateTransform copies it.
        if (m_uAtlasIndex != CCSpriteIndexNotInitialized && m_pobTextureAtlas != NULL) {
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        } else {
            setDirty(true);
        }
    }
}

void CCSprite::setOpacity(GLubyte opacity) {
    CCNodeRGBA::setOpacity(opacity);
    updateColor();
}

void CCSprite::updateDisplayedOpacity(GLubyte parentOpacity) {
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void CCSprite::setColor(const ccColor3B& color3) {
    CCNodeRGBA::setColor(color3);
    updateColor();
}

void CCSprite::updateDisplayedColor(const ccColor3B& parentColor) {
    CCNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify) {
    // The guard avoids rewriting the vertex colours when updateBlendFunc repeats the current
    // setting.
    if (m_bOpacityModifyRGB != modify) {
        m_bOpacityModifyRGB = modify;
        updateColor();
    }
}

bool CCSprite::isOpacityModifyRGB(void) { return m_bOpacityModifyRGB; }

// texture -----------------------------------------------------------------------------------------

void CCSprite::setTexture(CCTexture2D* texture) {
    if (m_pobBatchNode != NULL || m_pobTexture == texture) {
        return;
    }
    // The new texture is retained before the old one is released. The region and texture
    // coordinates are not recomputed here, so a texture of another size needs a setTextureRect
    // call afterwards, as setDisplayFrame makes.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
    CCDisplayChanges::setNeedsDisplay();
    updateBlendFunc();
}

CCTexture2D* CCSprite::getTexture(void) { return m_pobTexture; }

void CCSprite::updateBlendFunc(void) {
    // The blend function and the vertex colours must agree: with GL_ONE as source factor the
    // colours have to carry the opacity already, while with GL_SRC_ALPHA the blending applies it.
    // This replaces a function set earlier through setBlendFunc.
    if (m_pobTexture != NULL && m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc.src = GL_ONE;
        m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        setOpacityModifyRGB(true);
    } else {
        m_sBlendFunc.src = GL_SRC_ALPHA;
        m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        setOpacityModifyRGB(false);
    }
}

// frames ------------------------------------------------------------------------------------------

void CCSprite::setDisplayFrame(CCSpriteFrame* pNewFrame) {
    if (pNewFrame == NULL) {
        return;
    }
    // Stored first because setTextureRect computes the corner offset from it. In a batch
    // setTexture does nothing, so the frame's region is read against the atlas texture.
    m_obUnflippedOffsetPositionFromCenter = pNewFrame->getOffset();
    CCTexture2D* newTexture = pNewFrame->getTexture();
    if (newTexture != m_pobTexture) {
        setTexture(newTexture);
    }
    m_bRectRotated = pNewFrame->isRotated();
    setTextureRect(pNewFrame->getRect(), m_bRectRotated, pNewFrame->getOriginalSize());
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* pFrame) {
    if (pFrame == NULL) {
        return false;
    }
    CCTexture2D* frameTexture = pFrame->getTexture();
    // Textures are compared by GL name, with 0 standing for none, so two objects with the same
    // name count as equal.
    GLuint frameName = frameTexture != NULL ? frameTexture->getName() : 0;
    GLuint ownName = m_pobTexture != NULL ? m_pobTexture->getName() : 0;
    return pFrame->getRect().equals(m_obRect) && frameName == ownName &&
           pFrame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

CCSpriteFrame* CCSprite::displayFrame(void) {
    // The sprite keeps its geometry in points, so every measure is converted to pixels for the
    // frame. The offset passed is the unflipped one, which keeps flips out of the frame.
    return CCSpriteFrame::createWithTexture(m_pobTexture, ccRectPointsToPixels(m_obRect), m_bRectRotated,
                                            ccPointPointsToPixels(m_obUnflippedOffsetPositionFromCenter),
                                            ccSizePointsToPixels(m_obContentSize));
}

void CCSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex) {
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    CCArray* frames = animation != NULL ? animation->getFrames() : NULL;
    // The negative test comes before the cast to unsigned. An index equal to the count is refused
    // as well, as the last valid one is count - 1.
    if (frames == NULL || frameIndex < 0 || static_cast<unsigned int>(frameIndex) >= frames->count()) {
        CCLog("CCSprite::setDisplayFrameWithAnimationName: no frame %d of an animation \"%s\"", frameIndex,
              animationName != NULL ? animationName : "");
        return;
    }
    CCAnimationFrame* frame =
        dynamic_cast<CCAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(frameIndex)));
    if (frame != NULL && frame->getSpriteFrame() != NULL) {
        setDisplayFrame(frame->getSpriteFrame());
    }
}

// drawing -----------------------------------------------------------------------------------------

void CCSprite::draw(void) {
    // Used only by unbatched sprites; the corners are in node space and the shader's built-in
    // uniforms supply the transform.
    ccGLEnable(m_eGLServerState);
    if (m_pShaderProgram != NULL) {
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    ccGLBindTexture2D(m_pobTexture != NULL ? m_pobTexture->getName() : 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    // straight from the quad in client memory
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The attributes are interleaved, so each pointer starts at its field's offset in the first
    // vertex and steps by a whole vertex. With no buffer bound, GL reads these as real addresses
    // and m_sQuad must stay valid until the draw call.
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    // The strip makes two triangles from the four vertices in memory order, so it depends on the
    // order of the corners in the quad structure.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    CC_INCREMENT_GL_DRAWS(1);
}

NS_CC_END
