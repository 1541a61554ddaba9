// The edit box: a button that forwards its text, look, limits and place to its back end and
// opens the back end's editor when a tap ends inside it.
#include "CCEditBox.h"

#include "support/CCPointExtension.h"

// Setters run in two steps: the button base class or a member of the box takes the value first,
// then the back end gets it if it exists. The null tests matter because the box is constructed
// without a back end, which initWithSizeAndBackgroundSprite creates only after the button's own
// initialisation has succeeded. Text flows back the other way, since getText asks the back end.
// Entering, leaving and visiting the scene are relayed too, and the keyboard notifications become
// vertical shifts that the back end animates.
NS_CC_EXT_BEGIN

CCEditBox::CCEditBox()
    : m_pEditBoxImpl(NULL),
      m_eEditBoxInputMode(kEditBoxInputModeSingleLine),
      m_eEditBoxInputFlag(kEditBoxInputFlagInitialCapsAllCharacters),
      m_eKeyboardReturnType(kKeyboardReturnTypeDefault),
      m_nFontSize(-1),
      m_nPlaceholderFontSize(-1),
      m_nMaxLength(0),
      m_fAdjustHeight(0.0f) {}

CCEditBox::~CCEditBox() { delete m_pEditBoxImpl; }

CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* pNormal9SpriteBg, CCScale9Sprite* pPressed9SpriteBg,
                             CCScale9Sprite* pDisabled9SpriteBg) {
    CCEditBox* box = new CCEditBox();
    // Until autorelease below, this function holds the sole reference, so a failed init can delete
    // the box directly. The destructor copes with that, as deleting a null back end does nothing.
    if (!box->initWithSizeAndBackgroundSprite(size, pNormal9SpriteBg)) {
        delete box;
        return NULL;
    }
    if (pPressed9SpriteBg != NULL) {
        box->setBackgroundSpriteForState(pPressed9SpriteBg, CCControlStateHighlighted);
    }
    if (pDisabled9SpriteBg != NULL) {
        box->setBackgroundSpriteForState(pDisabled9SpriteBg, CCControlStateDisabled);
    }
    box->autorelease();
    return box;
}

// Despite its name here, the sprite is the normal background: create passes its pNormal9SpriteBg
// and sets the pressed one afterwards.
bool CCEditBox::initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* pPressed9SpriteBg) {
    if (!initWithBackgroundSprite(pPressed9SpriteBg)) {
        return false;
    }
    // The back end has to exist before the size and position calls below, because the overrides
    // forward to it only when it is not null.
    m_pEditBoxImpl = __createSystemEditBox(this);
    m_pEditBoxImpl->initWithSize(size);
    // A zoom would scale the button alone, since the box relays position, size and anchor point to
    // the back end but no scale.
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    setPosition(ccp(0, 0));
    addTargetWithActionForControlEvents(this, cccontrol_selector(CCEditBox::touchDownAction),
                                        CCControlEventTouchUpInside);
    return true;
}

// Runs on TouchUpInside, whatever its name says. It needs no null test when called as that action,
// which is registered only once the back end exists.
void CCEditBox::touchDownAction(CCObject* sender, CCControlEvent controlEvent) { m_pEditBoxImpl->openKeyboard(); }

// The box keeps its reference just to answer getDelegate; no method here calls the delegate.
void CCEditBox::setDelegate(CCEditBoxDelegate* pDelegate) {
    ccWeakAssign(m_pDelegate, pDelegate);
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setDelegate(pDelegate);
    }
}

CCEditBoxDelegate* CCEditBox::getDelegate() { return m_pDelegate.get(); }

void CCEditBox::setText(const char* pText) {
    if (pText == NULL) {
        return;
    }
    m_strText = pText;
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setText(pText);
    }
}

// Asks the back end and not m_strText, which holds only what setText last passed and misses the
// user's typing. The result is never null.
const char* CCEditBox::getText(void) {
    if (m_pEditBoxImpl != NULL) {
        const char* text = m_pEditBoxImpl->getText();
        if (text != NULL) {
            return text;
        }
    }
    return "";
}

// The size is remembered even when the name is null, so a later setFontName can use it.
void CCEditBox::setFont(const char* pFontName, int fontSize) {
    m_nFontSize = fontSize;
    if (pFontName != NULL) {
        m_strFontName = pFontName;
        if (m_pEditBoxImpl != NULL) {
            m_pEditBoxImpl->setFont(pFontName, fontSize);
        }
    }
}

void CCEditBox::setFontName(const char* pFontName) {
    if (pFontName == NULL) {
        return;
    }
    m_strFontName = pFontName;
    if (m_pEditBoxImpl != NULL && m_nFontSize != -1) {
        m_pEditBoxImpl->setFont(pFontName, m_nFontSize);
    }
}

// Name and size may come in either order, and the back end hears of the font once both are known.
// For example, setFontSize(20) on a new box only stores 20; setFontName("Arial") then passes on
// "Arial" with 20.
void CCEditBox::setFontSize(int fontSize) {
    m_nFontSize = fontSize;
    if (m_pEditBoxImpl != NULL && !m_strFontName.empty()) {
        m_pEditBoxImpl->setFont(m_strFontName.c_str(), m_nFontSize);
    }
}

void CCEditBox::setFontColor(const ccColor3B& color) {
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setFontColor(color);
    }
}

