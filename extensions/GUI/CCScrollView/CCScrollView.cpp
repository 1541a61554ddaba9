// The scroll view: dragging past a threshold, inertia with deceleration, bounce-back, pinch
// zoom, and clipping to the view rectangle that restores the scissor box it found.
#include "CCScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"
#include "kmath.h"
#include "platform/CCDevice.h"
#include "platform/CCEGLViewProtocol.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Moves and scales one container node behind a fixed view rectangle. One finger becomes an offset
// and two become a zoom, and both go through setContentOffset, which places the container and
// tells the delegate. Lifting the finger after a drag leaves its last step to
// deaccelerateScrolling, which runs until the motion is slow or reaches a bound and then lets
// relocateContainer bring the container back into range. The touch list, the drag flags and
// m_fTouchLength carry a gesture from one call to the next. An init method must succeed first,
// because most methods use the container unchecked.
NS_CC_EXT_BEGIN

const float CCScrollView::kDecelerationRate = 0.95f;
// Compared with the distance of one inertia step, per axis. A last drag step of 20 points shrinks
// by 0.95 each time and falls below 1 after 59 steps.
const float CCScrollView::kDecelerationEndDistance = 1.0f;
const float CCScrollView::kBounceDuration = 0.15f;
// Share of the view size that inertia may overshoot when bouncing: 40 points for a view 200 wide.
const float CCScrollView::kInsetRatio = 0.2f;
// In inches, to match convertDistanceFromPointToInch. At 160 dots per inch and a view scale of 1
// this is a drag of 7 points.
const float CCScrollView::kMoveInch = 7.0f / 160.0f;

namespace {

const int kScrollViewTouchPriority = 0;
// A third touch is accepted and tracked, but neither scrolls nor zooms, since the move handler
// acts on one or two touches; a fourth is refused.
const unsigned int kMaxTouches = 3;
const char* const kZoomScaleKey = "zoomScale";
// Touch points pass through float transforms: a drag that reaches the threshold to within a
// thousandth of a point has reached it.
const float kMoveInchTolerance = 0.001f / 160.0f;

}  // namespace

CCScrollView::CCScrollView()
    : m_eDirection(kCCScrollViewDirectionBoth),
      m_bDragging(false),
      m_pContainer(NULL),
      m_bTouchMoved(false),
      m_bBounceable(false),
      m_bClippingToBounds(false),
      m_fTouchLength(0.0f),
      m_pTouches(NULL),
      m_fMinScale(0.0f),
      m_fMaxScale(0.0f),
      m_bScissorRestored(false) {}

// Only the touch list is released here. The container is held as a child node and goes with the
// children.
CCScrollView::~CCScrollView() { CC_SAFE_RELEASE(m_pTouches); }

CCScrollView* CCScrollView::create(CCSize size, CCNode* container) {
    CCScrollView* view = new CCScrollView();
    if (view->initWithViewSize(size, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return NULL;
}

CCScrollView* CCScrollView::create() {
    CCScrollView* view = new CCScrollView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return NULL;
}

bool CCScrollView::init() { return initWithViewSize(CCSizeMake(200, 200), NULL); }

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCLayer::init()) {
        return false;
    }
    // No retain is taken: the addChild call further down makes the container a child, and that
    // keeps it alive. The pointer must be set before that call, because addChild compares against
    // it to decide where a node goes.
    m_pContainer = container;
    if (m_pContainer == NULL) {
        m_pContainer = CCLayer::create();
        m_pContainer->ignoreAnchorPointForPosition(false);
        m_pContainer->setAnchorPoint(ccp(0.0f, 0.0f));
    }
    setViewSize(size);
    setTouchEnabled(true);
    // Drops the list of an earlier init, so that a repeated call does not leak it.
    CC_SAFE_RELEASE(m_pTouches);
    m_pTouches = new CCArray();
    m_pTouches->init();
    m_pDelegate.reset(NULL);
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = kCCScrollViewDirectionBoth;
    m_pContainer->setPosition(ccp(0.0f, 0.0f));
    m_fTouchLength = 0.0f;
    addChild(m_pContainer);
    // With both limits at 1 every zoom request is clamped back to 1, so zooming does nothing until
    // the limits are widened.
    m_fMinScale = m_fMaxScale = 1.0f;
    return true;
}

