#ifndef PEL2D_CCNODE_H
#define PEL2D_CCNODE_H

// The element of the displayed tree. A node owns an ordered list of children, knows its
// parent, carries the properties its transform is built from, and relays scheduling and actions
// to the scheduler and the action manager it holds. CCNodeRGBA adds real and displayed colour
// and opacity with their cascade to the children.

#include "CCProtocols.h"
#include "CCScheduler.h"
#include "ccTypes.h"
#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCGeometry.h"
#include "kmath.h"
#include "shaders/ccGLStateCache.h"

NS_CC_BEGIN

class CCCamera;
class CCGridBase;
class CCGLProgram;
class CCActionManager;
class CCAction;
class CCTouch;

/// The tag of a node that was given none.
enum { kCCNodeTagInvalid = -1 };

/// Node event codes handed to a script engine.
enum {
    kCCNodeOnEnter = 0,
    kCCNodeOnExit,
    kCCNodeOnEnterTransitionDidFinish,
    kCCNodeOnExitTransitionDidStart,
    kCCNodeOnCleanup
};

class CC_DLL CCNode : public CCObject {
public:
    /// The director's scheduler and action manager are retained here.
    CCNode(void);
    virtual ~CCNode(void);

    virtual bool init();
    static CCNode* create(void);

    /// "<CCNode | Tag = n>".
    const char* description(void);

    // properties --------------------------------------------------------------------------
    /// Z order among the siblings; the parent re-sorts at its next visit.
    virtual void setZOrder(int zOrder);
    /// Stores the z order only (no re-sorting).
    virtual void _setZOrder(int z);
    virtual int getZOrder();

    /// GL z translation when drawn (not a sort key).
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ();

    virtual void setScaleX(float fScaleX);
    virtual float getScaleX();
    virtual void setScaleY(float fScaleY);
    virtual float getScaleY();
    virtual void setScale(float scale);
    virtual float getScale();

    /// Position in the parent's space, in points.
    virtual void setPosition(const CCPoint& position);
    virtual const CCPoint& getPosition();
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y);
    virtual void setPositionX(float x);
    virtual float getPositionX(void);
    virtual void setPositionY(float y);
    virtual float getPositionY(void);

    /// Skew angles in degrees.
    virtual void setSkewX(float fSkewX);
    virtual float getSkewX();
    virtual void setSkewY(float fSkewY);
    virtual float getSkewY();

    /// Normalised anchor point (0..1 of the content size, not clamped).
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual const CCPoint& getAnchorPoint();
    /// The anchor point in points: anchorPoint x contentSize.
    virtual const CCPoint& getAnchorPointInPoints();

    /// Untransformed size in points.
    virtual void setContentSize(const CCSize& contentSize);
    virtual const CCSize& getContentSize() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible();

    /// Rotation in degrees, clockwise; setRotation sets both axes.
    virtual void setRotation(float fRotation);
    virtual float getRotation();
    virtual void setRotationX(float fRotaionX);
    virtual float getRotationX();
    virtual void setRotationY(float fRotationY);
    virtual float getRotationY();

    /// Tie-break among siblings of equal z order.
    virtual void setOrderOfArrival(unsigned int uOrderOfArrival);
    virtual unsigned int getOrderOfArrival();

    virtual void setGLServerState(ccGLServerState glServerState);
    virtual ccGLServerState getGLServerState();

    /// When set, the anchor point is placed at position + anchorPointInPoints, so an unscaled,
    /// unrotated node has its origin at its position.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition();

    // children ----------------------------------------------------------------------------
    /// Adds a child at its own z order and tag. A null child, a child that already has a
    /// parent, this node itself or one of its ancestors is refused (nothing changes).
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    /// The child list; null while no child was ever added.
    virtual CCArray* getChildren();
    virtual void setParent(CCNode* parent);
    virtual CCNode* getParent();

    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    /// Gives the child a new z order and a fresh arrival number (it moves behind its equals).
    virtual void reorderChild(CCNode* child, int zOrder);
    /// Sorts the children by z order, then arrival, when a reorder is pending.
    virtual void sortAllChildren();

    virtual CCGridBase* getGrid();
    virtual void setGrid(CCGridBase* pGrid);

    virtual int getTag() const;
    virtual void setTag(int nTag);
    virtual void* getUserData();
    virtual void setUserData(void* pUserData);
    virtual CCObject* getUserObject();
    virtual void setUserObject(CCObject* pUserObject);

    virtual CCGLProgram* getShaderProgram();
    virtual void setShaderProgram(CCGLProgram* pShaderProgram);

    /// The node's camera, made on the first call.
    virtual CCCamera* getCamera();

    /// True from onEnter to onExit.
    virtual bool isRunning();

    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler(void);
    int getScriptHandler() { return m_nScriptHandler; }

    // life cycle --------------------------------------------------------------------------
    /// Children first, then the node's schedules and actions resume and it is running.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    /// The node's schedules and actions pause and it stops running, then its children.
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    /// Stops the node's actions and schedules for good, then its children's.
    virtual void cleanup(void);

    // drawing -----------------------------------------------------------------------------
    /// Draws the node itself; nothing here.
    virtual void draw(void);
    /// Draws the subtree: children of negative z, the node, then the others, under the node's
    /// transform. Nothing when invisible.
    virtual void visit(void);

    // actions and schedules ---------------------------------------------------------------
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager();
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler();

    /// Calls updateTransform of every child (batched sprites override it).
    virtual void updateTransform(void);

    // transforms --------------------------------------------------------------------------
    /// From this node's space to its parent's; cached until a property changes.
    virtual CCAffineTransform nodeToParentTransform(void);
    virtual CCAffineTransform parentToNodeTransform(void);
    virtual CCAffineTransform nodeToWorldTransform(void);
    virtual CCAffineTransform worldToNodeTransform(void);

    // non-virtual operations --------------------------------------------------------------
    CCNode* getChildByTag(int tag);
    unsigned int getChildrenCount(void) const;

    /// Multiplies the node's transform (with its vertex z, and its camera) onto the model-view
    /// matrix.
    void transform(void);
    /// The ancestors' transforms, root first (not the node's own).
    void transformAncestors(void);
    /// The content rectangle transformed into the parent's space.
    CCRect boundingBox(void);

    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    /// World point to window (view) coordinates through the director.
    CCPoint convertToWindowSpace(const CCPoint& nodePoint);
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    /// An extra transform applied after the node's own. It stays in force, through later
    /// rebuilds of the transform, until it is replaced (the identity removes it).
    void setAdditionalTransform(const CCAffineTransform& additionalTransform);

    CCAction* runAction(CCAction* action);
    void stopAllActions(void);
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions(void);

    void scheduleUpdate(void);
    void scheduleUpdateWithPriority(int priority);
    void scheduleUpdateWithPriorityLua(int nHandler, int priority);
    void unscheduleUpdate(void);
    void schedule(ScheduleSelector selector, float interval, unsigned int repeat, float delay);
    void schedule(ScheduleSelector selector, float interval);
    void scheduleOnce(ScheduleSelector selector, float delay);
    void schedule(ScheduleSelector selector);
    void unschedule(ScheduleSelector selector);
    void unscheduleAllSelectors(void);
    void resumeSchedulerAndActions(void);
    void pauseSchedulerAndActions(void);

    /// Per-frame update; calls an installed script engine's handler when one is registered.
    virtual void update(float delta);

