// A small colour swatch with a frame. A row of them holds custom colours; exactly one is active
// at a time (black frame) and only the active one takes a new colour. Touching a swatch posts
// "notificationColorItemActive" with the swatch; the observer (the colour panel) activates it.
#ifndef PELORIN_CONTROLLER_CICOLORITEM_H
#define PELORIN_CONTROLLER_CICOLORITEM_H

#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "sprite_nodes/CCSprite.h"

/// Posted by a touched swatch, with the swatch as the object.
extern const char* const kNotificationColorItemActive;

class CIColorItem : public pel2d::CCLayer {
public:
    /// Touch priority of colour swatches.
    static constexpr int kTouchPriority = -10;

    /// Touches on, one at a time, priority -10; white and inactive.
    CIColorItem();
    /// Removes all children.
    virtual ~CIColorItem();
    /// An autoreleased swatch.
    static CIColorItem* create();

    /// The node's size; the frame and the swatch image are made on the first call.
    virtual void setContentSize(const pel2d::CCSize& size);
    /// Posts the notification and claims a touch inside the swatch, edges included.
    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);

    /// Black frame while active, grey otherwise.
    void setColorItemActive(bool active);
    bool isColorItemActive() { return m_bActive; }
    /// Only while active: tints the swatch with the low bytes and stores the colour.
    void setColorItemRGB(int r, int g, int b);
    void getColorItemRGB(int* r, int* g, int* b);

    pel2d::CCLayerColor* getFrame() { return m_pFrame; }
    pel2d::CCSprite* getSwatch() { return m_pSwatch; }

private:
    pel2d::CCLayerColor* m_pFrame;
    pel2d::CCSprite* m_pSwatch;
    bool m_bActive;
    int m_nRed;
    int m_nGreen;
    int m_nBlue;
};

#endif  // PELORIN_CONTROLLER_CICOLORITEM_H
