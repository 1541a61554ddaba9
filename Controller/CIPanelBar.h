// The title bar of a floating panel: background, title, a close button at its left and a done
// button at its right, and dragging. Dragging the bar moves its panel within the visible area
// below the property bars; releasing it brings the panel to the front 0.05 seconds later.
#ifndef PELORIN_CONTROLLER_CIPANELBAR_H
#define PELORIN_CONTROLLER_CIPANELBAR_H

#include <string>

#include "CCControlButton.h"
#include "CCScale9Sprite.h"
#include "CIPanelDelegate.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

class CIPanel;

class CIPanelBar : public pel2d::CCLayer {
public:
    /// Touch priority of title bars, before property bars and panel bodies.
    static constexpr int kTouchPriority = -2;
    /// Touch priority of the title bar's buttons.
    static constexpr int kButtonTouchPriority = -10;

    /// Touches on, one at a time, priority -2; ready for a drag.
    CIPanelBar();
    /// Removes all children and lets the done button go.
    virtual ~CIPanelBar();

    void setContainer(CIPanel* panel) { m_pContainer = panel; }
    void setStyle(tagPanelStyle style) { m_eStyle = style; }

    /// Lays the bar out: background (styles 0 and 1), the two buttons (made once) at half the
    /// bar's height, close at the left, done at the bottom right.
    virtual void setContentSize(const pel2d::CCSize& size);
    /// Makes the title label on first use (styles 0 and 1 only) and sets its text.
    void setTitle(const std::string& text);
    /// Tints the background darker while active.
    void setActive(bool active);
    /// Detaches the done button; the bar keeps it.
    void removeButtonDone();

    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchMoved(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchEnded(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchCancelled(pel2d::CCTouch* touch, pel2d::CCEvent* event);

    // button actions (TouchUpInside)
    void onClosePanel(pel2d::CCObject* sender, unsigned int event);
    void onDonePanel(pel2d::CCObject* sender, unsigned int event);
    void onMinimizePanel(pel2d::CCObject* sender, unsigned int event);
    void onResizePanel(pel2d::CCObject* sender, unsigned int event);

    /// Brings the bar's panel to the front (a one-shot schedule).
    void updateOrder(float dt);

    pel2d::extension::CCControlButton* getCloseButton() { return m_pCloseButton; }
    pel2d::extension::CCControlButton* getDoneButton() { return m_pDoneButton; }
    pel2d::CCLabelTTF* getTitleLabel() { return m_pTitleLabel; }
    pel2d::extension::CCScale9Sprite* getBarBackground() { return m_pBarBackground; }

private:
    pel2d::extension::CCControlButton* makeButton(const char* image, pel2d::extension::SEL_CCControlHandler action);
    CIPanelDelegate* containerDelegate();

    int m_nReady;  // 1 while no touch of the bar is down
    pel2d::CCPoint m_currentLocation;
    pel2d::CCPoint m_previousLocation;
    pel2d::extension::CCControlButton* m_pCloseButton;
    pel2d::extension::CCControlButton* m_pDoneButton;
    CIPanel* m_pContainer;
    pel2d::CCLabelTTF* m_pTitleLabel;
    pel2d::extension::CCScale9Sprite* m_pBarBackground;
    tagPanelStyle m_eStyle;
};

#endif  // PELORIN_CONTROLLER_CIPANELBAR_H