protected:
    void childrenAlloc(void);
    void insertChild(CCNode* child, int z);
    void detachChild(CCNode* child, bool doCleanup);
    /// Whether node is this node or one of its ancestors.
    bool isSelfOrAncestor(const CCNode* node) const;

    float m_fRotationX;
    float m_fRotationY;
    float m_fScaleX;
    float m_fScaleY;
    float m_fVertexZ;
    CCPoint m_obPosition;
    float m_fSkewX;
    float m_fSkewY;
    CCPoint m_obAnchorPointInPoints;
    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    CCAffineTransform m_sAdditionalTransform;
    CCAffineTransform m_sTransform;
    CCAffineTransform m_sInverse;
    CCCamera* m_pCamera;
    CCGridBase* m_pGrid;
    int m_nZOrder;
    CCArray* m_pChildren;
    CCNode* m_pParent;
    int m_nTag;
    void* m_pUserData;
    CCObject* m_pUserObject;
    CCGLProgram* m_pShaderProgram;
    ccGLServerState m_eGLServerState;
    unsigned int m_uOrderOfArrival;
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    bool m_bRunning;
    bool m_bTransformDirty;
    bool m_bInverseDirty;
    bool m_bAdditionalTransformDirty;  // an additional transform is in force
    bool m_bVisible;
    bool m_bIgnoreAnchorPointForPosition;
    bool m_bReorderChildDirty;
    int m_nScriptHandler;
    int m_nUpdateScriptHandler;
    int m_eScriptType;
};

/// A node with real and displayed colour and opacity. With cascading on, the displayed values
/// are pushed to every child that implements CCRGBAProtocol.
class CC_DLL CCNodeRGBA : public CCNode, public CCRGBAProtocol {
public:
    CCNodeRGBA();
    virtual ~CCNodeRGBA();

    virtual bool init();

    virtual GLubyte getOpacity();
    virtual GLubyte getDisplayedOpacity();
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);

    virtual const ccColor3B& getColor(void);
    virtual const ccColor3B& getDisplayedColor();
    virtual void setColor(const ccColor3B& color);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB() { return false; }

protected:
    GLubyte m_nDisplayedOpacity;
    GLubyte m_nRealOpacity;
    ccColor3B m_tDisplayedColor;
    ccColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;
};

NS_CC_END

#endif  // PEL2D_CCNODE_H
