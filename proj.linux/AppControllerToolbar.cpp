// The application controller: the window's toolbar (five groups of buttons, one action per
// button), the menus with their shortcuts, the actions both send, the toolbar's arrangement kept
// in the settings, and the disabling of the toolbar and the menus while a replay started from
// them runs.
#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <cstring>
#include <iterator>

#include "AppController.h"
#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "GLContextScope.h"
#include "HistoryKeys.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PlatformHelpers.h"
#include "UserDefaults.h"

namespace {

// The toolbar's groups, in their order on the toolbar.
constexpr const char* kFileOperationGroup = "File Operation Item Identifier";
// The first segment of this group carries the same identifier, and so does the play group's only
// segment. toolbarGroup still finds the group's box, because it looks for widgets and the
// segment's name is on a QAction.
constexpr const char* kImportExportGroup = "Import Export Item Identifier";
constexpr const char* kUndoRedoGroup = "Undo Redo Item Identifier";
constexpr const char* kPlayGroup = "Play Item Identifier";
constexpr const char* kPanelsShowGroup = "Panels Show Item Identifier";
// createToolbar lays the groups out in this order and makeToolbarAndMenuEnable goes through the
// same list, so a group added here is both built and disabled during a replay.
constexpr const char* kGroups[] = {kFileOperationGroup, kImportExportGroup, kUndoRedoGroup, kPlayGroup,
                                   kPanelsShowGroup};

// The names of the items between the groups.
constexpr const char* kSpaceItem = "Space Item Identifier";
constexpr const char* kSeparatorItem = "Separator Item Identifier";
constexpr const char* kFlexibleSpaceItem = "Flexible Space Item Identifier";
constexpr int kSpaceWidth = 8;
constexpr int kToolbarIconSide = 24;

// One button of a group: its tag, sub-item identifier, label, tooltip, image and action.
struct Segment {
    // Matched by its text against the entries of kGroups; a row whose group is not listed there
    // gets no button.
    const char* group;
    // For the panel rows the tag is also an index: tag minus kFirstPanelTag picks the action in
    // m_panelSegments.
    int tag;
    const char* identifier;
    const char* label;
    const char* tooltip;
    // A file name that must end in a four-character extension, since toolbarIcon cuts off the last
    // four characters.
    const char* image;
    void (AppController::*action)();
};

// Within a group the buttons appear in the order of the rows. The panel rows must keep consecutive
// tags in the order Tool, Color, Layer, Property, the order in which createWindow fills
// m_panelSegments.
const Segment kSegments[] = {
    {kFileOperationGroup, 0, "New Document Item Identifier", "New", "New", "toolbar_new.png",
     &AppController::newButtonPressed},
    {kFileOperationGroup, 1, "Open Document Item Identifier", "Open", "Open", "toolbar_open.png",
     &AppController::openButtonPressed},
    {kFileOperationGroup, 2, "Save Document Item Identifier", "Save", "Save", "toobar_save.png",
     &AppController::saveButtonPressed},
    {kImportExportGroup, 3, "Import Export Item Identifier", "Import", "Import Image", "toolbar_import.png",
     &AppController::importImage},
    {kImportExportGroup, 4, "Export Document Item Identifier", "Export", "Export Image", "toolbar_export.png",
     &AppController::exportImage},
    {kUndoRedoGroup, 5, "undo Item Identifier", "Undo", "Undo", "toolbar_undo.png", &AppController::undo},
    {kUndoRedoGroup, 6, "Redo Item Identifier", "Redo", "Redo", "toolbar_redo.png", &AppController::redo},
    {kPlayGroup, 7, "Play Item Identifier", "Playback", "Playback", "toolbar_play.png", &AppController::play},
    {kPanelsShowGroup, 8, "Tool Panel Item Identifier", "Tool", "Tool", "toolbar_tool.png",
     &AppController::showToolPanel},
    {kPanelsShowGroup, 9, "Color Panel Item Identifier", "Color", "Color", "toolbar_color.png",
     &AppController::showColorPanel},
    {kPanelsShowGroup, 10, "Layer Panel Item Identifier", "Layer", "Layer", "toolbar_layer.png",
     &AppController::showLayerPanel},
    {kPanelsShowGroup, 11, "Property Panel Item Identifier", "Property", "Property", "toolbar_property.png",
     &AppController::showPropertyPanel},
};
// Must equal the tag of the first panel row. Tag 8 gives index 0 (Tool) and tag 11 gives index 3
// (Property), the indexes that updatePanelSegment is called with.
constexpr int kFirstPanelTag = 8;

// The settings key of the toolbar's arrangement.
QString toolbarStateKey() { return QString("ToolbarState/") + AppController::kToolbarIdentifier; }

// The support forum page, a setting with a default.
constexpr const char* kHelpAddressKey = "HelpPageAddress";
constexpr const char* kDefaultHelpAddress = "https://pelorin.org/forum";

// Turns "toolbar_new.png" into the resource name "toolbar_new" and looks it up with the type
// "png". A resource that is not found gives a null icon, so the button is left with its label.
QIcon toolbarIcon(const char* image) {
    const QString file = QString::fromUtf8(image);
    const std::string path = getPathForResource(file.chopped(4).toUtf8().constData(), "png");
    return path.empty() ? QIcon() : QIcon(QString::fromStdString(path));
}

// The parent owns the new widget. A flexible spacer takes up the spare width of the toolbar; a
// fixed one is kSpaceWidth pixels wide.
QWidget* spacer(QWidget* parent, const char* name, bool flexible) {
    auto* item = new QWidget(parent);
    item->setObjectName(name);
    if (flexible) {
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        item->setFixedWidth(kSpaceWidth);
    }
    return item;
}

}  // namespace

