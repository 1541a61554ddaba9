// The scroll view with a scroll bar: the bar's layout and the two ways of scrolling.
#include "CIScrollView.h"

#include <algorithm>

#include "CIImages.h"
#include "actions/CCActionTransform.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using namespace pel2d::extension;

// Keeps two positions in step: the content offset of the engine's view and the height of the thumb
// in the strip. ccTouchBegan decides by the touch's place which of them leads until the touch
// ends. A content drag moves the offset and derives the thumb from it; a bar drag derives the
// offset from the pointer and then places the thumb from that offset. setVerticalSliderVisible
// must have built the thumb first, as both conversions return at once without one.
const float CIScrollView::kStripWidth = 16;

namespace {

const char* const kTrackImage = "bar2bg.png";
const char* const kThumbImage = "bar2.png";
const int kBarZOrder = 2;
// The track keeps this much of its image at each end, and reaches this far beyond the view.
const float kTrackCap = 5;
const float kTrackOverhang = 5;
// The thumb keeps this much of its image at each end.
const float kThumbCap = 4;
const float kThumbGlide = 0.1f;
// After a content drag the thumb follows the content this often, this many more times.
const float kFollowInterval = 1.0f / 60.0f;
// 180 repeats at 60 per second let the thumb follow for about three seconds after the release.
const unsigned int kFollowRepeats = 180;

}  // namespace

CIScrollView::CIScrollView() : m_pThumb(nullptr), m_pTrack(nullptr), m_bContentDrag(false), m_bBarDrag(false) {}

CIScrollView::~CIScrollView() = default;

