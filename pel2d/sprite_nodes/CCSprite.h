#ifndef PEL2D_CCSPRITE_H
#define PEL2D_CCSPRITE_H

// The node that shows a rectangular region of a texture as one quad. Drawn by itself it keeps
// the quad in node space and issues one draw call; added to a sprite batch node (directly or
// below another batched sprite) it draws nothing itself: its quad lives in the batch node's
// atlas, in batch-node space, recomputed by updateTransform when something marked it dirty.
// Regions cut from packed sheets may be trimmed (an offset inside a larger original size) and
// stored rotated by 90 degrees.

#include "base_nodes/CCNode.h"
#include "ccTypes.h"
#include "textures/CCTextureProtocol.h"

NS_CC_BEGIN

class CCSpriteBatchNode;
class CCSpriteFrame;
class CCTexture2D;
class CCTextureAtlas;

/// The atlas index of a sprite that has none.
#define CCSpriteIndexNotInitialized 0xffffffff

class CC_DLL CCSprite : public CCNodeRGBA, public CCTextureProtocol {
public:
    static CCSprite* create();
    /// Null when the image cannot be loaded.
    static CCSprite* create(const char* pszFileName);
    static CCSprite* create(const char* pszFileName, const CCRect& rect);
    static CCSprite* createWithTexture(CCTexture2D* pTexture);
    static CCSprite* createWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    /// Null for a null frame.
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    /// Null when the sprite-frame cache has no frame or alias of that name.
    static CCSprite* createWithSpriteFrameName(const char* pszSpriteFrameName);

    CCSprite(void);
    virtual ~CCSprite(void);

    virtual bool init(void);
    virtual bool initWithTexture(CCTexture2D* pTexture);
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated);
    virtual bool initWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    virtual bool initWithSpriteFrameName(const char* pszSpriteFrameName);
    virtual bool initWithFile(const char* pszFilename);
    virtual bool initWithFile(const char* pszFilename, const CCRect& rect);

    // node overrides: batched sprites mark their quad dirty
    virtual void setVertexZ(float fVertexZ);
    virtual void setScaleX(float fScaleX);
    virtual void setScaleY(float fScaleY);
    virtual void setScale(float fScale);
    virtual void setPosition(const CCPoint& pos);
    virtual void setSkewX(float sx);
    virtual void setSkewY(float sy);
    virtual void setAnchorPoint(const CCPoint& anchor);
    virtual void setVisible(bool bVisible);
    virtual void setRotation(float fRotation);
    virtual void setRotationX(float fRotationX);
    virtual void setRotationY(float fRotationY);
    virtual void ignoreAnchorPointForPosition(bool value);
    using CCNode::setPosition;

    // children: a batched sprite's children must be sprites and join the same batch
    virtual void addChild(CCNode* pChild);
    virtual void addChild(CCNode* pChild, int zOrder);
    virtual void addChild(CCNode* pChild, int zOrder, int tag);
    virtual void removeChild(CCNode* pChild, bool bCleanup);
    virtual void removeAllChildrenWithCleanup(bool bCleanup);
    virtual void reorderChild(CCNode* pChild, int zOrder);
    virtual void sortAllChildren();
    using CCNode::removeChild;

    virtual void draw(void);
    /// Recomputes the atlas quad when dirty (batched sprites), then the children's.
    virtual void updateTransform(void);

    // colour: the vertex colours follow
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual void setColor(const ccColor3B& color3);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    /// Vertex colours premultiplied by the opacity.
    virtual void setOpacityModifyRGB(bool modify);
    virtual bool isOpacityModifyRGB(void);

    /// Ignored while batched (a batched sprite shows the atlas texture).
    virtual void setTexture(CCTexture2D* texture);
    virtual CCTexture2D* getTexture(void);
    virtual void setBlendFunc(ccBlendFunc blendFunc) { m_sBlendFunc = blendFunc; }
    virtual ccBlendFunc getBlendFunc(void) { return m_sBlendFunc; }

    virtual CCSpriteBatchNode* getBatchNode(void);
    /// Joins (non-null) or leaves (null) a batch node; called by the batch node.
    virtual void setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode);

    /// The region in points; untrimmed size = the region's size.
    virtual void setTextureRect(const CCRect& rect);
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    virtual void setVertexRect(const CCRect& rect);

    virtual void setDisplayFrame(CCSpriteFrame* pNewFrame);
    virtual bool isFrameDisplayed(CCSpriteFrame* pFrame);
    /// A new autoreleased frame of what the sprite shows.
    virtual CCSpriteFrame* displayFrame(void);
    /// Shows the sprite frame of the cached animation's frame at the index; nothing when the
    /// animation cache has no animation of that name or the index lies beyond its frames.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);

    virtual bool isDirty(void) { return m_bDirty; }
    virtual void setDirty(bool bDirty) { m_bDirty = bDirty; }

    virtual void setTextureCoords(CCRect rect);
    virtual void updateBlendFunc(void);
    virtual void setReorderChildDirtyRecursively(void);
    virtual void setDirtyRecursively(bool bValue);

    ccV3F_C4B_T2F_Quad getQuad(void) { return m_sQuad; }
    bool isTextureRectRotated(void) { return m_bRectRotated; }
    unsigned int getAtlasIndex(void) { return m_uAtlasIndex; }
    void setAtlasIndex(unsigned int uAtlasIndex) { m_uAtlasIndex = uAtlasIndex; }
    const CCRect& getTextureRect(void) { return m_obRect; }
    CCTextureAtlas* getTextureAtlas(void) { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* pobTextureAtlas) { m_pobTextureAtlas = pobTextureAtlas; }
    const CCPoint& getOffsetPosition(void) { return m_obOffsetPosition; }
    bool shouldBeHidden(void) const { return m_bShouldBeHidden; }

    bool isFlipX(void) { return m_bFlipX; }
    void setFlipX(bool bFlipX);
    bool isFlipY(void) { return m_bFlipY; }
    void setFlipY(bool bFlipY);

protected:
    void updateColor(void);
    /// Marks a batched sprite (and, once, its sprite children) dirty after a transform change.
    void markTransformDirty(void);
    /// The quad positions in node space from the offset and the region's size.
    void setQuadPositionsInNodeSpace(void);

    CCTextureAtlas* m_pobTextureAtlas;  // not retained
    unsigned int m_uAtlasIndex;
    CCSpriteBatchNode* m_pobBatchNode;  // not retained
    bool m_bDirty;
    bool m_bRecursiveDirty;
    bool m_bHasChildren;
    bool m_bShouldBeHidden;
    CCAffineTransform m_transformToBatch;
    ccBlendFunc m_sBlendFunc;
    CCTexture2D* m_pobTexture;  // retained
    CCRect m_obRect;
    bool m_bRectRotated;
    CCPoint m_obOffsetPosition;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    ccV3F_C4B_T2F_Quad m_sQuad;
    bool m_bOpacityModifyRGB;
    bool m_bFlipX;
    bool m_bFlipY;
};

NS_CC_END

#endif  // PEL2D_CCSPRITE_H
