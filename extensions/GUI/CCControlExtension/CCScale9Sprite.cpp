// The nine-slice sprite: cutting a region into nine pieces of one batch node, and laying the
// pieces out for the content size at the next visit.
//
// Rebuild (updateWithBatchNode): the old pieces and every child go; the region (the whole
// texture for a zero rect) is cut by the internal insets (the given ones, or thirds) into the
// nine regions, each a sprite of the batch node's texture (a region of a rotated frame is turned
// a quarter turn about the sheet's axes); the content size becomes the region's size, and the
// colour and opacity of earlier pieces carry over.
#include "CCScale9Sprite.h"

#include "platform/CCCommon.h"
#include "support/CCPointExtension.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

// Draws a resizable image whose corners keep their size while the edges and the centre stretch.
// The create functions run an initialiser, and these lead to initWithBatchNode, which hands any
// image to updateWithBatchNode for cutting; new insets or a new frame go through the same rebuild.
// Size changes only mark the layout as stale, and visit() brings the pieces into place before
// drawing. Colour and opacity are stored in the sprite and passed to the pieces, so they can be
// read without an image and given again to newly cut pieces.
NS_CC_EXT_BEGIN

namespace {

// One quad for each of the nine pieces.
const unsigned int kBatchCapacity = 9;

// Shared by the create functions: runs the given initialiser on a new sprite, returns it
// autoreleased on success, and deletes it and returns null on failure.
template <class Init>
CCScale9Sprite* createWith(Init init) {
    CCScale9Sprite* sprite = new CCScale9Sprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return NULL;
}

// A sprite of a region of the texture, rotated or not.
CCSprite* pieceSprite(CCTexture2D* texture, const CCRect& region, bool rotated) {
    CCSprite* sprite = new CCSprite();
    sprite->initWithTexture(texture, region, rotated);
    sprite->autorelease();
    return sprite;
}

}  // namespace

CCScale9Sprite::CCScale9Sprite()
    : m_insetLeft(0),
      m_insetTop(0),
      m_insetRight(0),
      m_insetBottom(0),
      m_bSpritesGenerated(false),
      m_bSpriteFrameRotated(false),
      m_positionsAreDirty(false),
      m_pScale9Image(NULL),
      m_pTopLeft(NULL),
      m_pTop(NULL),
      m_pTopRight(NULL),
      m_pLeft(NULL),
      m_pCentre(NULL),
      m_pRight(NULL),
      m_pBottomLeft(NULL),
      m_pBottom(NULL),
      m_pBottomRight(NULL),
      m_bOpacityModifyRGB(false),
      m_cOpacity(255),
      m_tColorUnmodified(ccWHITE) {}

CCScale9Sprite::~CCScale9Sprite() {
    // The pieces are held twice, by this sprite and by the batch node's child list, so both the
    // pieces and the batch node have to be let go here.
    releasePieces();
    CC_SAFE_RELEASE(m_pScale9Image);
}

// Also clears the pointers, which is how updatePositions and getPiece can tell that there is no
// image. The batch node's own hold on the pieces is not touched.
void CCScale9Sprite::releasePieces() {
    CC_SAFE_RELEASE_NULL(m_pTopLeft);
    CC_SAFE_RELEASE_NULL(m_pTop);
    CC_SAFE_RELEASE_NULL(m_pTopRight);
    CC_SAFE_RELEASE_NULL(m_pLeft);
    CC_SAFE_RELEASE_NULL(m_pCentre);
    CC_SAFE_RELEASE_NULL(m_pRight);
    CC_SAFE_RELEASE_NULL(m_pBottomLeft);
    CC_SAFE_RELEASE_NULL(m_pBottom);
    CC_SAFE_RELEASE_NULL(m_pBottomRight);
}

// creation ---------------------------------------------------------------------------------

