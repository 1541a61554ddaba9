#ifndef PELORIN_PROJ_LINUX_CCEDITBOXIMPLQT_H
#define PELORIN_PROJ_LINUX_CCEDITBOXIMPLQT_H

// The edit box's back end on the desktop: a QLineEdit laid over the engine's GL view at the
// box's rectangle. CCEditBoxImplQt is the engine side one edit box owns; EditBoxImplQt (the
// controller) owns the line edit and turns its signals into the box delegate's calls:
// textEdited (the user's edits only, never text set from code) is the text-did-change
// notification, editingFinished (Return) and the field's loss of the focus (a click on the
// canvas, changed text or not) the end of editing. The length limit and the input mode hold for
// typed and pasted text alike. The application calls install() once at start.

#include <memory>
#include <string>

#include "CCEditBoxImpl.h"

NS_CC_EXT_BEGIN

class EditBoxImplQt;

class CCEditBoxImplQt : public CCEditBoxImpl {
public:
    /// Makes every edit box created from now on use this back end.
    static void install();
    /// The back end for a box (the installed factory).
    static CCEditBoxImpl* create(CCEditBox* pEditBox);

    explicit CCEditBoxImplQt(CCEditBox* pEditBox);
    ~CCEditBoxImplQt() override;

    /// A field of the box's size through the GL view's scale; false without a GL view.
    bool initWithSize(const CCSize& size) override;
    void setFont(const char* pFontName, int fontSize) override;
    void setFontColor(const ccColor3B& color) override;
    /// The line edit shows its placeholder in its own font: only the size and colour follow.
    void setPlaceholderFont(const char* pFontName, int fontSize) override;
    void setPlaceholderFontColor(const ccColor3B& color) override;
    void setInputMode(EditBoxInputMode inputMode) override;
    /// The password flag hides the text; the capitalisation flags change nothing here.
    void setInputFlag(EditBoxInputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override;
    void setReturnType(KeyboardReturnType returnType) override;
    bool isEditing() override;
    void setText(const char* pText) override;
    const char* getText(void) override;
    void setPlaceHolder(const char* pText) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const CCPoint& pos) override;
    /// Shown while the box is visible and on the running scene.
    void setVisible(bool visible) override;
    void setContentSize(const CCSize& size) override;
    void setAnchorPoint(const CCPoint& anchorPoint) override;
    void visit(void) override;
    void onEnter(void) override;

    /// The controller (for the window tests).
    EditBoxImplQt* controller() { return m_pSysEdit.get(); }

private:
    /// Puts the field's top left corner on the box's.
    void adjustTextFieldPosition();

    CCSize m_tContentSize;
    CCPoint m_obPosition;
    CCPoint m_obAnchorPoint;
    int m_nMaxTextLength;
    std::unique_ptr<EditBoxImplQt> m_pSysEdit;
    std::string m_strText;  // what getText last handed out
};

NS_CC_EXT_END

#endif  // PELORIN_PROJ_LINUX_CCEDITBOXIMPLQT_H
