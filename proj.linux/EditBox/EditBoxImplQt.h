#ifndef PELORIN_PROJ_LINUX_EDITBOXIMPLQT_H
#define PELORIN_PROJ_LINUX_EDITBOXIMPLQT_H

// The Qt side of the edit box's back end: the line edit over the GL view and the controller
// that owns it and reports its editing to the box's delegate.

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QValidator>

#include "CCEditBoxTypes.h"
#include "ExtensionMacros.h"

NS_CC_EXT_BEGIN

class CCEditBoxImplQt;

/// The field: no frame, transparent, white text.
class CustomQLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CustomQLineEdit(QWidget* parent);
    void setup();
};

/// Accepts the text an input mode allows, whether typed or pasted.
class EditBoxInputModeValidator : public QValidator {
    Q_OBJECT

public:
    EditBoxInputModeValidator(EditBoxInputMode mode, QObject* parent) : QValidator(parent), m_eMode(mode) {}
    State validate(QString& input, int& pos) const override;

private:
    EditBoxInputMode m_eMode;
};

class EditBoxImplQt : public QObject {
    Q_OBJECT

public:
    /// A field of the frame (view points) over the engine's GL view; hidden until placed.
    EditBoxImplQt(const QRect& frame, CCEditBoxImplQt* editBox);
    ~EditBoxImplQt() override;

    /// Whether the field could be made (there is a GL view).
    bool isValid() const { return !m_pTextField.isNull(); }
    CustomQLineEdit* textField() const { return m_pTextField.data(); }
    bool isEditState() const { return m_bEditState; }

    /// The field's top left corner, in view points from the GL view's top left.
    void setPosition(const QPoint& topLeft);
    void setVisible(bool visible);
    void setInputMode(EditBoxInputMode mode);
    void openKeyboard();
    void closeKeyboard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(const QString& text);
    void editingFinished();

    QPointer<CustomQLineEdit> m_pTextField;  // a child of the GL view
    CCEditBoxImplQt* m_pEditBox;             // the owner
    bool m_bEditState;
};

NS_CC_EXT_END

#endif  // PELORIN_PROJ_LINUX_EDITBOXIMPLQT_H