// ---- the toolbar -----------------------------------------------------------------------------------------

void AppController::createToolbar() {
    m_pToolBar->setIconSize(QSize(kToolbarIconSide, kToolbarIconSide));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pToolBar->setMovable(true);
    // createMenus puts this same action into the View menu, so the text set here is the menu
    // item's text.
    m_pToolBar->toggleViewAction()->setText("Show Toolbar");

    for (const char* group : kGroups) {
        auto* box = new QWidget(m_pToolBar);
        // This name is how toolbarGroup finds the box again, and disabling the box disables all
        // the buttons in it at once.
        box->setObjectName(group);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (const Segment& segment : kSegments) {
            if (std::strcmp(segment.group, group) != 0) continue;
            // the panel segments exist already: checkable, checked while their panel shows
            QAction* action = segment.tag >= kFirstPanelTag
                                  ? m_panelSegments[static_cast<size_t>(segment.tag - kFirstPanelTag)]
                                  : new QAction(box);
            // The panel actions belong to the window and were made by createWindow before this
            // call, so they only get their name, texts and icon here. The other actions are owned
            // by their box.
            action->setObjectName(segment.identifier);
            action->setText(segment.label);
            action->setIconText(segment.label);  // the palette label
            action->setToolTip(segment.tooltip);
            action->setIcon(toolbarIcon(segment.image));
            action->setProperty("image", segment.image);
            action->setData(segment.tag);
            // Connected to triggered and not to toggled: updatePanelSegment calls setChecked,
            // which emits toggled only, so correcting a segment's check mark does not run its
            // action again.
            connect(action, &QAction::triggered, this, [this, member = segment.action] { (this->*member)(); });
            auto* button = new QToolButton(box);
            button->setObjectName(QString(segment.identifier) + " Button");
            // The button takes its text, icon, tooltip and checked state from the action and
            // follows later changes, so code elsewhere only has to update the action.
            button->setDefaultAction(action);
            // The button's parent is the box and not the toolbar, so the toolbar's style and icon
            // size have to be handed on by hand.
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(m_pToolBar->iconSize());
            row->addWidget(button);
        }
        // addWidget returns the action that wraps the box in the toolbar. It gets the group's name
        // as well, beside the box itself.
        m_pToolBar->addWidget(box)->setObjectName(group);
        // between the groups: space and separator, a flexible space before the panels
        if (group == kPanelsShowGroup) break;
        // Comparing pointers is enough here, because kGroups holds these very constants. The
        // flexible space after the play group pushes the panel buttons to the far end of the
        // toolbar.
        if (group == kPlayGroup) {
            m_pToolBar->addWidget(spacer(m_pToolBar, kFlexibleSpaceItem, true))->setObjectName(kFlexibleSpaceItem);
        } else {
            // The three fixed spacers share one name, so a search by that name yields just the
            // first of them.
            m_pToolBar->addWidget(spacer(m_pToolBar, kSpaceItem, false))->setObjectName(kSpaceItem);
        }
        m_pToolBar->addSeparator()->setObjectName(kSeparatorItem);
    }
}

