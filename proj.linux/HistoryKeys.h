// The keys of the Edit menu's Undo and Redo act on the drawing's history wherever the keyboard is
// in the window: a text field there (the text bar's, the rotation angle's, a plug-in's) neither
// claims them for its own editing undo nor takes them while the menu items are disabled.
#ifndef PELORIN_PROJ_LINUX_HISTORYKEYS_H
#define PELORIN_PROJ_LINUX_HISTORYKEYS_H

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QWidget;

class HistoryKeys : public QObject {
    Q_OBJECT

public:
    /// Watches the application's key events for the widgets of the window, whose child it
    /// becomes; the actions' shortcuts are the keys it keeps for them.
    HistoryKeys(QWidget* window, const QList<QAction*>& actions);
    ~HistoryKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isHistoryKey(const QKeyEvent* event) const;

    QWidget* m_pWindow;
    QList<QPointer<QAction>> m_actions;
};

#endif  // PELORIN_PROJ_LINUX_HISTORYKEYS_H
