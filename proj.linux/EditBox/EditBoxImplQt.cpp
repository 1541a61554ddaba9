// The line edit over the GL view and its controller.
#include "EditBoxImplQt.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>

#include "CCEditBox.h"
#include "CCEditBoxImplQt.h"
#include "EAGLView.h"
#include "GLContextScope.h"

NS_CC_EXT_BEGIN

// the field ------------------------------------------------------------------------------------

CustomQLineEdit::CustomQLineEdit(QWidget* parent) : QLineEdit(parent) {}

void CustomQLineEdit::setup() {
    setFrame(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // 5 points of room inside the field on every side
    setTextMargins(5, 0, 5, 0);
}

QValidator::State EditBoxInputModeValidator::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    return ccEditBoxTextFitsInputMode(m_eMode, input.toStdString()) ? Acceptable : Invalid;
}

// the controller -------------------------------------------------------------------------------

namespace {

// The box stays alive while its delegate is told something, whatever the delegate does to it;
// the delegate is engine side, so the GL view's context is current while it is told (an entry
// from Qt into the engine).
class BoxHold {
public:
    explicit BoxHold(CCEditBox* box) : m_box(box) { m_box->retain(); }
    ~BoxHold() { m_box->release(); }
    BoxHold(const BoxHold&) = delete;
    BoxHold& operator=(const BoxHold&) = delete;

private:
    GLContextScope m_context;
    CCEditBox* m_box;
};

}  // namespace

EditBoxImplQt::EditBoxImplQt(const QRect& frame, CCEditBoxImplQt* editBox) : m_pEditBox(editBox), m_bEditState(false) {
    EAGLView* glView = EAGLView::sharedEGLView();
    if (glView == nullptr) {
        return;
    }
    m_pTextField = new CustomQLineEdit(glView);
    m_pTextField->setGeometry(frame);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(qMax(1, qRound(frame.height() * 2.0 / 3.0)));
    m_pTextField->setFont(font);
    QPalette palette = m_pTextField->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Base, Qt::transparent);
    m_pTextField->setPalette(palette);
    m_pTextField->setup();
    m_pTextField->hide();  // until the box is on the running scene
    m_pTextField->installEventFilter(this);
    connect(m_pTextField.data(), &QLineEdit::textEdited, this, &EditBoxImplQt::textEdited);
    connect(m_pTextField.data(), &QLineEdit::editingFinished, this, &EditBoxImplQt::editingFinished);
}

EditBoxImplQt::~EditBoxImplQt() {
    if (!m_pTextField.isNull()) {
        m_pTextField->removeEventFilter(this);
        m_pTextField->disconnect(this);
        if (m_pTextField->hasFocus() && m_pTextField->parentWidget() != nullptr) {
            m_pTextField->parentWidget()->setFocus();
        }
        m_pTextField->hide();
        // the field may be the one emitting the signal that led here
        m_pTextField->deleteLater();
    }
}

void EditBoxImplQt::setPosition(const QPoint& topLeft) {
    if (!m_pTextField.isNull()) {
        m_pTextField->move(topLeft);
    }
}

void EditBoxImplQt::setVisible(bool visible) {
    if (m_pTextField.isNull()) {
        return;
    }
    if (!visible && m_pTextField->hasFocus()) {
        closeKeyboard();
    }
    m_pTextField->setVisible(visible);
}

void EditBoxImplQt::setInputMode(EditBoxInputMode mode) {
    if (m_pTextField.isNull()) {
        return;
    }
    const QValidator* old = m_pTextField->validator();
    m_pTextField->setValidator(new EditBoxInputModeValidator(mode, m_pTextField.data()));
    delete old;
}

void EditBoxImplQt::openKeyboard() {
    if (!m_pTextField.isNull()) {
        m_pTextField->setFocus(Qt::OtherFocusReason);
    }
}

void EditBoxImplQt::closeKeyboard() {
    // focus goes back to the GL view, which ends the editing
    if (!m_pTextField.isNull() && m_pTextField->hasFocus() && m_pTextField->parentWidget() != nullptr) {
        m_pTextField->parentWidget()->setFocus(Qt::OtherFocusReason);
    }
}

bool EditBoxImplQt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pTextField.data() && event->type() == QEvent::FocusIn && !m_bEditState) {
        m_bEditState = true;
        CCEditBox* box = m_pEditBox->getCCEditBox();
        BoxHold hold(box);
        if (CCEditBoxDelegate* delegate = m_pEditBox->getDelegate()) {
            delegate->editBoxEditingDidBegin(box);
        }
    } else if (watched == m_pTextField.data() && event->type() == QEvent::FocusOut && m_bEditState) {
        // The line edit reports the end of editing on a focus loss only when the text changed
        // since its last report; the delegate hears of every one. A pop-up menu over the field or
        // another window taking the keyboard for a while does not end the editing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            editingFinished();
        }
    }
    return QObject::eventFilter(watched, event);
}

void EditBoxImplQt::textEdited(const QString& text) {
    CCEditBox* box = m_pEditBox->getCCEditBox();
    BoxHold hold(box);
    if (CCEditBoxDelegate* delegate = m_pEditBox->getDelegate()) {
        delegate->editBoxTextChanged(box, text.toStdString());
    }
}

void EditBoxImplQt::editingFinished() {
    if (!m_bEditState) {
        return;  // already reported (Return, then the focus leaving)
    }
    m_bEditState = false;
    CCEditBox* box = m_pEditBox->getCCEditBox();
    BoxHold hold(box);
    if (CCEditBoxDelegate* delegate = m_pEditBox->getDelegate()) {
        delegate->editBoxEditingDidEnd(box);
    }
    if (CCEditBoxDelegate* delegate = m_pEditBox->getDelegate()) {
        delegate->editBoxReturn(box);
    }
    // Return ends the editing: the field gives the focus back
    closeKeyboard();
}

NS_CC_EXT_END