CCScale9Sprite* CCScale9Sprite::create() {
    return createWith([](CCScale9Sprite* s) { return s->init(); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file) {
    return createWith([file](CCScale9Sprite* s) { return s->initWithFile(file); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect) {
    return createWith([file, rect](CCScale9Sprite* s) { return s->initWithFile(file, rect); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect, CCRect capInsets) {
    return createWith([file, rect, capInsets](CCScale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

// The order of the arguments carries the meaning: a rectangle before the file name is the cap
// insets on the whole texture, while one after it is the region to cut.
CCScale9Sprite* CCScale9Sprite::create(CCRect capInsets, const char* file) {
    return createWith([file, capInsets](CCScale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    return createWith([spriteFrame](CCScale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets) {
    return createWith(
        [spriteFrame, capInsets](CCScale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName) {
    CCScale9Sprite* sprite =
        createWith([spriteFrameName](CCScale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
    if (sprite == NULL) {
        CCLog("Could not allocate CCScale9Sprite()");
    }
    return sprite;
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets) {
    return createWith([spriteFrameName, capInsets](CCScale9Sprite* s) {
        return s->initWithSpriteFrameName(spriteFrameName, capInsets);
    });
}

// initialisers -----------------------------------------------------------------------------

bool CCScale9Sprite::init() { return initWithBatchNode(NULL, CCRectZero, CCRectZero); }

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, CCRect capInsets) {
    return initWithBatchNode(batchnode, rect, false, capInsets);
}

// A null batch node still counts as success and gives an empty sprite, which setSpriteFrame can
// fill later. The anchor point is moved to the centre only when there is an image.
bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets) {
    if (batchnode != NULL) {
        updateWithBatchNode(batchnode, rect, rotated, capInsets);
        setAnchorPoint(ccp(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

// Reports success even when the image is missing, so the file-based create functions return an
// empty sprite in that case. The frame-based initialisers below return false instead, and their
// create functions give null.
bool CCScale9Sprite::initWithFile(const char* file, CCRect rect, CCRect capInsets) {
    // An image that cannot be loaded leaves no batch node: the sprite stays empty.
    CCSpriteBatchNode* batchnode = file != NULL ? CCSpriteBatchNode::create(file, kBatchCapacity) : NULL;
    if (batchnode != NULL && batchnode->getTexture() == NULL) {
        batchnode = NULL;
    }
    return initWithBatchNode(batchnode, rect, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect) { return initWithFile(file, rect, CCRectZero); }

bool CCScale9Sprite::initWithFile(CCRect capInsets, const char* file) {
    return initWithFile(file, CCRectZero, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file) { return initWithFile(file, CCRectZero); }

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets) {
    if (spriteFrame == NULL || spriteFrame->getTexture() == NULL) {
        return false;
    }
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kBatchCapacity);
    // The frame's rotation flag has to travel with its rectangle, as the cutting of the region
    // depends on it.
    return initWithBatchNode(batchnode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets) {
    if (spriteFrameName == NULL) {
        return false;
    }
    // Looks only in the shared frame cache, so the sheet holding the frame has to be loaded
    // beforehand.
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (frame == NULL) {
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, CCRectZero);
}

// rebuild ----------------------------------------------------------------------------------

bool CCScale9Sprite::updateWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets) {
    // Read now and given to the new pieces at the end of a repeated build, since freshly made
    // sprites know nothing of the colour and opacity set on the old ones.
    GLubyte opacity = getOpacity();
    ccColor3B color = getColor();

    // On a rebuild with the same batch node this takes the node out of the child list, yet it
    // survives through the reference held in m_pScale9Image and is added again below.
    removeAllChildrenWithCleanup(true);
    releasePieces();

    // A different node is retained before the old one is released; the same node keeps its single
    // reference.
    if (m_pScale9Image != batchnode) {
        CC_SAFE_RETAIN(batchnode);
        CC_SAFE_RELEASE(m_pScale9Image);
        m_pScale9Image = batchnode;
    }
    if (m_pScale9Image == NULL) {
        // The old pieces are gone by now, so a null batch node leaves the sprite empty.
        return false;
    }
    // A batch node that is used again still has the pieces of the last cut as children; they would
    // be drawn along with the new ones.
    m_pScale9Image->removeAllChildrenWithCleanup(true);

    CCTexture2D* texture = m_pScale9Image->getTexture();
    // Keeps the insets as they were asked for, while m_capInsetsInternal holds those used. With no
    // insets given, getCapInsets therefore returns the zero rectangle although the image is cut in
    // thirds.
    m_capInsets = capInsets;
    if (rect.equals(CCRectZero) && texture != NULL) {
        CCSize textureSize = texture->getContentSize();
        rect = CCRect(0, 0, textureSize.width, textureSize.height);
    }

    m_spriteRect = rect;
    m_bSpriteFrameRotated = rotated;
    m_originalSize = rect.size;
    m_preferredSize = m_originalSize;
    m_capInsetsInternal = capInsets;
    float w = rect.size.width;
    float h = rect.size.height;
    if (m_capInsetsInternal.equals(CCRectZero)) {
        m_capInsetsInternal = CCRect(w / 3, h / 3, w / 3, h / 3);
    }

    // The insets describe the stretchable centre, and the borders are what remains around it. A
    // region of 100 by 60 with insets (20, 10, 50, 30) gives widths 20, 50 and 30 and heights 10,
    // 30 and 20.
    float left_w = m_capInsetsInternal.origin.x;
    float center_w = m_capInsetsInternal.size.width;
    float right_w = w - (left_w + center_w);
    float top_h = m_capInsetsInternal.origin.y;
    float center_h = m_capInsetsInternal.size.height;
    float bottom_h = h - (top_h + center_h);

    // the nine regions, relative to the region (y downward)
    CCRect centerbounds(left_w, top_h, center_w, center_h);
    // In the same example the top right piece is (70, 0, 30, 10) and the bottom right one (70, 40,
    // 30, 20).
    CCRect righttopbounds(left_w + center_w, 0, right_w, top_h);
    CCRect lefttopbounds(0, 0, left_w, top_h);
    CCRect rightcenterbounds(left_w + center_w, top_h, right_w, center_h);
    CCRect leftcenterbounds(0, top_h, left_w, center_h);
    CCRect rightbottombounds(left_w + center_w, top_h + center_h, right_w, bottom_h);
    CCRect leftbottombounds(0, top_h + center_h, left_w, bottom_h);
    CCRect centertopbounds(left_w, 0, center_w, top_h);
    CCRect centerbottombounds(left_w, top_h + center_h, center_w, bottom_h);

    CCRect* regions[] = {&centerbounds,      &righttopbounds,   &lefttopbounds,   &rightcenterbounds, &leftcenterbounds,
                         &rightbottombounds, &leftbottombounds, &centertopbounds, &centerbottombounds};
    // Moves the rectangles in place from the region's own coordinates to those of the texture, so
    // they must not be used as relative ones after this loop.
    for (CCRect* region : regions) {
        if (!rotated) {
            region->origin.x += rect.origin.x;
            region->origin.y += rect.origin.y;
        } else {
            // the region turned a quarter turn about the sheet's axes
            float x = region->origin.x;
            float y = region->origin.y;
            // Both old coordinates are saved first because this line overwrites one that the next
            // needs. For a 100 by 60 region at (200, 100), the top right piece (70, 0, 30, 10)
            // moves to x = 200 + 60 - 0 - 10 = 250 and y = 100 + 70 = 170. Its size stays in
            // upright measure; the rotated flag passed to pieceSprite accounts for the turn.
            region->origin.x = rect.origin.x + rect.size.height - y - region->size.height;
            region->origin.y = rect.origin.y + x;
        }
    }

    m_pCentre = pieceSprite(texture, centerbounds, rotated);
    m_pTop = pieceSprite(texture, centertopbounds, rotated);
    m_pBottom = pieceSprite(texture, centerbottombounds, rotated);
    m_pLeft = pieceSprite(texture, leftcenterbounds, rotated);
    m_pRight = pieceSprite(texture, rightcenterbounds, rotated);
    m_pTopLeft = pieceSprite(texture, lefttopbounds, rotated);
    m_pTopRight = pieceSprite(texture, righttopbounds, rotated);
    m_pBottomLeft = pieceSprite(texture, leftbottombounds, rotated);
    m_pBottomRight = pieceSprite(texture, rightbottombounds, rotated);
    CCSprite* pieces[] = {m_pCentre,  m_pTop,      m_pBottom,     m_pLeft,       m_pRight,
                          m_pTopLeft, m_pTopRight, m_pBottomLeft, m_pBottomRight};
    // pieceSprite returns autoreleased objects, so the member pointers need references of their
    // own, which releasePieces gives back.
    for (CCSprite* piece : pieces) {
        piece->retain();
    }

    // The z order puts the edges above the centre and the corners above the edges, which decides
    // what shows where neighbours overlap. The tags are the Piece values.
    m_pScale9Image->addChild(m_pCentre, 0, kPieceCentre);
    m_pScale9Image->addChild(m_pTop, 1, kPieceTop);
    m_pScale9Image->addChild(m_pBottom, 1, kPieceBottom);
    m_pScale9Image->addChild(m_pLeft, 1, kPieceLeft);
    m_pScale9Image->addChild(m_pRight, 1, kPieceRight);
    m_pScale9Image->addChild(m_pTopLeft, 2, kPieceTopLeft);
    m_pScale9Image->addChild(m_pTopRight, 2, kPieceTopRight);
    m_pScale9Image->addChild(m_pBottomLeft, 2, kPieceBottomLeft);
    m_pScale9Image->addChild(m_pBottomRight, 2, kPieceBottomRight);

    // Goes through the override below, which also marks the positions as stale, so the new pieces
    // are laid out at the next visit.
    setContentSize(rect.size);
    addChild(m_pScale9Image, 0);

    if (m_bSpritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    m_bSpritesGenerated = true;
    return true;
}

// The pointer is borrowed, and null while there is no image. A rebuild replaces all the pieces, so
// fetch it again after changing the insets or the frame.
CCSprite* CCScale9Sprite::getPiece(Piece piece) const {
    switch (piece) {
    case kPieceCentre:
        return m_pCentre;
    case kPieceTop:
        return m_pTop;
    case kPieceLeft:
        return m_pLeft;
    case kPieceRight:
        return m_pRight;
    case kPieceBottom:
        return m_pBottom;
    case kPieceTopRight:
        return m_pTopRight;
    case kPieceTopLeft:
        return m_pTopLeft;
    case kPieceBottomRight:
        return m_pBottomRight;
    case kPieceBottomLeft:
        return m_pBottomLeft;
    }
    return NULL;
}

// layout -----------------------------------------------------------------------------------

void CCScale9Sprite::updatePositions() {
    // The nine pieces are made and released together, so testing these five is enough to know that
    // the others exist.
    if (m_pTopLeft == NULL || m_pTopRight == NULL || m_pBottomRight == NULL || m_pBottomLeft == NULL ||
        m_pCentre == NULL) {
        return;
    }
    CCSize size = m_obContentSize;

    // The centre gets what the corners leave over. With the corners of the 100 by 60 example (20
    // and 30 wide, 10 and 20 high) and a content size of 200 by 90, that is 150 by 60; the centre
    // of 50 by 30 is scaled by 3 and 2.
    float sizableWidth = size.width - m_pTopLeft->getContentSize().width - m_pTopRight->getContentSize().width;
    float sizableHeight = size.height - m_pTopLeft->getContentSize().height - m_pBottomRight->getContentSize().height;
    float horizontalScale = sizableWidth / m_pCentre->getContentSize().width;
    float verticalScale = sizableHeight / m_pCentre->getContentSize().height;
    m_pCentre->setScaleX(horizontalScale);
    m_pCentre->setScaleY(verticalScale);

    float rescaledWidth = m_pCentre->getContentSize().width * horizontalScale;
    float rescaledHeight = m_pCentre->getContentSize().height * verticalScale;
    float leftWidth = m_pBottomLeft->getContentSize().width;
    float bottomHeight = m_pBottomLeft->getContentSize().height;

    CCSprite* pieces[] = {m_pBottomLeft, m_pBottomRight, m_pTopLeft, m_pTopRight, m_pLeft,
                          m_pRight,      m_pBottom,      m_pTop,     m_pCentre};
    // With the anchor at the lower left, a position is the piece's corner, and scaling extends the
    // piece right and up without moving that corner.
    for (CCSprite* piece : pieces) {
        piece->setAnchorPoint(ccp(0, 0));
    }

    m_pBottomLeft->setPosition(ccp(0, 0));
    // In the example the right column starts at 20 + 150 = 170 and the top row at 20 + 60 = 80, so
    // the top right corner, 30 by 10, ends exactly at (200, 90).
    m_pBottomRight->setPosition(ccp(leftWidth + rescaledWidth, 0));
    m_pTopLeft->setPosition(ccp(0, bottomHeight + rescaledHeight));
    m_pTopRight->setPosition(ccp(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));

    // The side pieces stretch only in height, and the bottom and top ones only in width, so a
    // border keeps its thickness; the corners are not scaled at all.
    m_pLeft->setPosition(ccp(0, bottomHeight));
    m_pLeft->setScaleY(verticalScale);
    m_pRight->setPosition(ccp(leftWidth + rescaledWidth, bottomHeight));
    m_pRight->setScaleY(verticalScale);
    m_pBottom->setPosition(ccp(leftWidth, 0));
    m_pBottom->setScaleX(horizontalScale);
    m_pTop->setPosition(ccp(leftWidth, bottomHeight + rescaledHeight));
    m_pTop->setScaleX(horizontalScale);

    m_pCentre->setPosition(ccp(leftWidth, bottomHeight));
}

void CCScale9Sprite::setContentSize(const CCSize& size) {
    CCNode::setContentSize(size);
    // Layout waits for visit(), so several size changes before a frame cost one pass. Until then
    // the pieces keep their former positions and scales.
    m_positionsAreDirty = true;
}

void CCScale9Sprite::visit() {
    // Has to come before the base class call, which draws the children.
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    CCNodeRGBA::visit();
}

// sizing and insets ------------------------------------------------------------------------

CCSize CCScale9Sprite::getOriginalSize() { return m_originalSize; }

CCSize CCScale9Sprite::getPreferredSize() { return m_preferredSize; }

void CCScale9Sprite::setPreferredSize(CCSize size) {
    setContentSize(size);
    m_preferredSize = size;
}

CCRect CCScale9Sprite::getCapInsets() { return m_capInsets; }

void CCScale9Sprite::setCapInsets(CCRect capInsets) {
    if (m_pScale9Image == NULL) {
        // With no image there is nothing to cut, so the insets are only stored.
        m_capInsets = capInsets;
        return;
    }
    // The rebuild resets the content size to that of the region, so the present size is saved here
    // and set again afterwards.
    CCSize contentSize = m_obContentSize;
    updateWithBatchNode(m_pScale9Image, m_spriteRect, m_bSpriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

void CCScale9Sprite::updateCapInset() {
    CCRect insets;
    // Four zero insets stand for none given, and the rebuild then falls back to thirds.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0) {
        insets = CCRectZero;
    } else if (m_bSpriteFrameRotated) {
        insets = CCRect(m_insetBottom, m_insetLeft, m_spriteRect.size.width - m_insetRight - m_insetLeft,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    } else {
        // Turns distances from the edges into the centre rectangle: left 20, top 10, right 30 and
        // bottom 20 on a 100 by 60 region give (20, 10, 50, 30).
        insets = CCRect(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

float CCScale9Sprite::getInsetLeft() { return m_insetLeft; }
float CCScale9Sprite::getInsetTop() { return m_insetTop; }
float CCScale9Sprite::getInsetRight() { return m_insetRight; }
float CCScale9Sprite::getInsetBottom() { return m_insetBottom; }

// Each of the four inset setters recuts the image at once, using the current values of the other
// three.
void CCScale9Sprite::setInsetLeft(float value) {
    m_insetLeft = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetTop(float value) {
    m_insetTop = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetRight(float value) {
    m_insetRight = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetBottom(float value) {
    m_insetBottom = value;
    updateCapInset();
}

void CCScale9Sprite::setSpriteFrame(CCSpriteFrame* spriteFrame) {
    // A missing frame, or one without a texture, leaves the present image as it is.
    if (spriteFrame == NULL || spriteFrame->getTexture() == NULL) {
        return;
    }
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kBatchCapacity);
    // The new frame is cut in thirds and the content size becomes that of its region, so a caller
    // who wants another size has to set it after this call.
    updateWithBatchNode(batchnode, spriteFrame->getRect(), spriteFrame->isRotated(), CCRectZero);
    // Written directly, because each setter would start another rebuild.
    m_insetLeft = 0;
    m_insetTop = 0;
    m_insetRight = 0;
    m_insetBottom = 0;
}

// Makes an autoreleased sprite of the same region and rotation with other insets, or null when
// there is no image. The copy starts at the region's size with default colour and opacity; those
// set here are not handed on.
CCScale9Sprite* CCScale9Sprite::resizableSpriteWithCapInsets(CCRect capInsets) {
    if (m_pScale9Image == NULL || m_pScale9Image->getTexture() == NULL) {
        return NULL;
    }
    // A batch node of its own on the same texture: the copy's rebuild must not take ours.
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(m_pScale9Image->getTexture(), kBatchCapacity);
    CCSpriteBatchNode* own = batchnode;
    CCRect rect = m_spriteRect;
    bool rotated = m_bSpriteFrameRotated;
    return createWith([own, rect, rotated, capInsets](CCScale9Sprite* s) {
        return s->initWithBatchNode(own, rect, rotated, capInsets);
    });
}

// colour -----------------------------------------------------------------------------------

namespace {

// Calls f with each part of the image that takes colour and opacity; nothing
// before the image is made.
template <class F>
void forEachRGBAPart(CCSpriteBatchNode* image, F f) {
    if (image == NULL) {
        return;
    }
    CCObject* child = NULL;
    // Walks the batch node's children, so nodes that a caller added to the sprite itself are not
    // reached. The cast skips a child that does not take colour.
    CCARRAY_FOREACH(image->getChildren(), child) {
        CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child);
        if (rgba != NULL) {
            f(rgba);
        }
    }
}

}  // namespace

void CCScale9Sprite::setOpacity(GLubyte opacity) {
    // Stored before the pieces are reached, so the value is kept even without an image and a later
    // rebuild can read it back.
    m_cOpacity = opacity;
    forEachRGBAPart(m_pScale9Image, [&](CCRGBAProtocol* rgba) { rgba->setOpacity(opacity); });
}

GLubyte CCScale9Sprite::getOpacity() { return m_cOpacity; }

void CCScale9Sprite::setColor(const ccColor3B& color) {
    m_tColorUnmodified = color;
    forEachRGBAPart(m_pScale9Image, [&](CCRGBAProtocol* rgba) { rgba->setColor(color); });
}

const ccColor3B& CCScale9Sprite::getColor() { return m_tColorUnmodified; }

void CCScale9Sprite::setOpacityModifyRGB(bool bValue) {
    m_bOpacityModifyRGB = bValue;
    forEachRGBAPart(m_pScale9Image, [&](CCRGBAProtocol* rgba) { rgba->setOpacityModifyRGB(bValue); });
}

bool CCScale9Sprite::isOpacityModifyRGB() { return m_bOpacityModifyRGB; }

NS_CC_EXT_END
