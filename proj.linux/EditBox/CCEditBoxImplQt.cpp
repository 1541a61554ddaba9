// The engine side of the desktop edit-box back end: it places the field over the box and hands
// text, look and limits to it.
#include "CCEditBoxImplQt.h"

#include <QFont>
#include <QPalette>

#include <cmath>

#include "CCDirector.h"
#include "CCEditBox.h"
#include "EditBoxImplQt.h"
#include "platform/CCEGLViewProtocol.h"
#include "support/CCPointExtension.h"

// Backs one engine edit box with a Qt line edit. initWithSize makes the controller, m_pSysEdit,
// which owns the field; the setters then write through to that field and getText reads the text
// back from it. Font, colour, text and input mode set before initWithSize has succeeded are
// dropped, not kept for later. The engine measures from the bottom left and Qt from the top left,
// so sizes and positions are scaled, and positions flipped, on the way.
NS_CC_EXT_BEGIN

namespace {

const int kNoLengthLimit = 32767;  // the line edit's own default

CCEGLViewProtocol* glView() { return CCDirector::sharedDirector()->getOpenGLView(); }

QColor qColour(const ccColor3B& colour) { return QColor(colour.r, colour.g, colour.b); }

}  // namespace

void CCEditBoxImplQt::install() { CCEditBoxImpl::setSystemFactory(&CCEditBoxImplQt::create); }

CCEditBoxImpl* CCEditBoxImplQt::create(CCEditBox* pEditBox) { return new CCEditBoxImplQt(pEditBox); }

CCEditBoxImplQt::CCEditBoxImplQt(CCEditBox* pEditBox)
    : CCEditBoxImpl(pEditBox), m_obAnchorPoint(ccp(0.5f, 0.5f)), m_nMaxTextLength(-1) {}

CCEditBoxImplQt::~CCEditBoxImplQt() = default;

bool CCEditBoxImplQt::initWithSize(const CCSize& size) {
    CCEGLViewProtocol* view = glView();
    if (view == NULL) {
        return false;
    }
    const float zoom = view->getFrameZoomFactor();
    // Engine size to view points: a width of 200 at scale 1.5 and zoom 0.5 gives 150. The corner
    // stays at 0,0 because onEnter and setPosition place the field later.
    QRect frame(0, 0, qRound(size.width * view->getScaleX() * zoom), qRound(size.height * view->getScaleY() * zoom));
    m_tContentSize = size;
    m_pSysEdit.reset(new EditBoxImplQt(frame, this));
    // The setters test only m_pSysEdit before they use textField(), so a controller that could not
    // make a field must not be kept.
    if (!m_pSysEdit->isValid()) {
        m_pSysEdit.reset();
        return false;
    }
    return true;
}

void CCEditBoxImplQt::setFont(const char* pFontName, int fontSize) {
    if (m_pSysEdit == nullptr || pFontName == NULL || fontSize <= 0) {
        return;
    }
    CCEGLViewProtocol* view = glView();
    const float scale = view != NULL ? view->getScaleY() * view->getFrameZoomFactor() : 1.0f;
    QFont font(QString::fromUtf8(pFontName));
    // Qt takes only pixel sizes above zero, and a small scale could round to 0: size 20 at scale
    // 0.01 becomes 1.
    font.setPixelSize(qMax(1, qRound(fontSize * scale)));
    m_pSysEdit->textField()->setFont(font);
}

void CCEditBoxImplQt::setFontColor(const ccColor3B& color) {
    if (m_pSysEdit == nullptr) {
        return;
    }
    // Changing a copy of the field's own palette keeps its other colours, such as the transparent
    // base.
    QPalette palette = m_pSysEdit->textField()->palette();
    palette.setColor(QPalette::Text, qColour(color));
    m_pSysEdit->textField()->setPalette(palette);
}

void CCEditBoxImplQt::setPlaceholderFont(const char* pFontName, int fontSize) {
    // one font for text and placeholder in a line edit: the field's own font stays
}

void CCEditBoxImplQt::setPlaceholderFontColor(const ccColor3B& color) {
    if (m_pSysEdit == nullptr) {
        return;
    }
    QPalette palette = m_pSysEdit->textField()->palette();
    palette.setColor(QPalette::PlaceholderText, qColour(color));
    m_pSysEdit->textField()->setPalette(palette);
}

void CCEditBoxImplQt::setInputMode(EditBoxInputMode inputMode) {
    if (m_pSysEdit != nullptr) {
        m_pSysEdit->setInputMode(inputMode);
    }
}

void CCEditBoxImplQt::setInputFlag(EditBoxInputFlag inputFlag) {
    if (m_pSysEdit != nullptr) {
        // Any flag but the password one shows the text again. The echo mode changes only what is
        // drawn: getText still returns the real text.
        m_pSysEdit->textField()->setEchoMode(inputFlag == kEditBoxInputFlagPassword ? QLineEdit::Password
                                                                                    : QLineEdit::Normal);
    }
}