CIScrollView* CIScrollView::create() {
    CIScrollView* view = new CIScrollView();
    if (!view->init()) {
        // Nothing else holds the view yet, so it is deleted directly. On success the autorelease
        // pool takes over the reference, and a caller that keeps the view must retain it or add it
        // to a parent.
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

CIScrollView* CIScrollView::create(CCSize size, CCNode* container) {
    CIScrollView* view = new CIScrollView();
    if (!view->initWithViewSize(size, container)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

void CIScrollView::addChild(CCNode* child, int zOrder, int tag) {
    // The null test matters because both members are null until the bar is built; a null child
    // would otherwise match them.
    if (child != nullptr && (child == m_pThumb || child == m_pTrack)) {
        CCLayer::addChild(child, zOrder, tag);
        return;
    }
    CCScrollView::addChild(child, zOrder, tag);
}

CCRect CIScrollView::rectContainer() {
    CCSize view = getViewSize();
    return CCRect(0, 0, view.width - kStripWidth, view.height);
}

CCRect CIScrollView::rectVerticalSlider() {
    CCSize view = getViewSize();
    return CCRect(view.width - kStripWidth, 0, kStripWidth, view.height);
}

bool CIScrollView::containsTouchLocation(CCTouch* touch, const CCRect& rect) {
    return rect.containsPoint(convertTouchToNodeSpace(touch));
}

// the bar ----------------------------------------------------------------------------------------

void CIScrollView::setVerticalSliderVisible(bool visible) {
    const CCSize content = getContentSize();
    const CCSize view = getViewSize();
    const CCScrollViewDirection direction = getDirection();
    // Content exactly as tall as the view gets no bar, since there is nothing to scroll.
    if (!visible || !(content.height > view.height) ||
        (direction != kCCScrollViewDirectionVertical && direction != kCCScrollViewDirectionBoth)) {
        return;
    }
    const float x = view.width - kStripWidth / 2;

    CCSize trackImage = ciImageSize(kTrackImage);
    if (m_pTrack == nullptr) {
        m_pTrack = makeBarPiece(kTrackImage, kTrackCap, kTrackTag);
    }
    if (m_pTrack != nullptr) {
        m_pTrack->setAnchorPoint(ccp(0.5f, 0.5f));
        m_pTrack->setPosition(ccp(x, view.height / 2));
        // A view 200 points high gets a track of 210, from -5 to 205.
        m_pTrack->setPreferredSize(CCSize(trackImage.width, view.height + 2 * kTrackOverhang));
    }

    if (m_pThumb == nullptr) {
        m_pThumb = makeBarPiece(kThumbImage, kThumbCap, kThumbTag);
    }
    if (m_pThumb != nullptr) {
        // The thumb takes the share of the view's height that the view takes of the content: 200
        // points over 800 give 200 / 800 * 200 = 50. Its centre then starts at 200 - 25 = 175,
        // whatever the current offset, so a view already scrolled needs
        // updateVerticalSliderPosition afterwards.
        const float length = view.height / content.height * view.height;
        m_pThumb->setAnchorPoint(ccp(0.5f, 0.5f));
        m_pThumb->setPosition(ccp(x, view.height - length / 2));
        m_pThumb->setPreferredSize(CCSize(ciImageSize(kThumbImage).width, length));
    }
}

// Calls CCLayer::addChild by name because the caller stores the piece in its member only after
// this returns; the override could not recognise it yet and would put it into the scrolling
// container. Only the middle of the image stretches: 20 points with caps of 5 leave 10.
CCScale9Sprite* CIScrollView::makeBarPiece(const char* image, float endCap, int tag) {
    CCSize size = ciImageSize(image);
    CCScale9Sprite* piece = CCScale9Sprite::create(image, CCRect(0, 0, size.width, size.height),
                                                   CCRect(0, endCap, size.width, size.height - 2 * endCap));
    if (piece != nullptr) {
        // a child of the view itself (see addChild), so that it does not scroll
        CCLayer::addChild(piece, kBarZOrder, tag);
    }
    return piece;
}

void CIScrollView::offsetRange(float* minY, float* maxY) {
    *minY = minContainerOffset().y;
    *maxY = maxContainerOffset().y;
}

void CIScrollView::updateVerticalSliderPosition(bool animated) {
    if (m_pThumb == nullptr) {
        return;
    }
    float minY = 0;
    float maxY = 0;
    offsetRange(&minY, &maxY);
    // The offset can lie outside its range while content is pulled past an end, so it is clamped
    // to keep the thumb inside the strip.
    const float y = std::max(minY, std::min(getContentOffset().y, maxY));
    // content that no longer overhangs the view shows the thumb at the top
    const float fraction = maxY > minY ? (maxY - y) / (maxY - minY) : 1.0f;
    const float length = m_pThumb->getPreferredSize().height;
    CCPoint position = m_pThumb->getPosition();
    // The lowest offset shows the top of the content. With a view of 200, a thumb of 50 and
    // offsets from -600 to 0, an offset of -150 gives the fraction 0.25 and the centre 150 * 0.25
    // + 25 = 62.5.
    position.y = (getViewSize().height - length) * fraction + length / 2;
    if (!animated) {
        m_pThumb->setPosition(position);
        return;
    }
    // An earlier glide is stopped first, or two moves would set the position in turn.
    m_pThumb->stopAllActions();
    m_pThumb->runAction(CCMoveTo::create(kThumbGlide, position));
}

void CIScrollView::updateVerticalContainerPosition(CCPoint point) {
    if (m_pThumb == nullptr) {
        return;
    }
    const float viewHeight = getViewSize().height;
    const float length = m_pThumb->getPreferredSize().height;
    // The thumb's centre can come no nearer to either end than half its length.
    float y = std::max(length / 2, std::min(point.y, viewHeight - length / 2));
    float minY = 0;
    float maxY = 0;
    offsetRange(&minY, &maxY);
    const float travel = viewHeight - length;
    // This inverts the formula of updateVerticalSliderPosition: a centre at 62.5 gives (200 - 25 -
    // 62.5) / 150 = 0.75 and the offset -600 + 600 * 0.75 = -150. The test avoids dividing by zero
    // when the thumb fills the strip.
    const float fraction = travel > 0 ? (viewHeight - length / 2 - y) / travel : 0.0f;
    CCPoint offset = getContentOffset();
    offset.y = minY + (maxY - minY) * fraction;
    setContentOffset(offset, false);
    updateVerticalSliderPosition(false);
}

void CIScrollView::followContentOffset(float) { updateVerticalSliderPosition(false); }

// touches ----------------------------------------------------------------------------------------

bool CIScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    m_bContentDrag = false;
    m_bBarDrag = false;
    if (!isVisible()) {
        return false;
    }
    // The two rectangles share an edge, and a touch exactly on it counts as content because this
    // test comes first.
    if (containsTouchLocation(touch, rectContainer())) {
        m_bContentDrag = true;
        return CCScrollView::ccTouchBegan(touch, event);
    }
    if (containsTouchLocation(touch, rectVerticalSlider())) {
        m_bBarDrag = true;
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
        return true;
    }
    return false;
}

void CIScrollView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (m_bContentDrag) {
        CCScrollView::ccTouchMoved(touch, event);
        updateVerticalSliderPosition(false);
    } else if (m_bBarDrag) {
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
    }
}

void CIScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (m_bContentDrag) {
        CCScrollView::ccTouchEnded(touch, event);
        schedule(schedule_selector(CIScrollView::followContentOffset), kFollowInterval, kFollowRepeats, 0);
    } else if (m_bBarDrag) {
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
    }
}

void CIScrollView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    // A cancelled bar drag needs no step of its own: the content stays where the last move put it.
    if (m_bContentDrag) {
        CCScrollView::ccTouchCancelled(touch, event);
    }
}
