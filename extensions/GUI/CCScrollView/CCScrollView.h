#ifndef PEL2D_EXTENSIONS_CCSCROLLVIEW_H
#define PEL2D_EXTENSIONS_CCSCROLLVIEW_H

// A layer that shows a window onto a larger content node (the container) and lets the user drag
// it, with inertia after release, bounce-back past the ends, clipping to the window by the GL
// scissor test, and pinch zoom. It takes its touches at priority 0 without swallowing them, so
// controls inside it (at lower priorities) still get theirs. Every scroll and zoom is reported
// to the delegate, which is not retained and is never called once it is gone.

#include "ExtensionMacros.h"
#include "actions/CCActionTween.h"
#include "cocoa/CCWeakReference.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

NS_CC_EXT_BEGIN

enum CCScrollViewDirection {
    kCCScrollViewDirectionNone = -1,
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical,
    kCCScrollViewDirectionBoth
};

class CCScrollView;

class CC_DLL CCScrollViewDelegate : public CCWeakReferenceable {
public:
    virtual ~CCScrollViewDelegate() {}
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

class CC_DLL CCScrollView : public CCLayer, public CCActionTweenDelegate {
public:
    /// Velocity kept per frame of inertia.
    static const float kDecelerationRate;
    /// Inertia ends when both velocity components are at most this many points a frame.
    static const float kDecelerationEndDistance;
    /// Duration of a bounce back and of an animated scroll or zoom.
    static const float kBounceDuration;
    /// How far past each end, as a part of the view size, inertia may carry the content.
    static const float kInsetRatio;
    /// A drag starts once it has moved this far, in inches.
    static const float kMoveInch;

    CCScrollView();
    virtual ~CCScrollView();

    /// A 200 x 200 view over an empty container.
    static CCScrollView* create();
    static CCScrollView* create(CCSize size, CCNode* container = NULL);

    virtual bool init();
    /// Without a container an empty layer becomes the container.
    bool initWithViewSize(CCSize size, CCNode* container = NULL);
    virtual void registerWithTouchDispatcher();
    /// Turning touches off also ends a drag and forgets the touches.
    virtual void setTouchEnabled(bool e);

    // offset and zoom ---------------------------------------------------------------------
    /// Moves the container. Without animation a view that does not bounce keeps the offset
    /// within the container offsets; the delegate hears of it even when nothing moved.
    void setContentOffset(CCPoint offset, bool animated = false);
    CCPoint getContentOffset();
    /// Moves the container there over the duration, reporting every frame.
    void setContentOffsetInDuration(CCPoint offset, float dt);
    /// The content's scale, clamped to the minimum and maximum scale; the point under the
    /// zoom centre stays put.
    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float dt);
    /// The lowest offset: the content's top right at the view's top right.
    CCPoint minContainerOffset();
    /// (0, 0).
    CCPoint maxContainerOffset();
    /// The node's box meets the visible part of the container.
    bool isNodeVisible(CCNode* node);
    void pause(CCObject* sender);
    void resume(CCObject* sender);

    bool isDragging() { return m_bDragging; }
    bool isTouchMoved() { return m_bTouchMoved; }
    bool isBounceable() { return m_bBounceable; }
    void setBounceable(bool bBounceable) { m_bBounceable = bBounceable; }

    CCSize getViewSize() { return m_tViewSize; }
    void setViewSize(CCSize size);
    CCNode* getContainer();
    /// Replaces every child with the node (which becomes the container).
    void setContainer(CCNode* pContainer);

    CCScrollViewDirection getDirection() { return m_eDirection; }
    virtual void setDirection(CCScrollViewDirection eDirection) { m_eDirection = eDirection; }

    CCScrollViewDelegate* getDelegate() { return m_pDelegate.get(); }
    void setDelegate(CCScrollViewDelegate* pDelegate) { ccWeakAssign(m_pDelegate, pDelegate); }

    bool isClippingToBounds() { return m_bClippingToBounds; }
    void setClippingToBounds(bool bClippingToBounds) { m_bClippingToBounds = bClippingToBounds; }
    float getMinScale() { return m_fMinScale; }
    void setMinScale(float scale) { m_fMinScale = scale; }
    float getMaxScale() { return m_fMaxScale; }
    void setMaxScale(float scale) { m_fMaxScale = scale; }
    /// The scroll distance: the last drag step, then the inertia velocity (points a frame).
    CCPoint getScrollDistance() { return m_tScrollDistance; }

    /// The view's window in world space, through the scales of the view and its ancestors.
    CCRect getViewRect();

    // the layer ---------------------------------------------------------------------------
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

    /// The container's size; the insets follow.
    virtual void setContentSize(const CCSize& size);
    virtual const CCSize& getContentSize() const;
    /// Children go into the container (anchored at their bottom left).
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child);
    /// Draws the children clipped to the view rectangle, within the grid hooks.
    virtual void visit();

    /// Takes the "zoomScale" steps of an animated zoom.
    virtual void updateTweenAction(float value, const char* key);

protected:
    void relocateContainer(bool animated);
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(CCNode* node);
    void beforeDraw();
    void afterDraw();
    void updateInset();
    /// Points on the view to inches, through the view's scale.
    float convertDistanceFromPointToInch(float pointDis);

    CCWeakPtr<CCScrollViewDelegate> m_pDelegate;
    CCScrollViewDirection m_eDirection;
    bool m_bDragging;
    CCNode* m_pContainer;
    bool m_bTouchMoved;
    CCPoint m_fMaxInset;
    CCPoint m_fMinInset;
    bool m_bBounceable;
    bool m_bClippingToBounds;
    CCPoint m_tScrollDistance;
    CCPoint m_tTouchPoint;
    float m_fTouchLength;
    CCArray* m_pTouches;
    CCSize m_tViewSize;
    float m_fMinScale;
    float m_fMaxScale;
    CCRect m_tParentScissorRect;
    bool m_bScissorRestored;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCSCROLLVIEW_H
