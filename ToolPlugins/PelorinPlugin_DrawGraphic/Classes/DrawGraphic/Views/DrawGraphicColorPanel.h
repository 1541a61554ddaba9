// The colour panel the option panels share: one colour dialog with an alpha channel that stays
// open while the user picks, and sends every colour picked to the panel that opened it last.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class DrawGraphicColorPanel : public QObject {
    Q_OBJECT

public:
    explicit DrawGraphicColorPanel(QObject* parent = nullptr);
    ~DrawGraphicColorPanel() override;

    // Shows the dialog over the window of owner with the colour; the colours picked from now on go
    // to changeColor (until the next orderFront). The owner going away disconnects it.
    void orderFront(QWidget* owner, const QColor& color, std::function<void(const QColor&)> changeColor);
    // Hides the dialog.
    void orderOut();
    // The dialog, while it exists.
    QColorDialog* dialog() const { return m_dialog; }

private:
    QPointer<QColorDialog> m_dialog;
    QPointer<QWidget> m_owner;
    std::function<void(const QColor&)> m_changeColor;
};