void CCEditBox::setPlaceholderFont(const char* pFontName, int fontSize) {
    m_nPlaceholderFontSize = fontSize;
    if (pFontName != NULL) {
        m_strPlaceholderFontName = pFontName;
        if (m_pEditBoxImpl != NULL) {
            m_pEditBoxImpl->setPlaceholderFont(pFontName, fontSize);
        }
    }
}

void CCEditBox::setPlaceholderFontName(const char* pFontName) {
    if (pFontName == NULL) {
        return;
    }
    m_strPlaceholderFontName = pFontName;
    if (m_pEditBoxImpl != NULL && m_nPlaceholderFontSize != -1) {
        m_pEditBoxImpl->setPlaceholderFont(pFontName, m_nPlaceholderFontSize);
    }
}

// Follows the same rule as setFontSize, with a name and size kept apart from those of the text.
void CCEditBox::setPlaceholderFontSize(int fontSize) {
    m_nPlaceholderFontSize = fontSize;
    if (m_pEditBoxImpl != NULL && !m_strPlaceholderFontName.empty()) {
        m_pEditBoxImpl->setPlaceholderFont(m_strPlaceholderFontName.c_str(), m_nPlaceholderFontSize);
    }
}

void CCEditBox::setPlaceholderFontColor(const ccColor3B& color) {
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setPlaceholderFontColor(color);
    }
}

void CCEditBox::setPlaceHolder(const char* pText) {
    if (pText == NULL) {
        return;
    }
    m_strPlaceHolder = pText;
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setPlaceHolder(pText);
    }
}

// The pointer refers to the box's own string, so it holds good only until the next setPlaceHolder
// or the end of the box.
const char* CCEditBox::getPlaceHolder(void) { return m_strPlaceHolder.c_str(); }

void CCEditBox::setInputMode(EditBoxInputMode inputMode) {
    m_eEditBoxInputMode = inputMode;
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setInputMode(inputMode);
    }
}

// Only records and forwards the limit; text already in m_strText is not shortened here.
void CCEditBox::setMaxLength(int maxLength) {
    m_nMaxLength = maxLength;
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setMaxLength(maxLength);
    }
}

int CCEditBox::getMaxLength() { return m_nMaxLength; }

void CCEditBox::setInputFlag(EditBoxInputFlag inputFlag) {
    m_eEditBoxInputFlag = inputFlag;
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setInputFlag(inputFlag);
    }
}

void CCEditBox::setReturnType(KeyboardReturnType returnType) {
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setReturnType(returnType);
    }
}

// the node ---------------------------------------------------------------------------------

void CCEditBox::setPosition(const CCPoint& pos) {
    CCControlButton::setPosition(pos);
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setPosition(pos);
    }
}

void CCEditBox::setVisible(bool visible) {
    CCControlButton::setVisible(visible);
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setVisible(visible);
    }
}

void CCEditBox::setContentSize(const CCSize& size) {
    CCControlButton::setContentSize(size);
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setContentSize(size);
    }
}

void CCEditBox::setAnchorPoint(const CCPoint& anchorPoint) {
    CCControlButton::setAnchorPoint(anchorPoint);
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->setAnchorPoint(anchorPoint);
    }
}

// The back end's visit follows the button's and is made even when the box is hidden, as the base
// class returning early does not stop it.
void CCEditBox::visit(void) {
    CCControlButton::visit();
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->visit();
    }
}

void CCEditBox::onEnter(void) {
    CCControlButton::onEnter();
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->onEnter();
    }
}

void CCEditBox::onExit(void) {
    // The base class goes first so that the node no longer counts as running when the back end is
    // handed the visibility again below.
    CCControlButton::onExit();
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->closeKeyboard();
        // a back end that shows its field only on the running scene takes it away now
        m_pEditBoxImpl->setVisible(isVisible());
    }
}

// keyboard notifications -------------------------------------------------------------------

namespace {

// The node's rectangle in world coordinates. It starts at (0, 0) because the transform already
// includes position and anchor point; for a rotated node the result is the upright box that
// encloses it.
CCRect worldRect(CCNode* node) {
    CCSize size = node->getContentSize();
    CCRect rect = CCRectMake(0, 0, size.width, size.height);
    return CCRectApplyAffineTransform(rect, node->nodeToWorldTransform());
}

}  // namespace

// Works out how far the box must rise to clear the keyboard, and does nothing if the two do not
// overlap. With the box's bottom at y = 100 and the keyboard's top at 300, the tracked bottom is
// 96 and the shift 300 - 96 = 204.
void CCEditBox::keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    CCRect rectTracked = worldRect(this);
    rectTracked.origin.y -= 4;  // a little room between the box and the keyboard
    if (!rectTracked.intersectsRect(info.end)) {
        return;
    }
    m_fAdjustHeight = info.end.getMaxY() - rectTracked.getMinY();
    if (m_pEditBoxImpl != NULL) {
        m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, m_fAdjustHeight);
    }
}

void CCEditBox::keyboardDidShow(CCIMEKeyboardNotificationInfo& info) {}

void CCEditBox::keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    if (m_pEditBoxImpl != NULL) {
        // The same distance with its sign reversed, so a rise of 204 is undone by a move of -204.
        m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, -m_fAdjustHeight);
    }
}

void CCEditBox::keyboardDidHide(CCIMEKeyboardNotificationInfo& info) {}

NS_CC_EXT_END
