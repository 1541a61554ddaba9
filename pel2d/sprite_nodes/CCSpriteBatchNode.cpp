// The sprite batch node: atlas membership, ordering and the single draw call.
#include "CCSpriteBatchNode.h"

#include <algorithm>

#include "effects/CCGrid.h"
#include "kmath.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

// Keeps a flat list of sprites and a texture atlas in step, so that a tree of sprites is drawn
// with one call. Adding a child appends its whole subtree to the end of both and marks the batch
// dirty. The next visit sorts the tree, walks it to give each sprite its final place, swaps list
// entries and quads to match, lets the children refresh their quads and draws. Removal closes the
// gap at once, without waiting for a visit. An init method must succeed before children are added,
// because the atlas and the list do not exist until then.
NS_CC_BEGIN

namespace {

// Number of sprites in a subtree (the sprite and every sprite below it).
unsigned int countSprites(CCSprite* sprite) {
    // The recursion takes the same branches as appendChild, so the count equals the quads an add
    // will need. A sprite with two child sprites, one of which has a child of its own, gives 4. A
    // child that is no sprite is skipped together with everything below it.
    unsigned int count = 1;
    CCObject* child = NULL;
    CCARRAY_FOREACH(sprite->getChildren(), child) {
        CCSprite* childSprite = dynamic_cast<CCSprite*>(child);
        if (childSprite != NULL) {
            count += countSprites(childSprite);
        }
    }
    return count;
}

// Reads the backing array without a range or type check: the index must be below the count and the
// array must hold only sprites.
CCSprite* spriteAt(CCArray* array, unsigned int index) { return static_cast<CCSprite*>(array->data->arr[index]); }

}  // namespace

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* tex, unsigned int capacity) {
    // The object is handed to the autorelease pool only after init succeeds; on failure nobody
    // else holds it, so it is deleted directly.
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    if (batchNode->initWithTexture(tex, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return NULL;
}

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* tex) {
    return createWithTexture(tex, kDefaultSpriteBatchCapacity);
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* fileImage, unsigned int capacity) {
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    if (batchNode->initWithFile(fileImage, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return NULL;
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* fileImage) {
    return create(fileImage, kDefaultSpriteBatchCapacity);
}

// Atlas and descendants stay null until an init succeeds, which is why the destructor has to cope
// with both being null.
CCSpriteBatchNode::CCSpriteBatchNode() : m_pobTextureAtlas(NULL), m_pobDescendants(NULL) {
    m_blendFunc.src = GL_ONE;
    m_blendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
}

CCSpriteBatchNode::~CCSpriteBatchNode() {
    // sprites that outlive the batch (held elsewhere) must not point at it
    CCObject* object = NULL;
    CCARRAY_FOREACH(m_pobDescendants, object) { static_cast<CCSprite*>(object)->setBatchNode(NULL); }
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    CC_SAFE_RELEASE(m_pobDescendants);
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* tex, unsigned int capacity) {
    // Starts from the blend for premultiplied alpha, which updateBlendFunc below replaces only if
    // the texture needs it. This also clears a blend left by an earlier init.
    m_blendFunc.src = GL_ONE;
    m_blendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    if (capacity == 0) {
        capacity = kDefaultSpriteBatchCapacity;
    }
    // The clamp follows the default, so a larger request yields an atlas at the limit instead of a
    // failure.
    capacity = std::min<unsigned int>(capacity, kCCTextureAtlasMaxQuads);

    CC_SAFE_RELEASE(m_pobTextureAtlas);
    m_pobTextureAtlas = new CCTextureAtlas();
    if (!m_pobTextureAtlas->initWithTexture(tex, capacity)) {
        // The pointer is cleared as well as released, otherwise the destructor would release the
        // same atlas a second time.
        CC_SAFE_RELEASE_NULL(m_pobTextureAtlas);
        return false;
    }
    // Must come after the atlas is initialised, since the texture is read back through it.
    updateBlendFunc();

    CC_SAFE_RELEASE(m_pChildren);
    m_pChildren = new CCArray();
    // Both lists are sized like the atlas, so they need not grow before the atlas does.
    m_pChildren->initWithCapacity(capacity);
    CC_SAFE_RELEASE(m_pobDescendants);
    m_pobDescendants = new CCArray();
    m_pobDescendants->initWithCapacity(capacity);

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCSpriteBatchNode::initWithFile(const char* fileImage, unsigned int capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileImage);
    if (texture == NULL) {
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool CCSpriteBatchNode::init() {
    CCTexture2D* texture = new CCTexture2D();
    texture->autorelease();
    // Capacity 0 makes initWithTexture pick the default.
    return initWithTexture(texture, 0);
}

void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* textureAtlas) {
    if (textureAtlas != m_pobTextureAtlas) {
        // The new atlas is retained before the old one is released, in case the old one holds the
        // last reference to something the new one needs. The descendants and their indices are not
        // touched, so the caller must supply quads that match them.
        CC_SAFE_RETAIN(textureAtlas);
        CC_SAFE_RELEASE(m_pobTextureAtlas);
        m_pobTextureAtlas = textureAtlas;
    }
}

CCTexture2D* CCSpriteBatchNode::getTexture(void) {
    return m_pobTextureAtlas != NULL ? m_pobTextureAtlas->getTexture() : NULL;
}

void CCSpriteBatchNode::setTexture(CCTexture2D* texture) {
    if (m_pobTextureAtlas != NULL) {
        m_pobTextureAtlas->setTexture(texture);
        // Runs after the atlas has the new texture. It may overwrite a blend chosen by the caller,
        // so a custom setBlendFunc belongs after setTexture.
        updateBlendFunc();
    }
}

void CCSpriteBatchNode::setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }

ccBlendFunc CCSpriteBatchNode::getBlendFunc(void) { return m_blendFunc; }

void CCSpriteBatchNode::updateBlendFunc() {
    CCTexture2D* texture = getTexture();
    // Colours that are not premultiplied have to be scaled by their alpha while blending. A source
    // of 0.8 with alpha 0.5 over 0.2 gives 0.8 x 0.5 + 0.2 x 0.5 = 0.5; with GL_ONE it would give
    // 0.9.
    if (texture != NULL && !texture->hasPremultipliedAlpha()) {
        m_blendFunc.src = GL_SRC_ALPHA;
        m_blendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

bool CCSpriteBatchNode::canTakeQuads(unsigned int count) {
    if (m_pobTextureAtlas == NULL) {
        return false;
    }
    unsigned int total = m_pobTextureAtlas->getTotalQuads();
    // Compares the count with the room left instead of adding it to the total, so a huge count
    // cannot wrap round. The first test keeps the subtraction from going below zero.
    return total <= kCCTextureAtlasMaxQuads && count <= kCCTextureAtlasMaxQuads - total;
}

bool CCSpriteBatchNode::canTakeSubtree(CCSprite* sprite) { return canTakeQuads(countSprites(sprite)); }

bool CCSpriteBatchNode::increaseAtlasCapacity() {
    unsigned int capacity = m_pobTextureAtlas->getCapacity();
    // Grows by a third, in integers: 29 becomes 30 x 4 / 3 = 40. The added 1 matters for tiny
    // atlases, as capacities 0, 1 and 2 would otherwise stay where they are.
    unsigned int quantity = std::min<unsigned int>((capacity + 1) * 4 / 3, kCCTextureAtlasMaxQuads);
    // True once the limit is reached; reporting failure here is what ends the loop in
    // makeRoomForIndex.
    if (quantity <= capacity) {
        return false;
    }
    return m_pobTextureAtlas->resizeCapacity(quantity);
}

bool CCSpriteBatchNode::makeRoomForIndex(unsigned int index) {
    // One step may not be enough: from capacity 29, index 50 needs 40 and then 54. The second
    // condition also grows a full atlas when the index already lies inside it, because an
    // insertion needs a free place.
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity()) {
            return false;
        }
    }
    return true;
}

// tree operations ---------------------------------------------------------------------------------

void CCSpriteBatchNode::addChild(CCNode* child) { CCNode::addChild(child); }

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder) { CCNode::addChild(child, zOrder); }

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (sprite == NULL) {
        CCLog("CCSpriteBatchNode::addChild: a batch node takes only sprites");
        return;
    }
    // Room for the whole subtree is checked before the tree changes, so a refused sprite leaves
    // both tree and atlas as they were.
    if (!canTakeSubtree(sprite)) {
        CCLog("CCSpriteBatchNode::addChild: the atlas is full");
        return;
    }
    CCNode::addChild(child, zOrder, tag);
    // The base class decides whether the child is accepted; only a sprite that really became a
    // child gets a quad.
    if (child->getParent() == this) {
        appendChild(sprite);
    }
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder) {
    // An unchanged z order returns early and so causes no needless re-sort.
    if (child == NULL || zOrder == child->getZOrder()) {
        return;
    }
    CCNode::reorderChild(child, zOrder);
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (sprite == NULL || child->getParent() != this) {
        return;
    }
    // The atlas goes first, while the tree still keeps the sprite and its children alive; the base
    // call may release the last reference.
    removeSpriteFromAtlas(sprite);
    CCNode::removeChild(sprite, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(unsigned int index, bool doCleanup) {
    if (m_pChildren == NULL || index >= m_pChildren->count()) {
        return;
    }
    // Goes through removeChild so that the quads and indices are updated along with the tree.
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), doCleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    CCObject* object = NULL;
    // The sprites are detached while the list still reaches them all, grandchildren included.
    // Clearing the list and the quads wholesale then avoids the index shifting that removing them
    // one by one would cost.
    CCARRAY_FOREACH(m_pobDescendants, object) { static_cast<CCSprite*>(object)->setBatchNode(NULL); }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_pobDescendants->removeAllObjects();
    m_pobTextureAtlas->removeAllQuads();
}

void CCSpriteBatchNode::sortAllChildren() {
    if (!m_bReorderChildDirty) {
        return;
    }
    CCNode::sortAllChildren();
    if (m_pChildren->count() > 0) {
        CCObject* object = NULL;
        // Children are sorted before any index is given out, because updateAtlasIndex relies on
        // negative z orders coming first in each child list.
        CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->sortAllChildren(); }
        int index = 0;
        CCARRAY_FOREACH(m_pChildren, object) { updateAtlasIndex(static_cast<CCSprite*>(object), &index); }
    }
}

// Gives a sorted subtree consecutive atlas places starting at *curIndex, and leaves *curIndex at
// the next free one. With the list P, A, B, where P has children A (z -1) and B (z 2), A takes 0
// and is swapped with P, P then already stands at 1, and B stays at 2.
void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int* curIndex) {
    bool placed = false;
    auto place = [&]() {
        int oldIndex = static_cast<int>(sprite->getAtlasIndex());
        sprite->setAtlasIndex(static_cast<unsigned int>(*curIndex));
        sprite->setOrderOfArrival(0);
        // The list and the quads are moved only when the place changed. The swap also corrects the
        // index of the sprite that was pushed out, which a later step of the walk may still read
        // as its old index.
        if (oldIndex != *curIndex) {
            swap(oldIndex, *curIndex);
        }
        (*curIndex)++;
        placed = true;
    };

    CCArray* children = sprite->getChildren();
    unsigned int count = children != NULL ? children->count() : 0;
    if (count == 0) {
        place();
        return;
    }
    if (static_cast<CCSprite*>(children->objectAtIndex(0))->getZOrder() >= 0) {
        place();
    }
    CCObject* object = NULL;
    CCARRAY_FOREACH(children, object) {
        CCSprite* child = static_cast<CCSprite*>(object);
        // The first child with z 0 or more marks the point where the sprite itself has to be
        // drawn, above the negative children and below the rest.
        if (!placed && child->getZOrder() >= 0) {
            place();
        }
        updateAtlasIndex(child, curIndex);
    }
    // All children were negative, so the sprite comes last and is drawn on top of them.
    if (!placed) {
        place();
    }
}

