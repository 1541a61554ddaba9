// The Undo and Redo keys kept for the drawing's history in the window.
#include "HistoryKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

HistoryKeys::HistoryKeys(QWidget* window, const QList<QAction*>& actions) : QObject(window), m_pWindow(window) {
    for (QAction* action : actions) m_actions.append(action);
    qApp->installEventFilter(this);
}

HistoryKeys::~HistoryKeys() { qApp->removeEventFilter(this); }

bool HistoryKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != m_pWindow || !isHistoryKey(static_cast<QKeyEvent*>(event))) {
        return false;
    }
    // Not the widget's key: an override that nobody accepts lets the menu item's shortcut act,
    // and the key itself (left over when the item is disabled) does nothing.
    event->ignore();
    return true;
}

bool HistoryKeys::isHistoryKey(const QKeyEvent* event) const {
    const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (const QPointer<QAction>& action : m_actions) {
        if (action != nullptr && action->shortcuts().contains(pressed)) {
            return true;
        }
    }
    return false;
}