void CCEditBoxImplQt::setMaxLength(int maxLength) {
    m_nMaxTextLength = maxLength;
    if (m_pSysEdit != nullptr) {
        // the line edit cuts typed and pasted text alike
        m_pSysEdit->textField()->setMaxLength(maxLength > 0 ? maxLength : kNoLengthLimit);
    }
}

int CCEditBoxImplQt::getMaxLength() { return m_nMaxTextLength; }

void CCEditBoxImplQt::setReturnType(KeyboardReturnType returnType) {}

bool CCEditBoxImplQt::isEditing() { return m_pSysEdit != nullptr && m_pSysEdit->isEditState(); }

void CCEditBoxImplQt::setText(const char* pText) {
    if (m_pSysEdit != nullptr) {
        // setText raises no textEdited: text set from code is no user change
        m_pSysEdit->textField()->setText(QString::fromUtf8(pText != NULL ? pText : ""));
    }
}

const char* CCEditBoxImplQt::getText(void) {
    // The member keeps the characters alive after the return; the pointer holds only until the
    // next getText or the end of this object.
    m_strText = m_pSysEdit != nullptr ? m_pSysEdit->textField()->text().toStdString() : std::string();
    return m_strText.c_str();
}

void CCEditBoxImplQt::setPlaceHolder(const char* pText) {
    if (m_pSysEdit != nullptr) {
        m_pSysEdit->textField()->setPlaceholderText(QString::fromUtf8(pText != NULL ? pText : ""));
    }
}

void CCEditBoxImplQt::doAnimationWhenKeyboardMove(float duration, float distance) {
    // no on-screen keyboard on the desktop: nothing sends keyboard notifications
}

void CCEditBoxImplQt::openKeyboard() {
    if (m_pSysEdit != nullptr) {
        m_pSysEdit->openKeyboard();
    }
}

void CCEditBoxImplQt::closeKeyboard() {
    if (m_pSysEdit != nullptr) {
        m_pSysEdit->closeKeyboard();
    }
}

void CCEditBoxImplQt::setPosition(const CCPoint& pos) {
    // Kept only for setAnchorPoint to pass back. The field is placed from the box's own transform,
    // so the box must have moved before this call.
    m_obPosition = pos;
    adjustTextFieldPosition();
}

void CCEditBoxImplQt::setVisible(bool visible) {
    if (m_pSysEdit != nullptr) {
        // Hiding a field that has the focus also ends the editing, so the delegate may be called
        // from here.
        m_pSysEdit->setVisible(visible && m_pEditBox->isRunning());
    }
}

void CCEditBoxImplQt::setContentSize(const CCSize& size) {
    m_tContentSize = size;  // the field keeps the size it was made with
}

void CCEditBoxImplQt::setAnchorPoint(const CCPoint& anchorPoint) {
    m_obAnchorPoint = anchorPoint;
    setPosition(m_obPosition);
}

// Qt paints the field itself. Nothing follows the box frame by frame: only setPosition,
// setAnchorPoint and onEnter move the field.
void CCEditBoxImplQt::visit(void) {}

void CCEditBoxImplQt::onEnter(void) {
    adjustTextFieldPosition();
    // setVisible hides the field while the box is not running, so the box's own flag is applied
    // again here.
    setVisible(m_pEditBox->isVisible());
}

void CCEditBoxImplQt::adjustTextFieldPosition() {
    CCEGLViewProtocol* view = glView();
    if (m_pSysEdit == nullptr || view == NULL) {
        return;
    }
    const CCSize size = m_pEditBox->getContentSize();
    // The transform takes in the box's parents; for a rotated box the result is the upright
    // rectangle around it.
    CCRect rect =
        CCRectApplyAffineTransform(CCRectMake(0, 0, size.width, size.height), m_pEditBox->nodeToWorldTransform());
    // the box's top left corner in frame points, from the bottom of the view
    const CCRect& viewport = view->getViewPortRect();
    const float x = rect.origin.x * view->getScaleX() + viewport.origin.x;
    const float top = (rect.origin.y + rect.size.height) * view->getScaleY() + viewport.origin.y;
    // in view points from the top left, where Qt places widgets
    const float zoom = view->getFrameZoomFactor();
    const float frameHeight = view->getFrameSize().height;
    // Flips the vertical axis: with a frame height of 600, a top edge at 500 and zoom 0.5, the
    // field's y is 50.
    m_pSysEdit->setPosition(QPoint(qRound(x * zoom), qRound((frameHeight - top) * zoom)));
}

NS_CC_EXT_END
