#ifndef PEL2D_EXTENSIONS_CCSCALE9SPRITE_H
#define PEL2D_EXTENSIONS_CCSCALE9SPRITE_H

// A region of an image stretched to any size with its corners unscaled: four cap insets cut the
// region into a 3 x 3 grid; the corners keep their natural size, the edges stretch along one
// axis and the centre along both. The nine pieces are sprites of one batch node, so the whole
// sprite is one draw call. Every bar and panel background and every button background is one.

#include "ExtensionMacros.h"
#include "base_nodes/CCNode.h"

NS_CC_BEGIN
class CCSprite;
class CCSpriteBatchNode;
class CCSpriteFrame;
NS_CC_END

NS_CC_EXT_BEGIN

class CC_DLL CCScale9Sprite : public CCNodeRGBA {
public:
    /// The tags of the nine pieces in the batch node.
    enum Piece {
        kPieceCentre = 0,
        kPieceTop,
        kPieceLeft,
        kPieceRight,
        kPieceBottom,
        kPieceTopRight,
        kPieceTopLeft,
        kPieceBottomRight,
        kPieceBottomLeft
    };

    CCScale9Sprite();
    virtual ~CCScale9Sprite();

    // creation: a zero rect stands for the whole texture, zero cap insets for the default
    // (thirds of the region); all return autoreleased sprites
    /// An empty node that draws nothing until setSpriteFrame.
    static CCScale9Sprite* create();
    static CCScale9Sprite* create(const char* file);
    static CCScale9Sprite* create(const char* file, CCRect rect);
    static CCScale9Sprite* create(const char* file, CCRect rect, CCRect capInsets);
    static CCScale9Sprite* create(CCRect capInsets, const char* file);
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* spriteFrame);
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets);
    /// Null when the sprite-frame cache has no such frame.
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName);
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets);

    virtual CCSize getOriginalSize();
    virtual CCSize getPreferredSize();
    /// The content size, remembered as the preferred size.
    virtual void setPreferredSize(CCSize size);
    /// The insets as the caller last passed them.
    virtual CCRect getCapInsets();
    /// Rebuilds the pieces with the new insets and keeps the content size.
    virtual void setCapInsets(CCRect capInsets);
    virtual float getInsetLeft();
    virtual void setInsetLeft(float value);
    virtual float getInsetTop();
    virtual void setInsetTop(float value);
    virtual float getInsetRight();
    virtual void setInsetRight(float value);
    virtual float getInsetBottom();
    virtual void setInsetBottom(float value);

    virtual bool initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets);
    virtual bool initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, CCRect capInsets);
    /// A file that cannot be loaded gives an empty sprite that draws nothing.
    virtual bool initWithFile(const char* file, CCRect rect, CCRect capInsets);
    virtual bool initWithFile(const char* file, CCRect rect);
    virtual bool initWithFile(CCRect capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    /// Cuts the region into the nine pieces anew (see the file's comment).
    virtual bool updateWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets);
    /// Shows the frame with the default insets; the content size becomes the frame's.
    virtual void setSpriteFrame(CCSpriteFrame* spriteFrame);

    virtual bool init();
    /// The content size; the pieces move at the next visit.
    virtual void setContentSize(const CCSize& size);
    virtual void visit();

    virtual void setOpacity(GLubyte opacity);
    virtual GLubyte getOpacity();
    virtual void setColor(const ccColor3B& color);
    virtual const ccColor3B& getColor();
    virtual void setOpacityModifyRGB(bool bValue);
    virtual bool isOpacityModifyRGB();

    /// A new autoreleased nine-slice sprite of the same region with other insets, on a batch
    /// node of its own (this sprite keeps its pieces).
    CCScale9Sprite* resizableSpriteWithCapInsets(CCRect capInsets);

    /// The batch node holding the pieces (null while empty).
    CCSpriteBatchNode* getBatchNode() const { return m_pScale9Image; }
    /// A piece by its tag, or null while empty.
    CCSprite* getPiece(Piece piece) const;

protected:
    void updateCapInset();
    void updatePositions();

    CCSize m_originalSize;
    CCSize m_preferredSize;
    CCRect m_capInsets;
    float m_insetLeft;
    float m_insetTop;
    float m_insetRight;
    float m_insetBottom;
    bool m_bSpritesGenerated;
    CCRect m_spriteRect;
    bool m_bSpriteFrameRotated;
    CCRect m_capInsetsInternal;
    bool m_positionsAreDirty;

    CCSpriteBatchNode* m_pScale9Image;
    CCSprite* m_pTopLeft;
    CCSprite* m_pTop;
    CCSprite* m_pTopRight;
    CCSprite* m_pLeft;
    CCSprite* m_pCentre;
    CCSprite* m_pRight;
    CCSprite* m_pBottomLeft;
    CCSprite* m_pBottom;
    CCSprite* m_pBottomRight;

    bool m_bOpacityModifyRGB;
    GLubyte m_cOpacity;
    ccColor3B m_tColorUnmodified;

private:
    void releasePieces();
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCSCALE9SPRITE_H
