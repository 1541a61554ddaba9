// The node tree: construction, properties, children, life cycle, visit and schedules.
// Transforms are in CCNodeTransform.cpp, actions in CCNodeActions.cpp, colour in CCNodeRGBA.cpp.
#include "CCNode.h"

#include <vector>

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCString.h"
#include "effects/CCGrid.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "shaders/CCGLProgram.h"

// Keeps a tree of nodes in which the parent holds its children in an array and each child has a
// plain pointer back. Setters store a value, mark the cached matrices stale where it affects them
// and ask for a redraw. Adding and reordering only mark the child array unsorted; visit sorts it
// before drawing. Entering, exiting and cleanup run down the tree over snapshots, since callbacks
// may add or remove nodes on the way. The running flag decides whether a child added or removed
// gets its enter or exit calls at once, and whether new schedules begin paused.
NS_CC_BEGIN

namespace {

// Hands out arrival numbers; wraps at 2^32.
unsigned int s_globalOrderOfArrival = 1;

// May be NULL when no script engine is set, so callers test it before use.
CCScriptEngineProtocol* scriptEngine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

// Stores a property that decides how the node is drawn; when the value differs, the next frame
// shows the change.
template <typename T>
void setShown(T& field, T value) {
    // Only the redraw request depends on the comparison; the store below happens either way.
    // Pointers are compared by address, not by what they point to.
    if (field != value) {
        CCDisplayChanges::setNeedsDisplay();
    }
    field = value;
}

// The children as they are when a walk starts, each retained for the walk, so that a child
// removed by a callback during the walk is not destroyed under it.
class ChildSnapshot {
public:
    // A null or empty array gives an empty snapshot, so callers need no check of their own before
    // a walk.
    explicit ChildSnapshot(CCArray* children) {
        if (children != NULL && children->count() > 0) {
            m_nodes.reserve(children->count());
            CCObject* pObj = NULL;
            CCARRAY_FOREACH(children, pObj) {
                // This reference is paired with the release in the destructor, which also runs
                // when a walk is left early.
                pObj->retain();
                m_nodes.push_back(static_cast<CCNode*>(pObj));
            }
        }
    }
    ~ChildSnapshot() {
        for (CCNode* node : m_nodes) {
            node->release();
        }
    }
    // A copy would release nodes it never retained, so copying is ruled out.
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    const std::vector<CCNode*>& nodes() const { return m_nodes; }

private:
    std::vector<CCNode*> m_nodes;
};

// Whether a snapshot entry still takes part in the walk: a child that left the node during
// the walk was dealt with by its removal. The exception is onExit: the node stops running
// before that walk, so a child taken out during it got no exit calls and, when it has no
// parent now, still needs its own.
bool stillChildOf(CCNode* child, CCNode* parent, bool exiting) {
    CCNode* current = child->getParent();
    // A child that a callback has moved under another parent fails both tests and is skipped, even
    // during onExit.
    return current == parent || (exiting && current == NULL);
}

}  // namespace

CCNode::CCNode(void)
    : m_fRotationX(0.0f),
      m_fRotationY(0.0f),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_fVertexZ(0.0f),
      m_obPosition(CCPointZero),
      m_fSkewX(0.0f),
      m_fSkewY(0.0f),
      m_obAnchorPointInPoints(CCPointZero),
      m_obAnchorPoint(CCPointZero),
      m_obContentSize(CCSizeZero),
      m_sAdditionalTransform(CCAffineTransformMakeIdentity()),
      m_sTransform(CCAffineTransformMakeIdentity()),
      m_sInverse(CCAffineTransformMakeIdentity()),
      m_pCamera(NULL),
      m_pGrid(NULL),
      m_nZOrder(0),
      m_pChildren(NULL),
      m_pParent(NULL),
      m_nTag(kCCNodeTagInvalid),
      m_pUserData(NULL),
      m_pUserObject(NULL),
      m_pShaderProgram(NULL),
      m_eGLServerState(CC_GL_ALL),
      m_uOrderOfArrival(0),
      m_pScheduler(NULL),
      m_pActionManager(NULL),
      m_bRunning(false),
      m_bTransformDirty(true),
      m_bInverseDirty(true),
      m_bAdditionalTransformDirty(false),
      m_bVisible(true),
      m_bIgnoreAnchorPointForPosition(false),
      m_bReorderChildDirty(false),
      m_nScriptHandler(0),
      m_nUpdateScriptHandler(0),
      m_eScriptType(kScriptTypeNone) {
    CCDirector* director = CCDirector::sharedDirector();
    // Both managers belong to the director and are shared. The node takes its own reference to
    // each, which the destructor gives back.
    m_pActionManager = director->getActionManager();
    CC_SAFE_RETAIN(m_pActionManager);
    m_pScheduler = director->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);

    CCScriptEngineProtocol* engine = scriptEngine();
    // The type is read once, at construction. A node built before an engine is set records
    // kScriptTypeNone, and the life cycle methods then send no script events for it.
    m_eScriptType = engine != NULL ? engine->getScriptType() : kScriptTypeNone;
}