// Exchanges two entries in both the list and the quads, which must move together. Only the sprite
// leaving newIndex gets its index set here; the caller has already set the other one. Indices
// outside the list or the atlas leave everything unchanged.
void CCSpriteBatchNode::swap(int oldIndex, int newIndex) {
    unsigned int count = m_pobDescendants->count();
    if (oldIndex < 0 || newIndex < 0 || static_cast<unsigned int>(oldIndex) >= count ||
        static_cast<unsigned int>(newIndex) >= count ||
        static_cast<unsigned int>(std::max(oldIndex, newIndex)) >= m_pobTextureAtlas->getCapacity()) {
        return;
    }
    // Works on the raw array, so the exchange leaves reference counts alone; both sprites stay in
    // the list throughout.
    CCObject** x = m_pobDescendants->data->arr;
    ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();

    CCObject* tempItem = x[oldIndex];
    ccV3F_C4B_T2F_Quad tempQuad = quads[oldIndex];
    static_cast<CCSprite*>(x[newIndex])->setAtlasIndex(static_cast<unsigned int>(oldIndex));
    x[oldIndex] = x[newIndex];
    quads[oldIndex] = quads[newIndex];
    x[newIndex] = tempItem;
    quads[newIndex] = tempQuad;
}

void CCSpriteBatchNode::reorderBatch(bool reorder) { m_bReorderChildDirty = reorder; }

