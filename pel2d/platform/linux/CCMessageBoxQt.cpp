// The Qt message box behind CCMessageBox.
#include "CCMessageBoxQt.h"

#include <QLabel>
#include <QMessageBox>

#include "EAGLView.h"
#include "platform/CCCommon.h"

NS_CC_BEGIN

namespace {

void showQtMessageBox(const char* message, const char* title) {
    EAGLView* view = EAGLView::sharedEGLView();
    QWidget* parent = view != nullptr ? view->window() : nullptr;
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QString::fromUtf8(message), QMessageBox::Ok, parent);
    box->setInformativeText(QString::fromUtf8(title));
    // Plain text, never markup: a message may quote a reason that names a file.
    box->setTextFormat(Qt::PlainText);
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

}  // namespace

void ccInstallQtMessageBoxHandler() { CCSetMessageBoxHandler(showQtMessageBox); }

NS_CC_END
