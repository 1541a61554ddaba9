// The back-end seam of the edit box: the installed factory, and the headless back end.
#include "CCEditBoxImpl.h"

#include "CCEditBox.h"

// Chooses the object that backs an edit box and supplies the one used without a platform.
// __createSystemEditBox asks the installed factory first and falls back to the headless class,
// which stores some settings and ignores the rest. The factory pointer is shared by every box, so
// installing another one affects only back ends made afterwards.
NS_CC_EXT_BEGIN

namespace {

CCEditBoxImpl::Factory g_systemFactory = NULL;

}  // namespace

void CCEditBoxImpl::setDelegate(CCEditBoxDelegate* pDelegate) { ccWeakAssign(m_pDelegate, pDelegate); }

CCEditBoxDelegate* CCEditBoxImpl::getDelegate() { return m_pDelegate.get(); }

void CCEditBoxImpl::setSystemFactory(Factory factory) { g_systemFactory = factory; }

CCEditBoxImpl* __createSystemEditBox(CCEditBox* pEditBox) {
    // Two cases reach the fallback: no factory is installed, or the factory returned null for this
    // box. The caller therefore gets a back end either way.
    if (g_systemFactory != NULL) {
        CCEditBoxImpl* impl = g_systemFactory(pEditBox);
        if (impl != NULL) {
            return impl;
        }
    }
    return new CCEditBoxImplHeadless(pEditBox);
}

// the headless back end ----------------------------------------------------------------------

CCEditBoxImplHeadless::CCEditBoxImplHeadless(CCEditBox* pEditBox)
    : CCEditBoxImpl(pEditBox),
      m_nFontSize(-1),
      m_nPlaceholderFontSize(-1),
      m_eInputMode(kEditBoxInputModeSingleLine),
      m_nMaxLength(-1),
      m_bEditing(false),
      m_nOpenCount(0) {}

// There is no native field to create, so the size is ignored and this cannot fail.
bool CCEditBoxImplHeadless::initWithSize(const CCSize& size) { return true; }

void CCEditBoxImplHeadless::setFont(const char* pFontName, int fontSize) {
    // Constructing a std::string from a null pointer is undefined, so null is stored as an empty
    // name; the other string setters do the same.
    m_strFontName = pFontName != NULL ? pFontName : "";
    m_nFontSize = fontSize;
}

void CCEditBoxImplHeadless::setFontColor(const ccColor3B& color) {}

void CCEditBoxImplHeadless::setPlaceholderFont(const char* pFontName, int fontSize) {
    m_strPlaceholderFontName = pFontName != NULL ? pFontName : "";
    m_nPlaceholderFontSize = fontSize;
}

void CCEditBoxImplHeadless::setPlaceholderFontColor(const ccColor3B& color) {}
void CCEditBoxImplHeadless::setInputMode(EditBoxInputMode inputMode) { m_eInputMode = inputMode; }
void CCEditBoxImplHeadless::setInputFlag(EditBoxInputFlag inputFlag) {}
void CCEditBoxImplHeadless::setMaxLength(int maxLength) { m_nMaxLength = maxLength; }
int CCEditBoxImplHeadless::getMaxLength() { return m_nMaxLength; }
void CCEditBoxImplHeadless::setReturnType(KeyboardReturnType returnType) {}
bool CCEditBoxImplHeadless::isEditing() { return m_bEditing; }
void CCEditBoxImplHeadless::setText(const char* pText) { m_strText = pText != NULL ? pText : ""; }
// Points into m_strText, so a later setText can invalidate it.
const char* CCEditBoxImplHeadless::getText(void) { return m_strText.c_str(); }
void CCEditBoxImplHeadless::setPlaceHolder(const char* pText) { m_strPlaceHolder = pText != NULL ? pText : ""; }
void CCEditBoxImplHeadless::doAnimationWhenKeyboardMove(float duration, float distance) {}

// Counts calls, not sessions: two opens followed by one close leave isEditing false and openCount
// at 2.
void CCEditBoxImplHeadless::openKeyboard() {
    m_bEditing = true;
    ++m_nOpenCount;
}

void CCEditBoxImplHeadless::closeKeyboard() { m_bEditing = false; }

void CCEditBoxImplHeadless::setPosition(const CCPoint& pos) { m_obPosition = pos; }
void CCEditBoxImplHeadless::setVisible(bool visible) {}
void CCEditBoxImplHeadless::setContentSize(const CCSize& size) {}
void CCEditBoxImplHeadless::setAnchorPoint(const CCPoint& anchorPoint) {}
void CCEditBoxImplHeadless::visit(void) {}
void CCEditBoxImplHeadless::onEnter(void) {}

NS_CC_EXT_END