// drawing -----------------------------------------------------------------------------------------

void CCSpriteBatchNode::visit(void) {
    if (!m_bVisible) {
        return;
    }
    kmGLPushMatrix();
    // Read once, so that beforeDraw and afterDraw run as a pair even if the grid's state changes
    // while drawing.
    bool gridActive = m_pGrid != NULL && m_pGrid->isActive();
    if (gridActive) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    // Sorting precedes draw because the child updates there must find the final atlas indices.
    sortAllChildren();
    transform();
    draw();
    if (gridActive) {
        m_pGrid->afterDraw(this);
    }
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

void CCSpriteBatchNode::draw(void) {
    if (m_pobTextureAtlas == NULL || m_pobTextureAtlas->getTotalQuads() == 0) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    if (m_pShaderProgram != NULL) {
        // The program has to be current before its uniforms are set, as OpenGL writes uniforms to
        // the program in use.
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    CCObject* object = NULL;
    // Sprites refresh their quads here, just before drawQuads; a later update would show up one
    // frame late.
    CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->updateTransform(); }
    ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

// atlas bookkeeping -------------------------------------------------------------------------------

void CCSpriteBatchNode::appendChild(CCSprite* sprite) {
    // The subtree is appended parent first, whatever its z orders, so the order is provisional
    // until sortAllChildren runs.
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    // Growth is tried only when the atlas is full. If it fails, the sprite is detached again and
    // its children are not appended.
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity() && !increaseAtlasCapacity()) {
        CCLog("CCSpriteBatchNode::appendChild: the atlas cannot grow");
        sprite->setBatchNode(NULL);
        return;
    }

    m_pobDescendants->addObject(sprite);
    // The quad takes the same position as the new list entry: with 3 sprites present, both go to
    // index 3.
    unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);

    CCObject* object = NULL;
    CCARRAY_FOREACH(sprite->getChildren(), object) {
        CCSprite* child = dynamic_cast<CCSprite*>(object);
        if (child != NULL) {
            appendChild(child);
        }
    }
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    // The atlas index is read while the sprite still belongs to the batch, before
    // setBatchNode(NULL).
    m_pobTextureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(NULL);

    unsigned int index = m_pobDescendants->indexOfObject(sprite);
    if (index != CC_INVALID_INDEX) {
        // the tree still holds the sprite, so it outlives this removal
        m_pobDescendants->removeObjectAtIndex(index);
        unsigned int count = m_pobDescendants->count();
        // Sprites behind the gap move down to follow their quads: removing place 2 of 5 turns
        // indices 3 and 4 into 2 and 3.
        for (; index < count; ++index) {
            CCSprite* later = spriteAt(m_pobDescendants, index);
            later->setAtlasIndex(later->getAtlasIndex() - 1);
        }
    }

    CCObject* object = NULL;
    // Each child is looked up afresh by the recursion, because the removals before it may have
    // shifted its index.
    CCARRAY_FOREACH(sprite->getChildren(), object) {
        CCSprite* child = dynamic_cast<CCSprite*>(object);
        if (child != NULL) {
            removeSpriteFromAtlas(child);
        }
    }
}