// Only direct children of the toolbar are searched, and the first match is returned. The result is
// null for an unknown name or before the toolbar exists, so callers have to check it.
QWidget* AppController::toolbarGroup(const QString& identifier) const {
    if (m_pToolBar == nullptr) return nullptr;
    for (QWidget* child : m_pToolBar->findChildren<QWidget*>(identifier, Qt::FindDirectChildrenOnly)) {
        return child;
    }
    return nullptr;
}

// Must run after createToolbar, since Qt matches the saved arrangement to toolbars by their object
// names. Without a saved state, as on a first start, the default arrangement stays.
void AppController::restoreToolbarState() {
    const QByteArray state = UserDefaults::open()->value(toolbarStateKey()).toByteArray();
    if (!state.isEmpty() && m_pWindow != nullptr) {
        m_pWindow->restoreState(state);
    }
}

// Stores the main window's whole state under the key that restoreToolbarState reads. Nothing is
// written while the window or the toolbar is missing, so an earlier arrangement is kept.
void AppController::saveToolbarState() {
    if (m_pWindow != nullptr && m_pToolBar != nullptr) {
        UserDefaults::open()->setValue(toolbarStateKey(), m_pWindow->saveState());
    }
}

// ---- the menus -----------------------------------------------------------------------------------------

void AppController::createMenus() {
    // The toolbar and the four panel segments must exist before this point: the View menu takes
    // over the toolbar's toggle action and copies the check marks of the segments.
    QMenuBar* bar = m_pWindow->menuBar();
    // An item that sends one of the controller's actions. Its keys work wherever the keyboard
    // is in the application's one window, also when no window manager gave it back the focus
    // after a panel closed; a window-modal panel or question still blocks them.
    auto item = [this](QMenu* menu, const QString& title, void (AppController::*action)(),
                       const QList<QKeySequence>& keys = {}) {
        QAction* added = menu->addAction(title);
        // With the default empty list the item has no shortcut and is reached through the menu
        // alone.
        added->setShortcuts(keys);
        added->setShortcutContext(Qt::ApplicationShortcut);
        connect(added, &QAction::triggered, this, [this, action] { (this->*action)(); });
        return added;
    };
    // The desktop's keys for a standard command, led by the one a painter expects on every
    // desktop (a bare X session has no binding for some of them).
    auto standard = [](QKeySequence::StandardKey key, const QKeySequence& first) {
        // The preferred key is taken out before it is put in front, so it appears once and is the
        // one the menu displays. If the desktop binds Redo to Ctrl+Y and Ctrl+Shift+Z, the result
        // is Ctrl+Shift+Z, then Ctrl+Y.
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        keys.removeAll(first);
        keys.prepend(first);
        return keys;
    };

    m_fileMenu = bar->addMenu("&File");
    m_fileMenu->setObjectName("File Menu");
    item(m_fileMenu, "&New", &AppController::newButtonPressed, standard(QKeySequence::New, Qt::CTRL | Qt::Key_N));
    item(m_fileMenu, "&Open...", &AppController::openButtonPressed, standard(QKeySequence::Open, Qt::CTRL | Qt::Key_O));
    m_recentMenu = m_fileMenu->addMenu("Open &Recent");
    // The list is rebuilt each time the submenu is about to open, so it can follow files opened
    // since; the direct call below fills it for the start.
    connect(m_recentMenu, &QMenu::aboutToShow, this, [this] { rebuildRecentMenu(); });
    rebuildRecentMenu();
    m_fileMenu->addSeparator();
    item(m_fileMenu, "&Save", &AppController::saveButtonPressed, standard(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
    item(m_fileMenu, "Save &As...", &AppController::saveAsButtonPressed,
         standard(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_fileMenu->addSeparator();
    item(m_fileMenu, "&Import Image...", &AppController::importImage);
    item(m_fileMenu, "&Export Image...", &AppController::exportImage);
    m_fileMenu->addSeparator();
    QAction* quit = m_fileMenu->addAction("&Quit Pelorin");
    // makeToolbarAndMenuEnable recognises the item by this name and leaves it enabled, so the name
    // and the check there must change together.
    quit->setObjectName("Quit");
    quit->setShortcuts(standard(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // quitting closes the window, which asks about unsaved changes first
    connect(quit, &QAction::triggered, this, [this] {
        if (m_pWindow != nullptr) m_pWindow->close();
    });

    m_editMenu = bar->addMenu("&Edit");
    m_editMenu->setObjectName("Edit Menu");
    QAction* undoItem =
        item(m_editMenu, "&Undo", &AppController::undo, standard(QKeySequence::Undo, Qt::CTRL | Qt::Key_Z));
    QAction* redoItem =
        item(m_editMenu, "&Redo", &AppController::redo, standard(QKeySequence::Redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // their keys are the drawing's wherever the keyboard is in the window (a child of the window)
    new HistoryKeys(m_pWindow.get(), {undoItem, redoItem});
    m_editMenu->addSeparator();
    item(m_editMenu, "&Copy", &AppController::copy, standard(QKeySequence::Copy, Qt::CTRL | Qt::Key_C));
    item(m_editMenu, "&Paste", &AppController::paste, standard(QKeySequence::Paste, Qt::CTRL | Qt::Key_V));
    m_editMenu->addSeparator();
    item(m_editMenu, "Cancel &Selection", &AppController::cancelSelection, {QKeySequence(Qt::CTRL | Qt::Key_D)});

    m_toolMenu = bar->addMenu("&Tool");
    m_toolMenu->setObjectName("Tool Menu");
    item(m_toolMenu, "&Brush", &AppController::brushButtonPressed);
    item(m_toolMenu, "&Eraser", &AppController::eraserButtonPressed);
    item(m_toolMenu, "&Text", &AppController::textButtonPressed);
    item(m_toolMenu, "&Image", &AppController::imageButtonPressed);
    // This item leads to the delegate's toolPlay and leaves the toolbar and the menus enabled. The
    // toolbar's Playback button runs play() instead, which disables them.
    item(m_toolMenu, "&Playback", &AppController::playButtonPressed);
    item(m_toolMenu, "Pick &Color", &AppController::pickColorButtonPressed);
    m_toolMenu->addSeparator();
    // the arrow keys move the canvas in the window, 10 units a step
    item(m_toolMenu, "Move Canvas &Left", &AppController::canvasZoomLeft, {QKeySequence(Qt::Key_Left)});
    // Like all keys set through item, the arrows work across the application, unless the widget
    // with the focus claims the key for itself first.
    item(m_toolMenu, "Move Canvas &Right", &AppController::canvasZoomRight, {QKeySequence(Qt::Key_Right)});
    item(m_toolMenu, "Move Canvas &Up", &AppController::canvasZoomUp, {QKeySequence(Qt::Key_Up)});
    item(m_toolMenu, "Move Canvas &Down", &AppController::canvasZoomDown, {QKeySequence(Qt::Key_Down)});

    m_viewMenu = bar->addMenu("&View");
    m_viewMenu->setObjectName("View Menu");
    // Kept in a member, as are three of the panel items below, because makeToolbarAndMenuEnable
    // disables View items one by one. The toolbar toggle and Full Screen stay usable during a
    // replay.
    m_canvasZoomMenuItem = item(m_viewMenu, "Canvas &Zoom", &AppController::canvasZoomButtonPressed);
    m_viewMenu->addSeparator();
    m_toolPanelMenuItem = item(m_viewMenu, "&Tool Panel", &AppController::showToolPanel);
    m_colorPanelMenuItem = item(m_viewMenu, "&Color Panel", &AppController::showColorPanel);
    m_layerPanelMenuItem = item(m_viewMenu, "&Layer Panel", &AppController::showLayerPanel);
    QAction* propertyItem = item(m_viewMenu, "&Property Bars", &AppController::showPropertyPanel);
    // the panel items show the panel's state as the toolbar's segments do
    QAction* panelItems[] = {m_toolPanelMenuItem, m_colorPanelMenuItem, m_layerPanelMenuItem, propertyItem};
    // The array must follow the index order of m_panelSegments, since item i is tied to segment i.
    for (size_t i = 0; i < std::size(panelItems); ++i) {
        panelItems[i]->setCheckable(true);
        panelItems[i]->setChecked(m_panelSegments[i]->isChecked());
        // The state flows one way, from segment to item. Choosing an item runs the show method,
        // which updates the segment, and the segment's toggled signal then sets the item.
        connect(m_panelSegments[i], &QAction::toggled, panelItems[i], &QAction::setChecked);
    }
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(m_pToolBar->toggleViewAction());
    item(m_viewMenu, "&Full Screen", &AppController::toggleFullScreen, standard(QKeySequence::FullScreen, Qt::Key_F11));

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("Help Menu");
    // No preferred key is put in front here, so the item has just the keys the desktop binds to
    // help, possibly none.
    item(help, "Pelorin &Help", &AppController::helpMenu, QKeySequence::keyBindings(QKeySequence::HelpContents));
    item(help, "&Rate Pelorin...", &AppController::rateApp);
}

void AppController::makeToolbarAndMenuEnable(bool enable) {
    for (const char* group : kGroups) {
        // Disabling the box blocks its buttons but leaves their actions enabled, and the menu
        // items are separate actions, so the menus need their own loops below.
        if (QWidget* box = toolbarGroup(group)) {
            box->setEnabled(enable);
        }
    }
    for (QMenu* menu : {m_fileMenu, m_editMenu, m_toolMenu}) {
        if (menu == nullptr) continue;
        // The actions are disabled one by one so that Quit can be skipped; a disabled action's
        // shortcuts do not fire either. The Open Recent submenu is one of these actions and is
        // blocked as a whole.
        for (QAction* action : menu->actions()) {
            // quitting stays possible (the application menu's item, not the File menu's, where
            // the toolbar's replay came from)
            if (action->objectName() == "Quit") continue;
            action->setEnabled(enable);
        }
    }
    // These pointers are null until createMenus has run, hence the check.
    for (QAction* action : {m_canvasZoomMenuItem, m_colorPanelMenuItem, m_toolPanelMenuItem, m_layerPanelMenuItem}) {
        if (action != nullptr) action->setEnabled(enable);
    }
}

// ---- actions ------------------------------------------------------------------------------------------------

void AppController::undo() {
    if (m_pAppDelegate == nullptr) return;
    // A named local, so that it lives until the delegate's call has returned; a temporary would be
    // gone before the call.
    GLContextScope context;
    m_pAppDelegate->undo();
}

void AppController::redo() {
    if (m_pAppDelegate == nullptr) return;
    GLContextScope context;
    m_pAppDelegate->redo();
}

void AppController::play() {
    if (m_pAppDelegate == nullptr) return;
    GLContextScope context;
    // Disabled before the start, so that if the replay ends within play() and exitFromPlayState
    // enables everything, that is not undone afterwards.
    makeToolbarAndMenuEnable(false);
    m_pAppDelegate->play();
    // a replay that could not start ends nothing later: the toolbar and the menus work again
    MainView* main = m_pAppDelegate->getMainView();
    // A play view means that the replay is running, and the controls then stay disabled until
    // exitFromPlayState is called.
    if (main == nullptr || main->getPlayView() == nullptr) {
        makeToolbarAndMenuEnable(true);
    }
}

void AppController::showToolPanel() {
    if (m_pAppDelegate == nullptr) return;
    GLContextScope context;
    m_pAppDelegate->showToolPanel(!m_pAppDelegate->isToolPanelShow());
    // The state is read back from the delegate and not assumed. The click has already flipped the
    // checkable button, and this sets it to what the panel really does.
    updatePanelSegment(0, m_pAppDelegate->isToolPanelShow());
}

void AppController::showColorPanel() {
    if (m_pAppDelegate == nullptr) return;
    GLContextScope context;
    m_pAppDelegate->showColorPanel(!m_pAppDelegate->isColorPanelShow());
    // If the segment already has this state, setChecked emits nothing and the View item is left as
    // it is.
    updatePanelSegment(1, m_pAppDelegate->isColorPanelShow());
}

void AppController::showLayerPanel() {
    if (m_pAppDelegate == nullptr) return;
    GLContextScope context;
    m_pAppDelegate->showLayerPanel(!m_pAppDelegate->isLayerPanelShow());
    // closeLayerPanel sets the same segment from the same query, so the button agrees with the
    // panel whichever way it was closed.
    updatePanelSegment(2, m_pAppDelegate->isLayerPanelShow());
}

void AppController::showPropertyPanel() {
    if (m_pAppDelegate == nullptr) return;
    GLContextScope context;
    m_pAppDelegate->showPropertyPanel(!m_pAppDelegate->isPropertyPanelShow());
    // Index 3 is the segment with tag 11, from 11 - 8.
    updatePanelSegment(3, m_pAppDelegate->isPropertyPanelShow());
}

// The actions that only forward to the application object, with the context current.
#define PELORIN_FORWARD(action, call)          \
    void AppController::action() {             \
        if (m_pAppDelegate == nullptr) return; \
        GLContextScope context;                \
        m_pAppDelegate->call();                \
    }
// The first name is the controller's method and the second the delegate's. They differ for the
// tools, where brushButtonPressed calls toolBrush. Each line expands to a complete function, so it
// needs no semicolon.
PELORIN_FORWARD(cancelSelection, cancelSelection)
PELORIN_FORWARD(canvasZoomUp, canvasZoomUp)
PELORIN_FORWARD(canvasZoomDown, canvasZoomDown)
PELORIN_FORWARD(canvasZoomLeft, canvasZoomLeft)
PELORIN_FORWARD(canvasZoomRight, canvasZoomRight)
PELORIN_FORWARD(brushButtonPressed, toolBrush)
PELORIN_FORWARD(eraserButtonPressed, toolEraser)
PELORIN_FORWARD(textButtonPressed, toolText)
PELORIN_FORWARD(imageButtonPressed, toolImage)
PELORIN_FORWARD(playButtonPressed, toolPlay)
PELORIN_FORWARD(pickColorButtonPressed, toolPickColor)
PELORIN_FORWARD(canvasZoomButtonPressed, toolCanvasZoom)
#undef PELORIN_FORWARD

void AppController::toggleFullScreen() {
    // createWindow builds the menus before the GL view, so the pointer can still be null when the
    // menu item already exists.
    if (m_pGLView != nullptr) {
        m_pGLView->setFullScreen(!m_pGLView->isFullScreen());
    }
}

void AppController::exitFullScreen() {
    if (m_pGLView != nullptr) {
        // Asks for false whatever the current state, so unlike toggleFullScreen it cannot enter
        // full screen by mistake.
        m_pGLView->setFullScreen(false);
    }
}

void AppController::helpMenu() {
    // A stored address takes precedence over the built-in one, and the desktop chooses the program
    // that opens it.
    QDesktopServices::openUrl(QUrl(UserDefaults::open()->value(kHelpAddressKey, kDefaultHelpAddress).toString()));
}