void CCScrollView::registerWithTouchDispatcher() {
    // The last argument turns swallowing off, so a touch claimed here still reaches other touch
    // delegates, such as items inside the container.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kScrollViewTouchPriority, false);
}

void CCScrollView::setTouchEnabled(bool e) {
    CCLayer::setTouchEnabled(e);
    // Touches held at this moment are forgotten along with the gesture flags; otherwise they would
    // still count towards the next gesture once touch is enabled again. The list is null until
    // initWithViewSize has created it.
    if (!e) {
        m_bDragging = false;
        m_bTouchMoved = false;
        if (m_pTouches != NULL) {
            m_pTouches->removeAllObjects();
        }
    }
}

// offset and zoom --------------------------------------------------------------------------

bool CCScrollView::isNodeVisible(CCNode* node) {
    const CCPoint offset = getContentOffset();
    const CCSize size = getViewSize();
    const float scale = getZoomScale();
    // The view rectangle expressed in container coordinates, which is the space of a direct
    // child's bounding box. With an offset of -100, a scale of 2 and a view 200 wide, it starts at
    // x 50 and is 100 wide.
    CCRect viewRect = CCRectMake(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return viewRect.intersectsRect(node->boundingBox());
}

void CCScrollView::pause(CCObject* sender) {
    // Reaches the container and its direct children; deeper descendants are not visited.
    m_pContainer->pauseSchedulerAndActions();
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pContainer->getChildren(), child) { static_cast<CCNode*>(child)->pauseSchedulerAndActions(); }
}

void CCScrollView::resume(CCObject* sender) {
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pContainer->getChildren(), child) { static_cast<CCNode*>(child)->resumeSchedulerAndActions(); }
    m_pContainer->resumeSchedulerAndActions();
}

void CCScrollView::setContentOffset(CCPoint offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    // Without bouncing the offset is held in range here, on every unanimated move. With bouncing
    // it may leave the range, and relocateContainer brings it back later.
    if (!m_bBounceable) {
        const CCPoint minOffset = minContainerOffset();
        const CCPoint maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    m_pContainer->setPosition(offset);
    if (CCScrollViewDelegate* delegate = m_pDelegate.get()) {
        delegate->scrollViewDidScroll(this);
    }
}

void CCScrollView::setContentOffsetInDuration(CCPoint offset, float dt) {
    // The action moves the container directly and bypasses setContentOffset, so nothing is clamped
    // on the way and the delegate would hear nothing. The scheduled performedAnimatedScroll
    // reports each frame instead, until the callback at the end of the sequence stops it.
    CCFiniteTimeAction* scroll = CCMoveTo::create(dt, offset);
    CCFiniteTimeAction* expire = CCCallFuncN::create(this, callfuncN_selector(CCScrollView::stoppedAnimatedScroll));
    m_pContainer->runAction(CCSequence::createWithTwoActions(scroll, expire));
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

CCPoint CCScrollView::getContentOffset() { return m_pContainer->getPosition(); }

void CCScrollView::setZoomScale(float s) {
    if (m_pContainer->getScale() == s) {
        return;
    }
    CCPoint center;
    // A length of zero means no pinch has been measured, so the zoom is centred on the middle of
    // the view.
    if (m_fTouchLength == 0.0f) {
        center = ccp(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f);
    } else {
        center = m_tTouchPoint;  // the pinch's midpoint, in the view's space
    }
    center = convertToWorldSpace(center);

    // Remembers which container point lies under the centre, scales, and then shifts the container
    // so that the same point is there again. For an unscaled view at the origin, 200 wide, with
    // the container at 0 and limits that allow it, going from 1 to 2 moves point 100 to 200, so
    // the container shifts by -100.
    CCPoint oldCenter = m_pContainer->convertToNodeSpace(center);
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, s)));
    CCPoint newCenter = m_pContainer->convertToWorldSpace(oldCenter);

    const CCPoint offset = ccpSub(center, newCenter);
    if (CCScrollViewDelegate* delegate = m_pDelegate.get()) {
        delegate->scrollViewDidZoom(this);
    }
    setContentOffset(ccpAdd(m_pContainer->getPosition(), offset));
}

