// The engine's scroll view with a vertical scroll bar in a 16-point strip along its right edge.
// Dragging the content scrolls it as in the engine's view and the bar's thumb follows; pressing or
// dragging in the strip moves the thumb to the pointer and scrolls the content to match. Track and
// thumb are children of the view itself, so they do not scroll with the content.
#ifndef PELORIN_CONTROLLER_CISCROLLVIEW_H
#define PELORIN_CONTROLLER_CISCROLLVIEW_H

#include "CCScale9Sprite.h"
#include "CCScrollView.h"

class CIScrollView : public pel2d::extension::CCScrollView {
public:
    /// Width of the bar's strip along the right edge.
    static const float kStripWidth;
    static constexpr int kThumbTag = 123456;
    static constexpr int kTrackTag = 654321;

    CIScrollView();
    virtual ~CIScrollView();

    /// A 200 x 200 view over its own container; autoreleased, null on failure.
    static CIScrollView* create();
    static CIScrollView* create(pel2d::CCSize size, pel2d::CCNode* container = nullptr);

    /// The thumb and the track go to the view itself, everything else into the container.
    virtual void addChild(pel2d::CCNode* child, int zOrder, int tag);
    using pel2d::extension::CCScrollView::addChild;

    /// Builds (once) or re-lays the bar when the content is taller than the view and the view
    /// scrolls vertically; the thumb starts at the top. False does nothing.
    void setVerticalSliderVisible(bool visible);
    /// Places the thumb from the content offset, at once or gliding for 0.1 seconds.
    void updateVerticalSliderPosition(bool animated);
    /// Scrolls the content so that the thumb's centre comes to the point (view space).
    void updateVerticalContainerPosition(pel2d::CCPoint point);
    /// The rectangle (view space) contains the touch, edges included.
    bool containsTouchLocation(pel2d::CCTouch* touch, const pel2d::CCRect& rect);
    /// The content area: the view less the strip.
    pel2d::CCRect rectContainer();
    /// The strip of the bar.
    pel2d::CCRect rectVerticalSlider();

    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchMoved(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchEnded(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchCancelled(pel2d::CCTouch* touch, pel2d::CCEvent* event);

    pel2d::extension::CCScale9Sprite* getThumb() { return m_pThumb; }
    pel2d::extension::CCScale9Sprite* getTrack() { return m_pTrack; }

private:
    /// The schedule after a content drag: the thumb follows the decelerating content.
    void followContentOffset(float dt);
    /// A nine-slice of the image keeping `endCap` points at both ends, added to the view itself.
    pel2d::extension::CCScale9Sprite* makeBarPiece(const char* image, float endCap, int tag);
    /// The y range of the content offset: the minimum and maximum container offsets.
    void offsetRange(float* minY, float* maxY);

    pel2d::extension::CCScale9Sprite* m_pThumb;
    pel2d::extension::CCScale9Sprite* m_pTrack;
    bool m_bContentDrag;
    bool m_bBarDrag;
};

#endif  // PELORIN_CONTROLLER_CISCROLLVIEW_H
