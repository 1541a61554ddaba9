#ifndef PEL2D_EXTENSIONS_CCEDITBOX_H
#define PEL2D_EXTENSIONS_CCEDITBOX_H

// A single-line text field in the scene: a push button with a nine-slice background that owns a
// platform text field (its back end, CCEditBoxImpl) which does the real editing. The box keeps
// the back end over its own place on the screen, passes text, colours and limits to it, opens it
// on a tap, and lets it report editing to the delegate. The box draws only its background.

#include <string>

#include "CCControlButton.h"
#include "CCEditBoxImpl.h"
#include "CCEditBoxTypes.h"
#include "text_input_node/CCIMEDelegate.h"

NS_CC_EXT_BEGIN

class CCEditBox;

class CC_DLL CCEditBoxDelegate : public CCWeakReferenceable {
public:
    virtual ~CCEditBoxDelegate() {}
    virtual void editBoxEditingDidBegin(CCEditBox* editBox) {}
    virtual void editBoxEditingDidEnd(CCEditBox* editBox) {}
    virtual void editBoxTextChanged(CCEditBox* editBox, const std::string& text) {}
    virtual void editBoxReturn(CCEditBox* editBox) = 0;
};

class CC_DLL CCEditBox : public CCControlButton, public CCIMEDelegate {
public:
    CCEditBox();
    virtual ~CCEditBox();

    /// The pressed and disabled backgrounds (either may be null) become those of the
    /// Highlighted and Disabled states.
    static CCEditBox* create(const CCSize& size, CCScale9Sprite* pNormal9SpriteBg,
                             CCScale9Sprite* pPressed9SpriteBg = NULL, CCScale9Sprite* pDisabled9SpriteBg = NULL);
    /// A box of exactly that size over the background; a tap that ends inside opens the editor.
    bool initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* pNormal9SpriteBg);

    /// Given to the back end too, which is the one that calls it (not retained).
    void setDelegate(CCEditBoxDelegate* pDelegate);
    CCEditBoxDelegate* getDelegate();

    /// Null is ignored.
    void setText(const char* pText);
    /// The text as the back end holds it (what the user typed included), or "".
    const char* getText(void);
    void setFont(const char* pFontName, int fontSize);
    void setFontName(const char* pFontName);
    void setFontSize(int fontSize);
    void setFontColor(const ccColor3B& color);
    void setPlaceholderFont(const char* pFontName, int fontSize);
    void setPlaceholderFontName(const char* pFontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const ccColor3B& color);
    /// Null is ignored.
    void setPlaceHolder(const char* pText);
    const char* getPlaceHolder(void);
    void setInputMode(EditBoxInputMode inputMode);
    void setMaxLength(int maxLength);
    int getMaxLength();
    void setInputFlag(EditBoxInputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);

    virtual void setPosition(const CCPoint& pos);
    virtual void setVisible(bool visible);
    virtual void setContentSize(const CCSize& size);
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual void visit(void);
    virtual void onEnter(void);
    virtual void onExit(void);

    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info);

    /// Opens the back end's editor (the box's own TouchUpInside action).
    void touchDownAction(CCObject* sender, CCControlEvent controlEvent);

    /// The back end (owned by the box).
    CCEditBoxImpl* getEditBoxImpl() { return m_pEditBoxImpl; }

protected:
    CCEditBoxImpl* m_pEditBoxImpl;
    CCWeakPtr<CCEditBoxDelegate> m_pDelegate;
    EditBoxInputMode m_eEditBoxInputMode;
    EditBoxInputFlag m_eEditBoxInputFlag;
    KeyboardReturnType m_eKeyboardReturnType;
    std::string m_strText;
    std::string m_strPlaceHolder;
    std::string m_strFontName;
    std::string m_strPlaceholderFontName;
    int m_nFontSize;
    int m_nPlaceholderFontSize;
    int m_nMaxLength;
    float m_fAdjustHeight;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCEDITBOX_H
