// The application controller: the questions it asks as window-modal sheets, and what each
// answer does. A sheet's buttons answer with the codes of the question's table: 1 the default
// button, 0 the alternate one, -1 the other one, which Escape presses too. Panels and questions
// open one at a time, in the order they were begun, each taking the keyboard as it comes.
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <utility>

#include "AppController.h"
#include "AppDelegate.h"
#include "DrawView.h"
#include "GLContextScope.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"
#include "WindowText.h"
#include "UserDefaults.h"

namespace {

constexpr int kDefaultButton = 1;
constexpr int kAlternateButton = 0;
constexpr int kOtherButton = -1;
// The pause between a question's "Save" and the save itself.
constexpr int kSaveDelayMs = 500;
const char* const kCodeProperty = "pelorinReturnCode";

}  // namespace

void AppController::openPanel(QDialog* panel) {
    m_dialogsWaiting.append(panel);
    openNextPanel();
}

void AppController::openNextPanel() {
    // One panel or question at a time, each in the order it was begun: a second one over the
    // first would stand between the first and the keyboard (the window system's focus, moving
    // from the sheet below to the one above, is handed by the toolkit to the window both block,
    // which takes no key), and one notice is read before the next.
    if (!m_bWorkspaceShown || (m_pDialogShown != nullptr && m_pDialogShown->isVisible())) {
        return;
    }
    while (!m_dialogsWaiting.isEmpty()) {
        QDialog* next = m_dialogsWaiting.takeFirst();
        if (next == nullptr) {
            continue;
        }
        m_pDialogShown = next;
        // When it closes, what an answer opens at once (Save As after "Save As...") comes before
        // the next one waiting; with none, the keyboard goes back to the window.
        connect(next, &QDialog::finished, this, [this, next] {
            if (m_pDialogShown == next) m_pDialogShown = nullptr;
            QTimer::singleShot(0, this, [this] {
                openNextPanel();
                if (m_pDialogShown == nullptr && m_pWindow != nullptr && m_pWindow->isVisible()) {
                    m_pWindow->activateWindow();
                }
            });
        });
        next->open();
        // It takes the keyboard as it comes, so that Return, Space and Escape answer it at once:
        // without a window manager nobody else gives it.
        next->raise();
        next->activateWindow();
        if (auto* sheet = qobject_cast<QMessageBox*>(next)) {
            emit sheetOpened(sheet);
        }
        return;
    }
}

QList<QMessageBox*> AppController::sheets() const {
    return {m_pAlertNewImage.data(),  m_pAlertCloseWindow.data(),    m_pAlertOpenLastFile.data(),
            m_pAlertRate.data(),      m_pAlertApplyTransform.data(), m_pAlertCannotSave.data(),
            m_pNotice.data(),         m_pAlertOpenImage.data(),      m_pAlertUnrecorded.data(),
            m_pAlertReplayEdit.data()};
}

QMessageBox* AppController::openSheet() const {
    for (QMessageBox* sheet : sheets()) {
        if (sheet != nullptr && sheet->isVisible()) {
            return sheet;
        }
    }
    return nullptr;
}