float CCScrollView::getZoomScale() { return m_pContainer->getScale(); }

void CCScrollView::setZoomScale(float s, bool animated) {
    if (animated) {
        setZoomScaleInDuration(s, kBounceDuration);
    } else {
        setZoomScale(s);
    }
}

void CCScrollView::setZoomScaleInDuration(float s, float dt) {
    if (dt > 0) {
        if (m_pContainer->getScale() != s) {
            // The tween feeds its intermediate values to updateTweenAction under this key, so each
            // step passes through setZoomScale with its clamping and centring.
            runAction(CCActionTween::create(dt, kZoomScaleKey, m_pContainer->getScale(), s));
        }
    } else {
        setZoomScale(s);
    }
}

void CCScrollView::updateTweenAction(float value, const char* key) {
    if (key != NULL && std::strcmp(key, kZoomScaleKey) == 0) {
        setZoomScale(value);
    }
}

// The container's lower left corner on the view's own: moving it further right or up would open a
// gap there.
CCPoint CCScrollView::maxContainerOffset() { return ccp(0.0f, 0.0f); }

CCPoint CCScrollView::minContainerOffset() {
    // The offset at which the content's far edge meets the view's. A view 200 wide over content
    // 500 wide gives -300 at scale 1 and -800 at scale 2; content 100 wide gives +100, which is
    // above the maximum of 0.
    return ccp(m_tViewSize.width - m_pContainer->getContentSize().width * m_pContainer->getScaleX(),
               m_tViewSize.height - m_pContainer->getContentSize().height * m_pContainer->getScaleY());
}

// inertia and relocation -------------------------------------------------------------------

void CCScrollView::relocateContainer(bool animated) {
    const CCPoint oldPoint = m_pContainer->getPosition();
    const CCPoint minOffset = minContainerOffset();
    const CCPoint maxOffset = maxContainerOffset();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    // The two axes nest min and max differently on purpose, which matters when content is smaller
    // than the view. With a minimum of 100 and a maximum of 0, x ends at 0 and y at 100. An axis
    // the view does not scroll keeps its position.
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionHorizontal) {
        newX = std::min(std::max(newX, minOffset.x), maxOffset.x);  // narrow content rests at the left
    }
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionVertical) {
        newY = std::max(std::min(newY, maxOffset.y), minOffset.y);  // low content rests at the top
    }
    if (newY != oldPoint.y || newX != oldPoint.x) {
        setContentOffset(ccp(newX, newY), animated);
    }
}

