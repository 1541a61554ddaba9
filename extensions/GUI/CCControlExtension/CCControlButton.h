#ifndef PEL2D_EXTENSIONS_CCCONTROLBUTTON_H
#define PEL2D_EXTENSIONS_CCCONTROLBUTTON_H

// The push button: a title label over a nine-slice background, each of title, title colour,
// label node and background chosen per control state (falling back to the Normal entry). While a
// touch holds it inside it is highlighted and zooms to 1.1. It turns touches into the button
// events of CCControlEvent.

#include <string>

#include "CCControl.h"
#include "CCScale9Sprite.h"

NS_CC_BEGIN
class CCString;
class CCSpriteFrame;
NS_CC_END

NS_CC_EXT_BEGIN

/// The tag of the zoom action a highlight change runs.
static const int kZoomActionTag = static_cast<int>(0xCCCB0001u);

class CC_DLL CCControlButton : public CCControl {
public:
    CCControlButton();
    virtual ~CCControlButton();

    /// An empty title ("Helvetica" 12) over an empty nine-slice sprite.
    static CCControlButton* create();
    /// The label must have both the label and the colour protocols.
    static CCControlButton* create(CCNode* label, CCScale9Sprite* backgroundSprite);
    static CCControlButton* create(std::string title, const char* fontName, float fontSize);
    /// An empty title ("Arial" 30) over the background: a button that shows only its images.
    static CCControlButton* create(CCScale9Sprite* sprite);

    virtual bool init();
    virtual bool initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize);
    virtual bool initWithBackgroundSprite(CCScale9Sprite* sprite);

    /// Lays the button out for its state (see the file's comment).
    virtual void needsLayout();

    virtual void setEnabled(bool enabled);
    virtual void setSelected(bool enabled);
    /// State Highlighted or Normal, then layout and the zoom to 1.1 or back to 1.0 in 0.05 s.
    virtual void setHighlighted(bool enabled);

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

    virtual GLubyte getOpacity();
    virtual void setOpacity(GLubyte var);

    // the shown look ------------------------------------------------------------------------
    virtual CCString* getCurrentTitle();
    virtual const ccColor3B& getCurrentTitleColor();
    virtual CCNode* getTitleLabel();
    virtual void setTitleLabel(CCNode* label);
    virtual CCScale9Sprite* getBackgroundSprite();
    virtual void setBackgroundSprite(CCScale9Sprite* sprite);
    virtual CCSize getPreferredSize();
    /// Zero: the background follows the title; otherwise every background gets this size.
    virtual void setPreferredSize(CCSize size);
    virtual bool getZoomOnTouchDown();
    virtual void setZoomOnTouchDown(bool zoom);
    virtual CCPoint getLabelAnchorPoint();
    virtual void setLabelAnchorPoint(CCPoint point);

    virtual CCDictionary* getTitleDispatchTable();
    virtual void setTitleDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleColorDispatchTable();
    virtual void setTitleColorDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleLabelDispatchTable();
    virtual void setTitleLabelDispatchTable(CCDictionary* table);
    virtual CCDictionary* getBackgroundSpriteDispatchTable();
    virtual void setBackgroundSpriteDispatchTable(CCDictionary* table);

    virtual int getVerticalMargin();
    /// The horizontal margin.
    virtual int getHorizontalOrigin();
    virtual void setMargins(int marginH, int marginV);

    void setAdjustBackgroundImage(bool adjustBackgroundImage);
    bool doesAdjustBackgroundImage();
    bool isPushed() const { return m_isPushed; }

    // per-state looks -----------------------------------------------------------------------
    virtual CCString* getTitleForState(CCControlState state);
    virtual void setTitleForState(CCString* title, CCControlState state);
    virtual const ccColor3B getTitleColorForState(CCControlState state);
    virtual void setTitleColorForState(ccColor3B color, CCControlState state);
    virtual CCNode* getTitleLabelForState(CCControlState state);
    virtual void setTitleLabelForState(CCNode* label, CCControlState state);
    virtual void setTitleTTFForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleTTFForState(CCControlState state);
    virtual void setTitleTTFSizeForState(float size, CCControlState state);
    virtual float getTitleTTFSizeForState(CCControlState state);
    virtual void setTitleBMFontForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleBMFontForState(CCControlState state);
    virtual CCScale9Sprite* getBackgroundSpriteForState(CCControlState state);
    virtual void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);
    virtual void setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state);

protected:
    CCString* m_currentTitle;
    ccColor3B m_currentTitleColor;
    bool m_doesAdjustBackgroundImage;
    CCNode* m_titleLabel;
    CCScale9Sprite* m_backgroundSprite;
    CCSize m_preferredSize;
    bool m_zoomOnTouchDown;
    CCPoint m_labelAnchorPoint;
    bool m_isPushed;
    bool m_bParentInited;  // layout allowed once the tables exist
    CCDictionary* m_titleDispatchTable;
    CCDictionary* m_titleColorDispatchTable;
    CCDictionary* m_titleLabelDispatchTable;
    CCDictionary* m_backgroundSpriteDispatchTable;
    int m_marginV;
    int m_marginH;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCCONTROLBUTTON_H