void CCSpriteBatchNode::insertChild(CCSprite* sprite, unsigned int index) {
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);

    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity() && !increaseAtlasCapacity()) {
        CCLog("CCSpriteBatchNode::insertChild: the atlas cannot grow");
        sprite->setBatchNode(NULL);
        return;
    }
    // The position is limited to the end of the list, so a larger index appends instead of leaving
    // a gap.
    index = std::min(index, m_pobDescendants->count());
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    m_pobDescendants->insertObject(sprite, index);

    unsigned int count = m_pobDescendants->count();
    // Inserting moved the later quads up by one, and their sprites must follow: an insertion at 1
    // among 3 turns indices 1 and 2 into 2 and 3.
    for (unsigned int i = index + 1; i < count; ++i) {
        CCSprite* later = spriteAt(m_pobDescendants, i);
        later->setAtlasIndex(later->getAtlasIndex() + 1);
    }

    CCObject* object = NULL;
    CCARRAY_FOREACH(sprite->getChildren(), object) {
        CCSprite* child = dynamic_cast<CCSprite*>(object);
        if (child != NULL) {
            // The place is computed anew for each child, since it depends on the parent's index
            // and on the siblings inserted just before.
            insertChild(child, atlasIndexForChild(child, child->getZOrder()));
        }
    }
}

