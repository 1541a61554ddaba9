#ifndef PEL2D_EXTENSIONS_CCEDITBOXIMPL_H
#define PEL2D_EXTENSIONS_CCEDITBOXIMPL_H

// The back end of an edit box: a platform text field that does the real editing and reports to
// the box's delegate. Each edit box owns one, made by __createSystemEditBox through the factory
// the platform installed (the application installs its Qt back end at start); without one the
// box gets CCEditBoxImplHeadless, which keeps everything in memory.

#include <string>

#include "CCEditBoxTypes.h"
#include "ExtensionMacros.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCWeakReference.h"

NS_CC_EXT_BEGIN

class CCEditBox;
class CCEditBoxDelegate;

class CC_DLL CCEditBoxImpl {
public:
    explicit CCEditBoxImpl(CCEditBox* pEditBox) : m_pEditBox(pEditBox) {}
    virtual ~CCEditBoxImpl() {}

    virtual bool initWithSize(const CCSize& size) = 0;
    virtual void setFont(const char* pFontName, int fontSize) = 0;
    virtual void setFontColor(const ccColor3B& color) = 0;
    virtual void setPlaceholderFont(const char* pFontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const ccColor3B& color) = 0;
    virtual void setInputMode(EditBoxInputMode inputMode) = 0;
    virtual void setInputFlag(EditBoxInputFlag inputFlag) = 0;
    /// At most that many characters, typed or pasted; 0 or less: no limit.
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(KeyboardReturnType returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* pText) = 0;
    /// The text as the field holds it, UTF-8; valid until the next call on this back end.
    virtual const char* getText(void) = 0;
    virtual void setPlaceHolder(const char* pText) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const CCPoint& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const CCSize& size) = 0;
    virtual void setAnchorPoint(const CCPoint& anchorPoint) = 0;
    virtual void visit(void) = 0;
    virtual void onEnter(void) = 0;

    /// The delegate the back end reports to (not retained; never called once it is gone).
    void setDelegate(CCEditBoxDelegate* pDelegate);
    CCEditBoxDelegate* getDelegate();
    CCEditBox* getCCEditBox() { return m_pEditBox; }

    /// What makes a platform back end for a box.
    typedef CCEditBoxImpl* (*Factory)(CCEditBox* pEditBox);
    /// Installs the platform's factory; null goes back to the headless back end.
    static void setSystemFactory(Factory factory);

protected:
    CCWeakPtr<CCEditBoxDelegate> m_pDelegate;
    CCEditBox* m_pEditBox;
};

/// A new back end for the box, owned by the caller.
CCEditBoxImpl* __createSystemEditBox(CCEditBox* pEditBox);

/// The back end without a platform: the text and the settings in memory, editing only from code.
class CC_DLL CCEditBoxImplHeadless : public CCEditBoxImpl {
public:
    explicit CCEditBoxImplHeadless(CCEditBox* pEditBox);

    virtual bool initWithSize(const CCSize& size);
    virtual void setFont(const char* pFontName, int fontSize);
    virtual void setFontColor(const ccColor3B& color);
    virtual void setPlaceholderFont(const char* pFontName, int fontSize);
    virtual void setPlaceholderFontColor(const ccColor3B& color);
    virtual void setInputMode(EditBoxInputMode inputMode);
    virtual void setInputFlag(EditBoxInputFlag inputFlag);
    virtual void setMaxLength(int maxLength);
    virtual int getMaxLength();
    virtual void setReturnType(KeyboardReturnType returnType);
    virtual bool isEditing();
    virtual void setText(const char* pText);
    virtual const char* getText(void);
    virtual void setPlaceHolder(const char* pText);
    virtual void doAnimationWhenKeyboardMove(float duration, float distance);
    virtual void openKeyboard();
    virtual void closeKeyboard();
    virtual void setPosition(const CCPoint& pos);
    virtual void setVisible(bool visible);
    virtual void setContentSize(const CCSize& size);
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual void visit(void);
    virtual void onEnter(void);

    // what it was told, for tests
    const std::string& fontName() const { return m_strFontName; }
    int fontSize() const { return m_nFontSize; }
    const std::string& placeholderFontName() const { return m_strPlaceholderFontName; }
    int placeholderFontSize() const { return m_nPlaceholderFontSize; }
    const std::string& placeHolder() const { return m_strPlaceHolder; }
    EditBoxInputMode inputMode() const { return m_eInputMode; }
    int openCount() const { return m_nOpenCount; }
    const CCPoint& position() const { return m_obPosition; }

private:
    std::string m_strText;
    std::string m_strPlaceHolder;
    std::string m_strFontName;
    int m_nFontSize;
    std::string m_strPlaceholderFontName;
    int m_nPlaceholderFontSize;
    EditBoxInputMode m_eInputMode;
    int m_nMaxLength;
    bool m_bEditing;
    int m_nOpenCount;
    CCPoint m_obPosition;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCEDITBOXIMPL_H