CCNode::~CCNode(void) {
    unregisterScriptHandler();
    // The per-frame handler is separate from the one released by unregisterScriptHandler and needs
    // its own removal.
    if (m_nUpdateScriptHandler != 0 && scriptEngine() != NULL) {
        scriptEngine()->removeScriptHandler(m_nUpdateScriptHandler);
    }

    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pCamera);
    CC_SAFE_RELEASE(m_pGrid);
    CC_SAFE_RELEASE(m_pShaderProgram);
    CC_SAFE_RELEASE(m_pUserObject);

    // A child retained elsewhere outlives this node, so its back pointer is cleared before the
    // array is released; otherwise it would point to freed memory. The field is written directly,
    // without the redraw request that setParent makes.
    if (m_pChildren != NULL && m_pChildren->count() > 0) {
        CCObject* child = NULL;
        CCARRAY_FOREACH(m_pChildren, child) {
            CCNode* pChild = static_cast<CCNode*>(child);
            pChild->m_pParent = NULL;
        }
    }
    CC_SAFE_RELEASE(m_pChildren);
}

bool CCNode::init() { return true; }

CCNode* CCNode::create(void) {
    CCNode* pRet = new CCNode();
    if (pRet->init()) {
        // The caller gets an autoreleased node and must retain it or add it to a parent to keep
        // it.
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

const char* CCNode::description() { return CCString::createWithFormat("<CCNode | Tag = %d>", m_nTag)->getCString(); }

// properties ----------------------------------------------------------------------------------

float CCNode::getSkewX() { return m_fSkewX; }

// The matrices are marked stale even when the value is unchanged, which costs at most a
// recomputation. The redraw request is made only for a real change. The rotation, scale and
// position setters work the same way.
void CCNode::setSkewX(float newSkewX) {
    setShown(m_fSkewX, newSkewX);
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getSkewY() { return m_fSkewY; }

void CCNode::setSkewY(float newSkewY) {
    setShown(m_fSkewY, newSkewY);
    m_bTransformDirty = m_bInverseDirty = true;
}

int CCNode::getZOrder() { return m_nZOrder; }

// Stores the number and nothing else. insertChild and reorderChild use it because setZOrder would
// call back into the parent's reorderChild.
void CCNode::_setZOrder(int z) { m_nZOrder = z; }

// Setting the z a node already has is not without effect: the parent gives it a new arrival
// number, which puts it after the siblings of equal z that arrived earlier.
void CCNode::setZOrder(int z) {
    _setZOrder(z);
    if (m_pParent != NULL) {
        m_pParent->reorderChild(this, z);
    }
}

float CCNode::getVertexZ() { return m_fVertexZ; }

// The matrix flags stay as they are, unlike in the setters for skew, rotation, scale and position.
void CCNode::setVertexZ(float var) { setShown(m_fVertexZ, var); }

// Reports the X angle only, so the result does not describe the node once setRotationX or
// setRotationY has made the two differ.
float CCNode::getRotation() { return m_fRotationX; }

void CCNode::setRotation(float newRotation) {
    setShown(m_fRotationX, newRotation);
    setShown(m_fRotationY, newRotation);
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getRotationX() { return m_fRotationX; }

void CCNode::setRotationX(float fRotationX) {
    setShown(m_fRotationX, fRotationX);
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getRotationY() { return m_fRotationY; }

void CCNode::setRotationY(float fRotationY) {
    setShown(m_fRotationY, fRotationY);
    m_bTransformDirty = m_bInverseDirty = true;
}

// Reports the X factor only; it stands for both axes just as long as they are equal.
float CCNode::getScale(void) { return m_fScaleX; }

void CCNode::setScale(float scale) {
    setShown(m_fScaleX, scale);
    setShown(m_fScaleY, scale);
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getScaleX() { return m_fScaleX; }

void CCNode::setScaleX(float newScaleX) {
    setShown(m_fScaleX, newScaleX);
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getScaleY() { return m_fScaleY; }

void CCNode::setScaleY(float newScaleY) {
    setShown(m_fScaleY, newScaleY);
    m_bTransformDirty = m_bInverseDirty = true;
}

const CCPoint& CCNode::getPosition() { return m_obPosition; }

void CCNode::setPosition(const CCPoint& newPosition) {
    setShown(m_obPosition.x, newPosition.x);
    setShown(m_obPosition.y, newPosition.y);
    m_bTransformDirty = m_bInverseDirty = true;
}

void CCNode::getPosition(float* x, float* y) {
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

// The coordinate forms go through the point form, so the flags and the redraw request are handled
// in one place.
void CCNode::setPosition(float x, float y) { setPosition(CCPointMake(x, y)); }

float CCNode::getPositionX(void) { return m_obPosition.x; }

float CCNode::getPositionY(void) { return m_obPosition.y; }

void CCNode::setPositionX(float x) { setPosition(CCPointMake(x, m_obPosition.y)); }

void CCNode::setPositionY(float y) { setPosition(CCPointMake(m_obPosition.x, y)); }

CCArray* CCNode::getChildren() { return m_pChildren; }

unsigned int CCNode::getChildrenCount(void) const { return m_pChildren != NULL ? m_pChildren->count() : 0; }

// The camera is made on first request, so merely asking for it allocates one. The reference from
// new belongs to the node and is released in the destructor.
CCCamera* CCNode::getCamera() {
    if (m_pCamera == NULL) {
        m_pCamera = new CCCamera();
    }
    return m_pCamera;
}

CCGridBase* CCNode::getGrid() { return m_pGrid; }

void CCNode::setGrid(CCGridBase* pGrid) {
    // Retaining first matters when the same grid is set again: releasing first could destroy it if
    // the node held the last reference. The user object and shader setters keep the same order.
    CC_SAFE_RETAIN(pGrid);
    CC_SAFE_RELEASE(m_pGrid);
    setShown(m_pGrid, pGrid);
}

bool CCNode::isVisible() { return m_bVisible; }

void CCNode::setVisible(bool var) { setShown(m_bVisible, var); }

const CCPoint& CCNode::getAnchorPointInPoints() { return m_obAnchorPointInPoints; }

const CCPoint& CCNode::getAnchorPoint() { return m_obAnchorPoint; }

void CCNode::setAnchorPoint(const CCPoint& point) {
    if (!point.equals(m_obAnchorPoint)) {
        m_obAnchorPoint = point;
        // The anchor is a fraction of the content size, kept in points as well. A 200 x 100 node
        // with anchor (0.5, 0.5) gets (100, 50).
        m_obAnchorPointInPoints =
            CCPointMake(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
        m_bTransformDirty = m_bInverseDirty = true;
        CCDisplayChanges::setNeedsDisplay();
    }
}

const CCSize& CCNode::getContentSize() const { return m_obContentSize; }

void CCNode::setContentSize(const CCSize& size) {
    if (!size.equals(m_obContentSize)) {
        m_obContentSize = size;
        // The fraction stays and the point form follows the new size, so this product must be
        // redone here as well as in setAnchorPoint.
        m_obAnchorPointInPoints =
            CCPointMake(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
        m_bTransformDirty = m_bInverseDirty = true;
        CCDisplayChanges::setNeedsDisplay();
    }
}

bool CCNode::isRunning() { return m_bRunning; }

CCNode* CCNode::getParent() { return m_pParent; }

// Changes the back pointer alone: the child is neither retained nor put into an array. Use
// addChild and removeChild to keep both sides in step.
void CCNode::setParent(CCNode* var) { setShown(m_pParent, var); }

bool CCNode::isIgnoreAnchorPointForPosition() { return m_bIgnoreAnchorPointForPosition; }

void CCNode::ignoreAnchorPointForPosition(bool newValue) {
    if (newValue != m_bIgnoreAnchorPointForPosition) {
        m_bIgnoreAnchorPointForPosition = newValue;
        m_bTransformDirty = m_bInverseDirty = true;
        CCDisplayChanges::setNeedsDisplay();
    }
}

int CCNode::getTag() const { return m_nTag; }

void CCNode::setTag(int var) { m_nTag = var; }

void* CCNode::getUserData() { return m_pUserData; }

// The pointer is neither retained nor freed here, so its lifetime is up to the caller.
// setUserObject is the counterpart that holds a reference.
void CCNode::setUserData(void* var) { m_pUserData = var; }

unsigned int CCNode::getOrderOfArrival() { return m_uOrderOfArrival; }

void CCNode::setOrderOfArrival(unsigned int uOrderOfArrival) { m_uOrderOfArrival = uOrderOfArrival; }

CCGLProgram* CCNode::getShaderProgram() { return m_pShaderProgram; }

CCObject* CCNode::getUserObject() { return m_pUserObject; }

ccGLServerState CCNode::getGLServerState() { return m_eGLServerState; }

void CCNode::setGLServerState(ccGLServerState glServerState) { m_eGLServerState = glServerState; }

void CCNode::setUserObject(CCObject* pUserObject) {
    CC_SAFE_RETAIN(pUserObject);
    CC_SAFE_RELEASE(m_pUserObject);
    m_pUserObject = pUserObject;
}

void CCNode::setShaderProgram(CCGLProgram* pShaderProgram) {
    CC_SAFE_RETAIN(pShaderProgram);
    CC_SAFE_RELEASE(m_pShaderProgram);
    setShown(m_pShaderProgram, pShaderProgram);
}

// children ------------------------------------------------------------------------------------

void CCNode::childrenAlloc(void) {
    m_pChildren = CCArray::createWithCapacity(4);
    // The factory returns an autoreleased array, so the node needs its own reference, which it
    // keeps until the destructor.
    m_pChildren->retain();
}

// Looks at direct children only. When several share a tag, the first in array order is returned,
// and sorting can change which one that is.
CCNode* CCNode::getChildByTag(int aTag) {
    if (m_pChildren != NULL && m_pChildren->count() > 0) {
        CCObject* child = NULL;
        CCARRAY_FOREACH(m_pChildren, child) {
            CCNode* pNode = static_cast<CCNode*>(child);
            if (pNode->m_nTag == aTag) {
                return pNode;
            }
        }
    }
    return NULL;
}

// The walk begins at this node itself, so the same test catches both a node added to itself and
// one added below its own descendant.
bool CCNode::isSelfOrAncestor(const CCNode* node) const {
    for (const CCNode* p = this; p != NULL; p = p->m_pParent) {
        if (p == node) {
            return true;
        }
    }
    return false;
}

void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    // a second parent, or a cycle, would corrupt the tree
    if (child == NULL) {
        CCLog("CCNode::addChild: refused a null child");
        return;
    }
    if (child->m_pParent != NULL) {
        CCLog("CCNode::addChild: refused a child that already has a parent");
        return;
    }
    if (isSelfOrAncestor(child)) {
        CCLog("CCNode::addChild: refused to add a node to itself or to one of its descendants");
        return;
    }

    if (m_pChildren == NULL) {
        childrenAlloc();
    }

    // The child goes into the array first, then gets its tag, parent and arrival number, and only
    // then its enter calls. Callbacks in onEnter therefore find it fully linked.
    insertChild(child, zOrder);

    child->m_nTag = tag;
    child->setParent(this);
    // Sorting breaks ties in z by this number, so a later arrival is drawn after, and so over, an
    // earlier sibling of equal z.
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // Under a node that is not running the child waits; it is entered when this node's own onEnter
    // walks the children.
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void CCNode::addChild(CCNode* child, int zOrder) {
    if (child == NULL) {
        CCLog("CCNode::addChild: refused a null child");
        return;
    }
    addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child) {
    if (child == NULL) {
        CCLog("CCNode::addChild: refused a null child");
        return;
    }
    // Keeps the z order and tag the child already carries.
    addChild(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::insertChild(CCNode* child, int z) {
    // The child is appended at the end whatever its z; the flag makes the next sortAllChildren
    // move it into place.
    m_bReorderChildDirty = true;
    CCDisplayChanges::setNeedsDisplay();
    ccArrayAppendObjectWithResize(m_pChildren->data, child);
    child->_setZOrder(z);
}

void CCNode::removeFromParent() { removeFromParentAndCleanup(true); }

// A node without a parent is left alone. The parent may hold the last reference, so the node may
// be destroyed by the time this returns.
void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent != NULL) {
        m_pParent->removeChild(this, cleanup);
    }
}

void CCNode::removeChild(CCNode* child) { removeChild(child, true); }

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (m_pChildren == NULL || child == NULL) {
        return;
    }
    // A node that is not a child here gets no exit calls or cleanup, which keeps a mistaken call
    // from stopping a node that lives elsewhere in the tree.
    if (m_pChildren->containsObject(child)) {
        detachChild(child, cleanup);
    }
}

void CCNode::removeChildByTag(int tag) { removeChildByTag(tag, true); }

void CCNode::removeChildByTag(int tag, bool cleanup) {
    CCNode* child = getChildByTag(tag);
    if (child != NULL) {
        removeChild(child, cleanup);
    }
}

void CCNode::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pChildren == NULL || m_pChildren->count() == 0) {
        return;
    }
    {
        // The inner block ends the snapshot before the array is emptied. Until then both hold the
        // children, so callbacks can remove siblings without upsetting the loop.
        ChildSnapshot snapshot(m_pChildren);
        for (CCNode* pNode : snapshot.nodes()) {
            // A child removed by a sibling's callback has already been through detachChild, and
            // going on would repeat its exit calls.
            if (!stillChildOf(pNode, this, false)) {
                continue;
            }
            // the exit calls come before the parent link goes, so that the child can still
            // find its parent during them
            if (m_bRunning) {
                pNode->onExitTransitionDidStart();
                pNode->onExit();
            }
            if (cleanup) {
                // Cleanup stops actions and schedules for good. Without it they are only paused by
                // onExit, and a child added again later can resume them.
                pNode->cleanup();
            }
            pNode->setParent(NULL);
        }
    }
    // children added meanwhile go as well; no child keeps a link to this node
    CCObject* child = NULL;
    // Children added by callbacks were not in the snapshot, so their links are cleared here,
    // without exit calls or cleanup.
    CCARRAY_FOREACH(m_pChildren, child) {
        CCNode* pNode = static_cast<CCNode*>(child);
        if (pNode->m_pParent == this) {
            pNode->setParent(NULL);
        }
    }
    m_pChildren->removeAllObjects();
    CCDisplayChanges::setNeedsDisplay();
}

void CCNode::detachChild(CCNode* child, bool doCleanup) {
    // keep the child alive through its exit calls
    child->retain();
    // Matches addChild: a child gets exit calls only if this node is running.
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) {
        child->cleanup();
    }
    // Comes after the exit calls and cleanup, so they can still reach the parent. Clearing the
    // link also requests the redraw.
    child->setParent(NULL);
    // an exit call may have taken the child out already
    m_pChildren->removeObject(child);
    // This can be the last reference, so the child must not be touched afterwards.
    child->release();
}

void CCNode::reorderChild(CCNode* child, int zOrder) {
    if (child == NULL) {
        return;
    }
    // Nothing moves yet. Several reorderings in one frame cost a single sort at the next visit.
    m_bReorderChildDirty = true;
    CCDisplayChanges::setNeedsDisplay();
    // The fresh number places the child after siblings that already have this z.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

// Orders the array in place by z and then by arrival number. The flag makes the call free when
// nothing was added or reordered since the last sort.
void CCNode::sortAllChildren() {
    if (!m_bReorderChildDirty) {
        return;
    }
    int i, j, length = static_cast<int>(m_pChildren->data->num);
    CCNode** x = reinterpret_cast<CCNode**>(m_pChildren->data->arr);
    CCNode* tempItem;

    // insertion sort: stable, one pass when already sorted
    for (i = 1; i < length; i++) {
        tempItem = x[i];
        j = i - 1;
        // Larger entries shift right until the slot for tempItem is found. With (z, arrival) pairs
        // (1,5), (0,7), (1,3) the result is (0,7), (1,3), (1,5). Both comparisons are strict, so
        // full ties keep their places.
        while (j >= 0 &&
               (tempItem->m_nZOrder < x[j]->m_nZOrder ||
                (tempItem->m_nZOrder == x[j]->m_nZOrder && tempItem->m_uOrderOfArrival < x[j]->m_uOrderOfArrival))) {
            x[j + 1] = x[j];
            j = j - 1;
        }
        x[j + 1] = tempItem;
    }
    m_bReorderChildDirty = false;
}

// drawing -------------------------------------------------------------------------------------

void CCNode::draw() {}

void CCNode::visit() {
    // An invisible node hides its whole subtree, as its children are drawn only from here.
    if (!m_bVisible) {
        return;
    }
    // Saves the current matrix so that this node's transform reaches its own drawing and its
    // children but not its siblings. The pop at the end must match on every path past this point.
    kmGLPushMatrix();

    if (m_pGrid != NULL && m_pGrid->isActive()) {
        m_pGrid->beforeDraw();
    }

    // Must come before the children are visited, since they draw relative to this node.
    transform();

    CCNode* pNode = NULL;
    unsigned int i = 0;

    if (m_pChildren != NULL && m_pChildren->count() > 0) {
        sortAllChildren();
        // children of negative z first; the count and storage are re-read at every step
        ccArray* arrayData = m_pChildren->data;
        // The array is sorted, so the first child with z of 0 or more ends this loop. With z
        // values -1, 0 and 2, the child at -1 is drawn, then this node, then 0 and 2.
        for (; i < arrayData->num; i++) {
            pNode = static_cast<CCNode*>(arrayData->arr[i]);
            if (pNode != NULL && pNode->m_nZOrder < 0) {
                pNode->visit();
            } else {
                break;
            }
        }
        draw();
        // Continues from the index where the first loop stopped, so no child is visited twice.
        for (; i < arrayData->num; i++) {
            pNode = static_cast<CCNode*>(arrayData->arr[i]);
            if (pNode != NULL) {
                pNode->visit();
            }
        }
    } else {
        draw();
    }

    // drawn siblings of equal z fall back to their array order
    m_uOrderOfArrival = 0;

    // The grid is closed after the children as well as the node have been drawn, and before the
    // matrix is restored.
    if (m_pGrid != NULL && m_pGrid->isActive()) {
        m_pGrid->afterDraw(this);
    }

    kmGLPopMatrix();
}

// The base version only passes the call down the tree and changes nothing in this node itself.
void CCNode::updateTransform() {
    if (m_pChildren == NULL) {
        return;
    }
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pChildren, child) { static_cast<CCNode*>(child)->updateTransform(); }
}

// life cycle ----------------------------------------------------------------------------------

void CCNode::onEnter() {
    {
        // Children enter before their parent is marked running. The snapshot leaves out children
        // added while the walk is under way.
        ChildSnapshot snapshot(m_pChildren);
        for (CCNode* child : snapshot.nodes()) {
            if (stillChildOf(child, this, false)) {
                child->onEnter();
            }
        }
    }

    // Undoes the pause from onExit and also starts schedules that were made while the node was not
    // running.
    resumeSchedulerAndActions();

    m_bRunning = true;

    // Sent last, so the script finds the node running and its children entered.
    if (m_eScriptType != kScriptTypeNone && scriptEngine() != NULL) {
        scriptEngine()->executeNodeEvent(this, kCCNodeOnEnter);
    }
}

void CCNode::onEnterTransitionDidFinish() {
    {
        ChildSnapshot snapshot(m_pChildren);
        for (CCNode* child : snapshot.nodes()) {
            if (stillChildOf(child, this, false)) {
                child->onEnterTransitionDidFinish();
            }
        }
    }

    // Only JavaScript receives the two transition events, whereas enter, exit and cleanup go to
    // whichever script type the node recorded.
    if (m_eScriptType == kScriptTypeJavascript && scriptEngine() != NULL) {
        scriptEngine()->executeNodeEvent(this, kCCNodeOnEnterTransitionDidFinish);
    }
}

void CCNode::onExitTransitionDidStart() {
    {
        ChildSnapshot snapshot(m_pChildren);
        for (CCNode* child : snapshot.nodes()) {
            if (stillChildOf(child, this, false)) {
                child->onExitTransitionDidStart();
            }
        }
    }

    if (m_eScriptType == kScriptTypeJavascript && scriptEngine() != NULL) {
        scriptEngine()->executeNodeEvent(this, kCCNodeOnExitTransitionDidStart);
    }
}

// Runs in the opposite order to onEnter: this node pauses and stops running first, then its
// children exit.
void CCNode::onExit() {
    pauseSchedulerAndActions();

    m_bRunning = false;

    if (m_eScriptType != kScriptTypeNone && scriptEngine() != NULL) {
        scriptEngine()->executeNodeEvent(this, kCCNodeOnExit);
    }

    ChildSnapshot snapshot(m_pChildren);
    for (CCNode* child : snapshot.nodes()) {
        // Passing true lets a child detached during this walk still exit: detachChild saw this
        // node as no longer running and made no exit calls.
        if (stillChildOf(child, this, true)) {
            child->onExit();
        }
    }
}

// Drops the actions and schedules of this node and then of its subtree. The children stay
// attached, so the tree itself is unchanged.
void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();

    if (m_eScriptType != kScriptTypeNone && scriptEngine() != NULL) {
        scriptEngine()->executeNodeEvent(this, kCCNodeOnCleanup);
    }

    ChildSnapshot snapshot(m_pChildren);
    for (CCNode* child : snapshot.nodes()) {
        if (stillChildOf(child, this, false)) {
            child->cleanup();
        }
    }
}

void CCNode::registerScriptHandler(int nHandler) {
    // The earlier handler is given back to the engine first, so a node holds at most one.
    unregisterScriptHandler();
    m_nScriptHandler = nHandler;
}

void CCNode::unregisterScriptHandler(void) {
    // Zero means no handler. The field is reset even if the engine has gone, so a second call does
    // nothing.
    if (m_nScriptHandler != 0) {
        if (scriptEngine() != NULL) {
            scriptEngine()->removeScriptHandler(m_nScriptHandler);
        }
        m_nScriptHandler = 0;
    }
}

// schedules -----------------------------------------------------------------------------------

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler != m_pScheduler) {
        // Schedules are not carried over. They are dropped while the old scheduler is still known,
        // because later unschedule calls reach only the new one; callers must schedule again.
        unscheduleAllSelectors();
        CC_SAFE_RETAIN(scheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
    }
}

CCScheduler* CCNode::getScheduler() { return m_pScheduler; }

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
    if (m_pScheduler != NULL) {
        // The last argument is the paused state: an update scheduled before the node runs waits
        // until onEnter resumes it.
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
    }
}

void CCNode::scheduleUpdateWithPriorityLua(int nHandler, int priority) {
    // Must come before the new handler is stored, since unscheduleUpdate removes and zeroes
    // whichever handler the field holds.
    unscheduleUpdate();
    m_nUpdateScriptHandler = nHandler;
    scheduleUpdateWithPriority(priority);
}

void CCNode::unscheduleUpdate() {
    if (m_pScheduler != NULL) {
        m_pScheduler->unscheduleUpdateForTarget(this);
    }
    // Handled apart from the scheduler, so the script handler is given back even when the node has
    // none.
    if (m_nUpdateScriptHandler != 0) {
        if (scriptEngine() != NULL) {
            scriptEngine()->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }
}

void CCNode::schedule(ScheduleSelector selector) { schedule(selector, 0.0f, kTimerRepeatForever, 0.0f); }

void CCNode::schedule(ScheduleSelector selector, float interval) {
    schedule(selector, interval, kTimerRepeatForever, 0.0f);
}

void CCNode::schedule(ScheduleSelector selector, float interval, unsigned int repeat, float delay) {
    // The shorter forms all end here, so this one check covers a null selector or a missing
    // scheduler for each of them.
    if (selector == NULL || m_pScheduler == NULL) {
        return;
    }
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::scheduleOnce(ScheduleSelector selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void CCNode::unschedule(ScheduleSelector selector) {
    if (selector == NULL || m_pScheduler == NULL) {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

// Besides timers this is meant to take the per-frame update too, but the script update handler
// stays registered until unscheduleUpdate or the destructor.
void CCNode::unscheduleAllSelectors() {
    if (m_pScheduler != NULL) {
        m_pScheduler->unscheduleAllForTarget(this);
    }
}

void CCNode::update(float fDelta) {
    // Does something only after scheduleUpdateWithPriorityLua has stored a handler; otherwise the
    // base update is empty.
    if (m_nUpdateScriptHandler != 0 && scriptEngine() != NULL) {
        scriptEngine()->executeSchedule(m_nUpdateScriptHandler, fDelta, this);
    }
}

NS_CC_END
