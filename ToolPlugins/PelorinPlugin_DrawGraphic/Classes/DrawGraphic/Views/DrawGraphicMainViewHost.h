// The instance's hold on its main view. The main view is made on the tool's first run with the size
// of the host's view and, half a second later, becomes a child of that view; hiding and showing it
// follow the tool's stop and run. The host's view owns its children, so the main view is held
// weakly: when the host's window goes first the main view goes with it, and the hold deletes it
// only while it exists. Without a host window (a playback canvas) the main view is never inserted
// and never shown, and only replays shape events.
//
// The parent window the host hands to the module is its GL view (a QWidget), or a QMainWindow whose
// central widget is the GL view.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "DrawGraphicMainView.h"
#include "DrawGraphicMainViewBase.h"

class DrawGraphicMainViewHost : public QObject, public DrawGraphicMainViewBase {
    Q_OBJECT

public:
    // The delay of the main view's insertion into the host's view after it is made.
    static constexpr int kInsertionDelayMs = 500;

    DrawGraphicMainViewHost(void* context, QWidget* hostView);
    ~DrawGraphicMainViewHost() override;

    void setHidden(bool hidden) override;
    void dealPlay(myeventinfo* event) override;

    // Puts the main view over the host's view (nothing without a host view or a main view).
    void addPluginMainView();

    DrawGraphicMainView* mainView() const { return m_view; }

private:
    QPointer<DrawGraphicMainView> m_view;
    QPointer<QWidget> m_hostView;
    void* m_context;
    bool m_bHidden = false;
};

// The host's GL view of the parent window the module was given (see above); null for none.
QWidget* DrawGraphicHostViewOf(void* parentWindow);

// The module's main view factory: a main view over the parent window's host view; null when the
// host runs no widget application (a headless host has no views).
std::unique_ptr<DrawGraphicMainViewBase> CreateDrawGraphicMainView(void* context, void* parentWindow);
