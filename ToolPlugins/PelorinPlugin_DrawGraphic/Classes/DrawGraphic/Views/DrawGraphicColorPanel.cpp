// The shared colour dialog of the option panels.
#include "DrawGraphicColorPanel.h"

#include <QColorDialog>
#include <QWidget>

DrawGraphicColorPanel::DrawGraphicColorPanel(QObject* parent) : QObject(parent) {}

// The dialog may be a child of the owner's window and die with it. The QPointer is null by then,
// and deleting null does nothing.
DrawGraphicColorPanel::~DrawGraphicColorPanel() { delete m_dialog; }

void DrawGraphicColorPanel::orderFront(QWidget* owner, const QColor& color,
                                       std::function<void(const QColor&)> changeColor) {
    // The old callback is cleared before setCurrentColor below, which can emit
    // currentColorChanged; otherwise the panel that used the dialog before would receive the new
    // owner's starting colour as a pick.
    m_changeColor = nullptr;
    m_owner = owner;
    if (m_dialog == nullptr) {
        m_dialog = new QColorDialog(owner != nullptr ? owner->window() : nullptr);
        m_dialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons);
        connect(m_dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
            if (m_owner != nullptr && m_changeColor) m_changeColor(picked);
        });
    }
    m_dialog->setCurrentColor(color);
    m_changeColor = std::move(changeColor);
    m_dialog->show();
    m_dialog->raise();
}

void DrawGraphicColorPanel::orderOut() {
    if (m_dialog != nullptr) m_dialog->hide();
}
