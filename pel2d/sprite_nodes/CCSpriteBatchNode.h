#ifndef PEL2D_CCSPRITEBATCHNODE_H
#define PEL2D_CCSPRITEBATCHNODE_H

// Draws all its sprite children, and all their sprite descendants, from one texture with one
// draw call. It owns a texture atlas with one quad per batched sprite and a flat list of the
// batched sprites in atlas order, kept equal to the order the tree's z orders give (for every
// sprite: its children of negative z, the sprite, then its other children). The sprites compute
// their own quads; the batch node keeps indices and membership, re-sorts lazily and draws.

#include "base_nodes/CCNode.h"
#include "ccTypes.h"
#include "textures/CCTextureProtocol.h"

NS_CC_BEGIN

class CCSprite;
class CCTexture2D;
class CCTextureAtlas;

/// Quads of an atlas made with capacity 0.
#define kDefaultSpriteBatchCapacity 29

class CC_DLL CCSpriteBatchNode : public CCNode, public CCTextureProtocol {
public:
    CCSpriteBatchNode();
    virtual ~CCSpriteBatchNode();

    static CCSpriteBatchNode* createWithTexture(CCTexture2D* tex, unsigned int capacity);
    static CCSpriteBatchNode* createWithTexture(CCTexture2D* tex);
    /// Null when the image cannot be loaded.
    static CCSpriteBatchNode* create(const char* fileImage, unsigned int capacity);
    static CCSpriteBatchNode* create(const char* fileImage);

    bool initWithTexture(CCTexture2D* tex, unsigned int capacity);
    /// False when the image cannot be loaded.
    bool initWithFile(const char* fileImage, unsigned int capacity);
    /// An empty texture and the default capacity.
    virtual bool init();

    CCTextureAtlas* getTextureAtlas(void) { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* textureAtlas);
    /// Every batched sprite, in atlas order.
    CCArray* getDescendants(void) { return m_pobDescendants; }

    virtual CCTexture2D* getTexture(void);
    virtual void setTexture(CCTexture2D* texture);
    virtual void setBlendFunc(ccBlendFunc blendFunc);
    virtual ccBlendFunc getBlendFunc(void);

    // tree operations: the children (and their descendants) must be sprites
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void sortAllChildren();
    using CCNode::removeChild;
    void removeChildAtIndex(unsigned int index, bool doCleanup);

    /// Sorts when needed, then draws the whole batch under the node's transform; the children
    /// are never visited.
    virtual void visit(void);
    /// Updates the dirty quads and draws every quad in one call.
    virtual void draw(void);

    /// Whether the atlas can take count more quads (it grows as needed, up to its limit).
    bool canTakeQuads(unsigned int count);
    /// Whether the atlas can take the sprite and every sprite below it.
    bool canTakeSubtree(CCSprite* sprite);

    // atlas bookkeeping, used by batched sprites and by subclasses that place quads themselves
    void insertChild(CCSprite* child, unsigned int index);
    void appendChild(CCSprite* sprite);
    void removeSpriteFromAtlas(CCSprite* sprite);
    /// Gives the sprites below the parent (a sprite or this node) their atlas indices in tree
    /// order from the index; returns the next free index.
    unsigned int rebuildIndexInOrder(CCNode* parent, unsigned int index);
    unsigned int highestAtlasIndexInChild(CCSprite* sprite);
    unsigned int lowestAtlasIndexInChild(CCSprite* sprite);
    unsigned int atlasIndexForChild(CCSprite* sprite, int z);
    /// Marks the batch for re-sorting at the next visit.
    void reorderBatch(bool reorder);

protected:
    /// The sprite's quad at the index, outside the tree and the descendants.
    void insertQuadFromSprite(CCSprite* sprite, unsigned int index);
    void updateQuadFromSprite(CCSprite* sprite, unsigned int index);
    /// Adds the sprite to the tree and the descendants (atlas index = z) without a quad.
    CCSpriteBatchNode* addSpriteWithoutQuad(CCSprite* child, unsigned int z, int aTag);

    void updateAtlasIndex(CCSprite* sprite, int* curIndex);
    void swap(int oldIndex, int newIndex);
    void updateBlendFunc();
    /// Grows the atlas by about a third; false when it cannot grow.
    bool increaseAtlasCapacity();
    /// Grows the atlas until the index lies inside it with a free place; false when it cannot.
    bool makeRoomForIndex(unsigned int index);

    CCTextureAtlas* m_pobTextureAtlas;
    ccBlendFunc m_blendFunc;
    CCArray* m_pobDescendants;
};

NS_CC_END

#endif  // PEL2D_CCSPRITEBATCHNODE_H