QMessageBox* AppController::beginSheet(Sheet kind, const QString& message, const QString& defaultButton,
                                       const QString& alternateButton, const QString& otherButton,
                                       const QString& informative) {
    auto* sheet = new QMessageBox(m_pWindow.get());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setText(message);
    sheet->setInformativeText(informative);
    // Plain text, never markup: a notice quotes names of files and what the library found in them
    // (a name holding "<a href=...>" shows as written, not as a link that opens something).
    sheet->setTextFormat(Qt::PlainText);
    for (QLabel* label : sheet->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    // something went wrong: the warning sign; a question: the question's sign (the
    // application's icon is a check mark, which reads as an answer)
    sheet->setIcon(kind == Sheet::Notice || kind == Sheet::CannotSave || kind == Sheet::Unrecorded
                       ? QMessageBox::Warning
                       : QMessageBox::Question);
    auto add = [sheet](const QString& title, QMessageBox::ButtonRole role, int code) -> QPushButton* {
        if (title.isEmpty()) return nullptr;
        QPushButton* button = sheet->addButton(title, role);
        button->setProperty(kCodeProperty, code);
        return button;
    };
    QPushButton* first = add(defaultButton, QMessageBox::AcceptRole, kDefaultButton);
    add(alternateButton, QMessageBox::DestructiveRole, kAlternateButton);
    QPushButton* other = add(otherButton, QMessageBox::RejectRole, kOtherButton);
    if (first != nullptr) sheet->setDefaultButton(first);
    // Escape (and closing the sheet) answers with the other button; a sheet without one with its
    // default button
    sheet->setEscapeButton(other != nullptr ? other : first);
    if (kind != Sheet::Notice) {
        connect(sheet, &QMessageBox::buttonClicked, this, [this, sheet](QAbstractButton* button) {
            alertDidEnd(sheet, button->property(kCodeProperty).toInt());
        });
    }
    switch (kind) {
    case Sheet::NewImage:
        m_pAlertNewImage = sheet;
        break;
    case Sheet::CloseWindow:
        m_pAlertCloseWindow = sheet;
        break;
    case Sheet::OpenLastFile:
        m_pAlertOpenLastFile = sheet;
        break;
    case Sheet::Rate:
        m_pAlertRate = sheet;
        break;
    case Sheet::ApplyTransform:
        m_pAlertApplyTransform = sheet;
        break;
    case Sheet::CannotSave:
        m_pAlertCannotSave = sheet;
        break;
    case Sheet::Notice:
        m_pNotice = sheet;
        break;
    case Sheet::OpenImage:
        m_pAlertOpenImage = sheet;
        break;
    case Sheet::Unrecorded:
        m_pAlertUnrecorded = sheet;
        break;
    case Sheet::ReplayEdit:
        m_pAlertReplayEdit = sheet;
        break;
    }
    // opened at once, or once the workspace is shown and what is open before it is answered
    openPanel(sheet);
    return sheet;
}

void AppController::workspaceFrameShown() {
    MainView* main = m_pAppDelegate != nullptr ? m_pAppDelegate->getMainView() : nullptr;
    if (!m_bRunning || m_bWorkspaceShown || main == nullptr || !main->isSetUpDrawn()) {
        return;
    }
    m_bWorkspaceShown = true;
    disconnect(m_workspaceShownWatch);
    openNextPanel();
    if (m_strSourcePath.empty()) {
        return;
    }
    // about two seconds after the window shows the workspace (a precise timer: a coarse one may
    // fire up to 5 % early)
    QTimer::singleShot(kLastFileQuestionDelayMs, Qt::PreciseTimer, this, [this] {
        // a notice still open, or waiting, is read first: the question follows it
        if (m_bRunning) alerDoYouWantToOpenTheLastFile();
    });
}

void AppController::alertDidEnd(QMessageBox* sheet, int returnCode) {
    if (!m_bRunning || m_pAppDelegate == nullptr) {
        return;
    }
    GLContextScope context;
    if (sheet == m_pAlertNewImage) {
        if (returnCode == kDefaultButton) {
            saveAfterAnswer();
        } else if (returnCode == kAlternateButton) {
            startNewDrawing();
        }
    } else if (sheet == m_pAlertCloseWindow) {
        if (returnCode == kDefaultButton) {
            m_bCloseWindow = true;
            saveAfterAnswer();
        } else if (returnCode == kAlternateButton) {
            // the sheet goes first: a window-modal sheet keeps its window from closing
            QTimer::singleShot(0, this, [this] { closeWindowNow(); });
        }
    } else if (sheet == m_pAlertOpenLastFile) {
        endOpenLastFile(returnCode);
    } else if (sheet == m_pAlertRate) {
        if (returnCode == kDefaultButton || returnCode == kAlternateButton) {
            UserDefaults::open()->setValue("NoRate", true);
        }
        const QString store = UserDefaults::open()->value("StorePageAddress").toString();
        if (returnCode == kDefaultButton && !store.isEmpty()) {
            QDesktopServices::openUrl(QUrl(store));
        }
    } else if (sheet == m_pAlertApplyTransform) {
        m_pAppDelegate->applyTransform(returnCode == kDefaultButton);
    } else if (sheet == m_pAlertCannotSave) {
        if (returnCode == kDefaultButton) {
            QTimer::singleShot(0, this, [this] { saveAsButtonPressed(); });
        }
    } else if (sheet == m_pAlertUnrecorded) {
        // "Save As..." keeps the whole drawing elsewhere and the window closes once it is saved;
        // "Quit" closes it without what its file lacks; "Cancel" keeps it open
        if (returnCode == kDefaultButton) {
            m_bCloseWindow = true;
            QTimer::singleShot(0, this, [this] { saveAsButtonPressed(); });
        } else if (returnCode == kAlternateButton) {
            QTimer::singleShot(0, this, [this] { closeWindowNow(); });
        }
    } else if (sheet == m_pAlertOpenImage) {
        // as New: "Save" saves and opens nothing; "Don't save" opens the document. The last file
        // is not lost by either: it opens once the drawing is saved, and a save that did not
        // happen, or "Cancel", brings its question back.
        const QString path = m_strPendingOpen;
        const bool fromPanel = m_bPendingOpenFromPanel;
        const bool lastFile = m_bPendingOpenLastFile;
        m_strPendingOpen.clear();
        m_bPendingOpenLastFile = false;
        if (returnCode == kDefaultButton) {
            m_bOpenLastFileAfterSave = lastFile;
            saveAfterAnswer();
        } else if (returnCode == kAlternateButton) {
            if (lastFile) {
                openLastFile();
            } else {
                openDocumentNow(path, fromPanel);
            }
        } else if (lastFile) {
            alerDoYouWantToOpenTheLastFile();
        }
    } else if (sheet == m_pAlertReplayEdit) {
        // "Save" edits once the drawing is saved; "Don't save" edits now, its changes let go;
        // "Cancel" leaves the replay paused and the drawing as it is
        if (returnCode == kDefaultButton) {
            m_bEditFromReplayAfterSave = true;
            saveAfterAnswer();
        } else if (returnCode == kAlternateButton) {
            m_pAppDelegate->editFromReplay();
        }
    }
}

void AppController::askToSave(Sheet kind) {
    beginSheet(kind, "Alert", "Save", "Don't save", "Cancel", "Do you want to save?");
}

void AppController::saveAfterAnswer() {
    QTimer::singleShot(kSaveDelayMs, this, [this] { saveButtonPressed(); });
}

void AppController::showNotice(const QString& message, const QString& informative) {
    beginSheet(Sheet::Notice, message, "OK", QString(), QString(), informative);
}

// ---- the questions -------------------------------------------------------------------------------

void AppController::alerDoYouWantToOpenTheLastFile() {
    beginSheet(Sheet::OpenLastFile, "Alert", "Open", QString(), "Cancel", "Do you want to open the last file?");
}

void AppController::endOpenLastFile(int returnCode) {
    if (m_strSourcePath.empty()) {
        return;
    }
    if (returnCode != kDefaultButton) {
        const std::string source = m_strSourcePath;
        m_strSourcePath.clear();
        if (QFileInfo::exists(QString::fromStdString(source))) {
            RemoveFile(source.c_str());
        }
        return;
    }
    if (m_pAppDelegate->doesNeedSave()) {
        // the drawing open now (a file handed over, strokes made before the question) goes when
        // the last file opens: it is asked about first, as for any other open
        m_bPendingOpenLastFile = true;
        askToSave(Sheet::OpenImage);
        return;
    }
    openLastFile();
}

void AppController::openLastFile() {
    const std::string source = m_strSourcePath;
    m_strSourcePath.clear();
    if (source.empty() || m_pAppDelegate == nullptr) {
        return;
    }
    GLContextScope context;
    // the canvas view copies the recovery copy over the working file and removes it; the drawing
    // is untitled, without a save path, and counts as never saved, so it is asked about before
    // anything replaces it
    m_pAppDelegate->openImage(source.c_str());
    MainView* main = m_pAppDelegate->getMainView();
    DrawView* draw = main != nullptr ? main->getDrawView() : nullptr;
    if (draw != nullptr && draw->lastError().empty()) {
        // a drawing saved just before (when asked about) had its name in the title
        setWindowTitle("Untitled");
    } else if (draw != nullptr) {
        // the copy is answered for: kept under another name, so that the next start does not
        // offer it again as never answered
        QString where;
        const QString copy = QString::fromStdString(source);
        if (QFileInfo::exists(copy)) {
            const QString aside = asideName("unopened");
            where = " It is kept as " + window_text::line(QFile::rename(copy, aside) ? aside : copy) + ".";
        }
        showNotice("The last drawing cannot be opened.", window_text::line(draw->lastError()) + "." + where);
    }
}

bool AppController::askToSaveBeforeReplayEdit() {
    if (!m_bRunning || m_pAppDelegate == nullptr) {
        return false;
    }
    GLContextScope context;
    if (!m_pAppDelegate->doesNeedSave()) {
        return false;
    }
    askToSave(Sheet::ReplayEdit);
    return true;
}

void AppController::alertIsApplyTransform() {
    beginSheet(Sheet::ApplyTransform, "Alert", "Apply", QString(), "Don't Apply",
               "Do you want to apply the transform to the current layer?");
}

void AppController::rateApp() {
    if (UserDefaults::open()->value("NoRate", false).toBool()) {
        return;
    }
    beginSheet(Sheet::Rate, "Rate the app please", "Rate it now", "No,thanks", "Remind me later",
               "If you enjoy using Pelorin,would you mind taking a moment to rate it?Thanks for your support!");
}

void AppController::documentCannotBeSaved(const char* reason) {
    // The library tells it from inside one of its calls, a frame's among them: the sheet opens
    // as soon as that call is over. One sheet at a time.
    // (the reason is the canvas view's own sentences, its line breaks kept)
    const QString text = QString::fromUtf8(reason != nullptr ? reason : "");
    said_line::sayNotice(text.toStdString());
    QTimer::singleShot(0, this, [this, text] {
        if (!m_bRunning || (m_pAlertCannotSave != nullptr &&
                            (m_pAlertCannotSave->isVisible() || m_dialogsWaiting.contains(m_pAlertCannotSave.data()))))
            return;
        // the window is closing: its own notice says it, and what the file lacks
        if (m_pAlertUnrecorded != nullptr) return;
        beginSheet(Sheet::CannotSave, "Attention", "Save As...", QString(), "Cancel", text);
    });
}

void AppController::documentDamaged(const char* what) {
    const QString text = QString::fromUtf8(what != nullptr ? what : "");
    said_line::sayNotice("the drawing is damaged: " + text.toStdString());
    QTimer::singleShot(0, this, [this, text] {
        if (!m_bRunning) return;
        showNotice("The drawing is damaged.", text + "\nSave As keeps what can be read in a new file.");
    });
}

bool AppController::windowShouldClose() {
    if (m_bCloseConfirmed || !m_bRunning || m_pAppDelegate == nullptr) {
        return true;
    }
    bool unsaved = false;
    bool recorded = true;
    int unrecorded = 0;
    {
        GLContextScope context;
        // everything painted reaches the drawing's file before the window decides: what a write
        // that fails now leaves out is said while the drawing can still be saved elsewhere
        recorded = m_pAppDelegate->finishWrites(&unrecorded);
        unsaved = m_pAppDelegate->doesNeedSave();
    }
    if (!recorded) {
        tellUnrecordedOnClose(unrecorded);
        return false;
    }
    if (!unsaved) {
        return true;
    }
    if (m_pAlertCloseWindow == nullptr) {
        askToSave(Sheet::CloseWindow);
    }
    return false;
}

void AppController::tellUnrecordedOnClose(int unrecorded) {
    if (m_pAlertUnrecorded != nullptr) {
        return;
    }
    // it says the same and more: the file's failure is said once, here
    if (m_pAlertCannotSave != nullptr) {
        m_pAlertCannotSave->disconnect(this);
        m_dialogsWaiting.removeAll(QPointer<QDialog>(m_pAlertCannotSave.data()));
        m_pAlertCannotSave->close();
    }
    const QString what = unrecorded == 1 ? QString("1 stroke or other change you see is")
                                         : QString::number(unrecorded) + " strokes or other changes you see are";
    beginSheet(Sheet::Unrecorded, "Attention", "Save As...", "Quit", "Cancel",
               "The file the drawing is recorded in could not take all of it (the disk may be full, the file "
               "larger than Pelorin may write, or damaged or taken away): " +
                   what +
                   " not in it.\nSave As keeps the whole drawing in another place; Quit ends Pelorin without "
                   "them.");
}