// Numbers a subtree in two passes around the parent: negative z orders, the parent, then the
// others. Starting at 5, a sprite with children of z -1 and 2 gives 5 to the first child, 6 to
// itself, 7 to the second, and returns 8. Only the indices change; list entries and quads are not
// moved.
unsigned int CCSpriteBatchNode::rebuildIndexInOrder(CCNode* parent, unsigned int index) {
    CCArray* children = parent->getChildren();
    CCObject* object = NULL;
    CCARRAY_FOREACH(children, object) {
        CCSprite* child = static_cast<CCSprite*>(object);
        if (child->getZOrder() < 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    // The batch node has no quad of its own, so it uses up no index.
    if (parent != this) {
        static_cast<CCSprite*>(parent)->setAtlasIndex(index);
        index++;
    }
    CCARRAY_FOREACH(children, object) {
        CCSprite* child = static_cast<CCSprite*>(object);
        if (child->getZOrder() >= 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    return index;
}

unsigned int CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->getChildren();
    if (children == NULL || children->count() == 0) {
        return sprite->getAtlasIndex();
    }
    return highestAtlasIndexInChild(static_cast<CCSprite*>(children->lastObject()));
}

unsigned int CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->getChildren();
    if (children == NULL || children->count() == 0) {
        return sprite->getAtlasIndex();
    }
    return lowestAtlasIndexInChild(static_cast<CCSprite*>(children->objectAtIndex(0)));
}

// Finds where a sprite's quad belongs from its parent and the sibling before it. The siblings must
// be sorted by z order and the preceding one must already have its index.
unsigned int CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int nZ) {
    CCNode* parentNode = sprite->getParent();
    CCArray* brothers = parentNode != NULL ? parentNode->getChildren() : NULL;
    unsigned int childIndex = brothers != NULL ? brothers->indexOfObject(sprite) : CC_INVALID_INDEX;
    if (childIndex == CC_INVALID_INDEX) {
        return m_pobDescendants->count();  // not among its parent's children: at the end
    }
    CCSprite* previous = childIndex > 0 ? static_cast<CCSprite*>(brothers->objectAtIndex(childIndex - 1)) : NULL;

    if (parentNode == this) {
        return childIndex == 0 ? 0 : highestAtlasIndexInChild(previous) + 1;
    }
    CCSprite* parent = static_cast<CCSprite*>(parentNode);
    if (childIndex == 0) {
        // A first child with negative z takes the parent's own place, and the insertion pushes the
        // parent up. With the parent at 4, it gets 4 and the parent becomes 5; with z 0 or more it
        // gets 5.
        return nZ < 0 ? parent->getAtlasIndex() : parent->getAtlasIndex() + 1;
    }
    if ((previous->getZOrder() < 0 && nZ < 0) || (previous->getZOrder() >= 0 && nZ >= 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    // The sibling before lies below the parent and this sprite above it, so it is the first one
    // right after the parent.
    return parent->getAtlasIndex() + 1;
}

void CCSpriteBatchNode::insertQuadFromSprite(CCSprite* sprite, unsigned int index) {
    if (sprite == NULL || !makeRoomForIndex(index)) {
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    // An insertion may go no further than the end: with 5 quads, indices 0 to 5 qualify. Beyond
    // that it is skipped, but the sprite is still bound to the index and updated.
    if (index <= m_pobTextureAtlas->getTotalQuads()) {
        m_pobTextureAtlas->insertQuad(&quad, index);
    }
    sprite->setDirty(true);
    sprite->updateTransform();
}

void CCSpriteBatchNode::updateQuadFromSprite(CCSprite* sprite, unsigned int index) {
    if (sprite == NULL || !makeRoomForIndex(index)) {
        return;
    }
    // Nothing is inserted, so later quads keep their places; the sprite is marked dirty and then
    // updated for the given index.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

CCSpriteBatchNode* CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* child, unsigned int z, int aTag) {
    if (child == NULL) {
        return this;
    }
    // Calls the base version explicitly, because this class's own addChild would append the sprite
    // and create a quad.
    CCNode::addChild(child, static_cast<int>(z), aTag);
    if (child->getParent() != this) {
        return this;
    }
    child->setAtlasIndex(z);
    unsigned int i = 0;
    unsigned int count = m_pobDescendants->count();
    // Keeps the list sorted by atlas index, placing the child before the first entry that is not
    // lower. With indices 2, 5 and 9, a z of 5 goes to position 1. Positions and atlas indices can
    // therefore differ here.
    while (i < count && spriteAt(m_pobDescendants, i)->getAtlasIndex() < z) {
        ++i;
    }
    m_pobDescendants->insertObject(child, i);
    // With the flag cleared the next visit does not sort, which would renumber from 0 and lose the
    // index chosen by the caller.
    reorderBatch(false);
    return this;
}

NS_CC_END