void CCScrollView::deaccelerateScrolling(float dt) {
    // A new finger has taken hold, so inertia must stop instead of moving the container against
    // it.
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }
    m_pContainer->setPosition(ccpAdd(m_pContainer->getPosition(), m_tScrollDistance));

    CCPoint maxInset;
    CCPoint minInset;
    if (m_bBounceable) {
        maxInset = m_fMaxInset;
        minInset = m_fMinInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }

    // Read before setContentOffset, which may clamp the position, so the bound test below sees how
    // far the step really went. The call itself repeats the position already set, for the sake of
    // the clamp and the delegate.
    const float newX = m_pContainer->getPosition().x;
    const float newY = m_pContainer->getPosition().y;
    m_tScrollDistance = ccpMult(m_tScrollDistance, kDecelerationRate);
    setContentOffset(ccp(newX, newY));

    const bool slow = std::fabs(m_tScrollDistance.x) <= kDecelerationEndDistance &&
                      std::fabs(m_tScrollDistance.y) <= kDecelerationEndDistance;
    const bool atBound = newY >= maxInset.y || newY <= minInset.y || newX >= maxInset.x || newX <= minInset.x;
    if (slow || atBound) {
        // Unscheduled before relocating, so that no further inertia step disturbs the animation
        // back into range.
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

void CCScrollView::stoppedAnimatedScroll(CCNode* node) {
    // Runs as the last step of the animated move: ends the reports per frame and sends one for the
    // final position.
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    if (CCScrollViewDelegate* delegate = m_pDelegate.get()) {
        delegate->scrollViewDidScroll(this);
    }
}

void CCScrollView::performedAnimatedScroll(float dt) {
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    if (CCScrollViewDelegate* delegate = m_pDelegate.get()) {
        delegate->scrollViewDidScroll(this);
    }
}

void CCScrollView::updateInset() {
    if (getContainer() == NULL) {
        return;
    }
    m_fMaxInset = maxContainerOffset();
    // Widens the range on both sides for inertia. A view 200 wide over content 500 wide at scale 1
    // may coast between -340 and 40, although it rests between -300 and 0.
    m_fMaxInset =
        ccp(m_fMaxInset.x + m_tViewSize.width * kInsetRatio, m_fMaxInset.y + m_tViewSize.height * kInsetRatio);
    m_fMinInset = minContainerOffset();
    m_fMinInset =
        ccp(m_fMinInset.x - m_tViewSize.width * kInsetRatio, m_fMinInset.y - m_tViewSize.height * kInsetRatio);
}

float CCScrollView::convertDistanceFromPointToInch(float pointDis) {
    CCEGLViewProtocol* glview = CCDirector::sharedDirector()->getOpenGLView();
    // The mean of both view scales turns points into screen pixels, which the dots per inch then
    // divide. Without a view the points count as pixels.
    float factor = glview != NULL ? (glview->getScaleX() + glview->getScaleY()) / 2 : 1.0f;
    return pointDis * factor / static_cast<float>(CCDevice::getDPI());
}

// sizes and children -----------------------------------------------------------------------

const CCSize& CCScrollView::getContentSize() const { return m_pContainer->getContentSize(); }

void CCScrollView::setContentSize(const CCSize& size) {
    // The container is null until initWithViewSize has set it; a size arriving earlier is ignored.
    if (getContainer() != NULL) {
        getContainer()->setContentSize(size);
        updateInset();
    }
}

void CCScrollView::setViewSize(CCSize size) {
    m_tViewSize = size;
    // Calls the base class by name, because this class's own setContentSize would resize the
    // container instead of the view.
    CCLayer::setContentSize(size);
}

CCNode* CCScrollView::getContainer() { return m_pContainer; }

void CCScrollView::setContainer(CCNode* pContainer) {
    if (pContainer == NULL) {
        return;
    }
    removeAllChildrenWithCleanup(true);
    // Set before addChild, which would otherwise take the new container for ordinary content and
    // add it to the old one.
    m_pContainer = pContainer;
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(ccp(0.0f, 0.0f));
    addChild(m_pContainer);
    setViewSize(m_tViewSize);
}

void CCScrollView::addChild(CCNode* child, int zOrder, int tag) {
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(ccp(0.0f, 0.0f));
    // Ordinary children go into the container so that they scroll and zoom with it; only the
    // container becomes a child of the view itself. The shorter overloads end up here too.
    if (m_pContainer != child) {
        m_pContainer->addChild(child, zOrder, tag);
    } else {
        CCLayer::addChild(child, zOrder, tag);
    }
}

void CCScrollView::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

void CCScrollView::addChild(CCNode* child) { addChild(child, child->getZOrder(), child->getTag()); }

// drawing ----------------------------------------------------------------------------------

CCRect CCScrollView::getViewRect() {
    CCPoint screenPos = convertToWorldSpace(CCPointZero);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // The size has to be scaled by every ancestor to match the world position above: a view 200
    // wide at scale 0.5 under a parent at scale 2 covers 200 again.
    for (CCNode* p = getParent(); p != NULL; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    return CCRectMake(screenPos.x, screenPos.y, m_tViewSize.width * scaleX, m_tViewSize.height * scaleY);
}

void CCScrollView::beforeDraw() {
    if (!m_bClippingToBounds) {
        return;
    }
    // Tells afterDraw which way to undo the clip: put back the outer box, or switch the scissor
    // test off.
    m_bScissorRestored = false;
    CCRect frame = getViewRect();
    CCEGLViewProtocol* glview = CCDirector::sharedDirector()->getOpenGLView();
    if (glview == NULL) {
        return;
    }
    if (glview->isScissorEnabled()) {
        // inside a clipping ancestor: clip to the overlap of both, and put its box back after
        m_bScissorRestored = true;
        m_tParentScissorRect = glview->getScissorRect();
        if (frame.intersectsRect(m_tParentScissorRect)) {
            // The overlap runs from the larger minimum to the smaller maximum. A frame from 0 to
            // 200 inside a box from 150 to 400 leaves x at 150 and a width of 50.
            float x = std::max(frame.getMinX(), m_tParentScissorRect.getMinX());
            float y = std::max(frame.getMinY(), m_tParentScissorRect.getMinY());
            float xx = std::min(frame.getMaxX(), m_tParentScissorRect.getMaxX());
            float yy = std::min(frame.getMaxY(), m_tParentScissorRect.getMaxY());
            glview->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        glview->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void CCScrollView::afterDraw() {
    if (!m_bClippingToBounds) {
        return;
    }
    // The flag is set only after beforeDraw has found a view, which is why the view is used
    // unchecked here.
    if (m_bScissorRestored) {
        CCEGLViewProtocol* glview = CCDirector::sharedDirector()->getOpenGLView();
        glview->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y,
                                   m_tParentScissorRect.size.width, m_tParentScissorRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Walks the children itself so that the clip is set after the transform and before anything is
// drawn, and is undone before the grid finishes and the matrix is popped.
void CCScrollView::visit() {
    if (!isVisible()) {
        return;
    }
    kmGLPushMatrix();
    if (m_pGrid != NULL && m_pGrid->isActive()) {
        m_pGrid->beforeDraw();
    }
    transform();
    beforeDraw();

    if (m_pChildren != NULL && m_pChildren->count() > 0) {
        // the stored order: the children are not re-sorted here
        ccArray* arrayData = m_pChildren->data;
        // Children with a negative z order come first, then the view itself, then the others. This
        // relies on the stored order being ascending, as the first loop stops at the first child
        // that is not negative.
        unsigned int i = 0;
        for (; i < arrayData->num; i++) {
            CCNode* child = static_cast<CCNode*>(arrayData->arr[i]);
            if (child->getZOrder() < 0) {
                child->visit();
            } else {
                break;
            }
        }
        draw();
        for (; i < arrayData->num; i++) {
            static_cast<CCNode*>(arrayData->arr[i])->visit();
        }
    } else {
        draw();
    }

    afterDraw();
    if (m_pGrid != NULL && m_pGrid->isActive()) {
        m_pGrid->afterDraw(this);
    }
    kmGLPopMatrix();
}

// touches ----------------------------------------------------------------------------------

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) {
        return false;
    }
    CCRect frame = getViewRect();
    // Once a drag has passed the threshold no further finger is accepted, so a scroll cannot turn
    // into a pinch. The point is taken to world space because the view rectangle is given there.
    if (m_pTouches->count() >= kMaxTouches || m_bTouchMoved ||
        !frame.containsPoint(convertToWorldSpace(convertTouchToNodeSpace(touch)))) {
        return false;
    }
    if (!m_pTouches->containsObject(touch)) {
        m_pTouches->addObject(touch);
    }

    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        m_bDragging = true;
        m_tScrollDistance = ccp(0.0f, 0.0f);
        // Zero marks that no pinch is under way, which makes setZoomScale use the centre of the
        // view.
        m_fTouchLength = 0.0f;
    } else if (m_pTouches->count() == 2) {
        CCTouch* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        m_tTouchPoint = ccpMidpoint(convertTouchToNodeSpace(first), convertTouchToNodeSpace(second));
        // Measured in the container's space, unlike the midpoint, because ccTouchMoved compares it
        // with lengths from that same space.
        m_fTouchLength =
            ccpDistance(m_pContainer->convertTouchToNodeSpace(first), m_pContainer->convertTouchToNodeSpace(second));
        // Stays off when one of the two fingers lifts, so the remaining one does not start
        // scrolling; a drag needs a fresh first touch.
        m_bDragging = false;
    }
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (!isVisible() || !m_pTouches->containsObject(touch)) {
        return;
    }
    if (m_pTouches->count() == 1 && m_bDragging) {
        CCRect frame = getViewRect();
        CCPoint newPoint = convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0)));
        CCPoint moveDistance = ccpSub(newPoint, m_tTouchPoint);

        float dis = 0.0f;
        // Only movement along the scrolling axis counts towards the threshold; when both axes
        // scroll, the straight distance does.
        if (m_eDirection == kCCScrollViewDirectionVertical) {
            dis = moveDistance.y;
        } else if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            dis = moveDistance.x;
        } else {
            dis = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);
        }

        // With a threshold of 7 points, a finger 5 points away is ignored. At 10 points the drag
        // begins without moving anything, and at 13 the container moves by 3.
        if (!m_bTouchMoved && std::fabs(convertDistanceFromPointToInch(dis)) < kMoveInch - kMoveInchTolerance) {
            return;
        }
        if (!m_bTouchMoved) {
            // the drag starts here: no jump by the distance below the threshold
            moveDistance = CCPointZero;
        }
        // Updated even when the finger is outside the view, where nothing scrolls, so the content
        // does not jump when it comes back in.
        m_tTouchPoint = newPoint;
        m_bTouchMoved = true;

        if (frame.containsPoint(convertToWorldSpace(newPoint))) {
            if (m_eDirection == kCCScrollViewDirectionVertical) {
                moveDistance = ccp(0.0f, moveDistance.y);
            } else if (m_eDirection == kCCScrollViewDirectionHorizontal) {
                moveDistance = ccp(moveDistance.x, 0.0f);
            }
            // The latest step is kept as the starting speed of the inertia.
            m_tScrollDistance = moveDistance;
            setContentOffset(ccpAdd(m_pContainer->getPosition(), moveDistance));
        }
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        float len =
            ccpDistance(m_pContainer->convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0))),
                        m_pContainer->convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(1))));
        // The length shrinks as the container grows, so multiplying by the current scale cancels
        // that out and the starting length never needs updating. Fingers 100 apart at scale 1 that
        // spread to 150 give 1.5; at 180 the length reads 120, and 1.5 * 120 / 100 gives 1.8,
        // before clamping.
        setZoomScale(getZoomScale() * len / m_fTouchLength);
    }
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) {
        return;
    }
    if (m_pTouches->containsObject(touch)) {
        // Tested before the touch is removed, since the count must still include it. Inertia
        // follows only a drag that passed the threshold, not a tap.
        if (m_pTouches->count() == 1 && m_bTouchMoved) {
            schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        }
        m_pTouches->removeObject(touch);
    }
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) {
        return;
    }
    // Unlike a normal end, a cancelled touch starts no inertia.
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

NS_CC_EXT_END
