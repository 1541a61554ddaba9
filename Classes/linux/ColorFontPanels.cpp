// The colour and font dialogs: the shared dialogs, the routing of a chosen colour to the control
// that asked for it, and the chosen face's file through fontconfig.
#include "ColorFontPanels.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QPointer>

#include <fontconfig/fontconfig.h>

#include <cstdio>

#include "EAGLView.h"
#include "GLContextScope.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

// The sender tags of the text bar's colour buttons; the image-filter bar's are 500 + parameter.
constexpr int kTagFontColor = 551;
constexpr int kTagEdgeColor = 552;
// Tags 551 and 552 belong to the text bar and are tested first in postColor, so filter parameters
// 51 and 52 cannot be addressed through this base.
constexpr int kTagFilterColorBase = 500;
// The type value of a colour parameter of the image-filter bar.
constexpr int kFilterParamTypeColor = 4;
// The size the font dialog starts with.
constexpr qreal kInitialFontSize = 72;

// The QPointer turns null when the dialog is deleted, also when its parent window deletes it, so
// the next request builds a new one instead of using a dead pointer.
QPointer<QColorDialog>& colorDialog() {
    static QPointer<QColorDialog> dialog;
    return dialog;
}

QPointer<QFontDialog>& fontDialog() {
    static QPointer<QFontDialog> dialog;
    return dialog;
}

// The top-level window becomes the dialog's parent and owner. Without a view the dialog has no
// parent, and destroyColorFontPanels is what deletes it.
QWidget* dialogParent() {
    pel2d::EAGLView* view = pel2d::EAGLView::sharedEGLView();
    return view != nullptr ? view->window() : nullptr;
}

void post(const char* name, CCObject* object) {
    // The scope lasts until postNotification returns, so the context is current for the whole
    // post.
    GLContextScope context;
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// Maps 0.0-1.0 to 0-255, cutting off the fraction: 0.5 gives 127.5 and so 127.
int component(qreal value) { return static_cast<int>(value * 255); }

void postColor(int senderTag, const QColor& color) {
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCInteger::create(component(color.redF())), "red");
    values->setObject(CCInteger::create(component(color.greenF())), "green");
    values->setObject(CCInteger::create(component(color.blueF())), "blue");
    values->setObject(CCInteger::create(component(color.alphaF())), "alpha");
    if (senderTag == kTagEdgeColor) {
        post("notificationTextEdgeColorChanged", values);
    } else if (senderTag == kTagFontColor) {
        post("notificationTextFontColorChanged", values);
    } else {
        // Turns the tag back into the parameter's index: a button with tag 503 posts paramIndex 3.
        // The text bar's two notifications carry the four components alone.
        values->setObject(CCInteger::create(senderTag - kTagFilterColorBase), "paramIndex");
        values->setObject(CCInteger::create(kFilterParamTypeColor), "type");
        post("notificationSetImageFilterBarColorBtn", values);
    }
}

void postFont(const QFont& font) {
    // The receiver gets the path of a font file under "fontName", not a family name. When no file
    // is found nothing is posted, so the text keeps its font.
    const std::string file = fontFileOfFont(font);
    if (file.empty()) {
        said_line::sayLine("Pelorin: no font file serves %s\n", font.family().toUtf8().constData());
        return;
    }
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCString::create(file), "fontName");
    values->setObject(CCFloat::create(static_cast<float>(font.pointSizeF())), "fontSize");
    post("notificationTextFontChanged", values);
}

// fontconfig's weight of a Qt weight (both follow the OpenType scale).
int fontconfigWeight(int qtWeight) { return FcWeightFromOpenType(qtWeight); }

}  // namespace

QColorDialog* sharedColorDialog() {
    QPointer<QColorDialog>& dialog = colorDialog();
    if (dialog == nullptr) {
        dialog = new QColorDialog(dialogParent());
        // Without buttons there is no accept step; each change of the current colour is the
        // choice, which is why requests listen to currentColorChanged.
        dialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons |
                           QColorDialog::DontUseNativeDialog);
        dialog->setWindowModality(Qt::NonModal);
    }
    return dialog;
}

QFontDialog* sharedFontDialog() {
    QPointer<QFontDialog>& dialog = fontDialog();
    if (dialog == nullptr) {
        dialog = new QFontDialog(dialogParent());
        dialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        dialog->setWindowModality(Qt::NonModal);
        // nothing chosen yet: the system font at 72 points
        QFont initial = QApplication::font();
        initial.setPointSizeF(kInitialFontSize);
        // Set while the dialog is being built, before a MyFontPanelMac can connect to it, so the
        // initial font is not posted as a choice.
        dialog->setCurrentFont(initial);
    }
    return dialog;
}

// Deleting a null pointer does nothing, so this may run when neither dialog was opened or after
// they are gone. Both pointers become null, and a later request would create new dialogs.
void destroyColorFontPanels() {
    delete colorDialog().data();
    delete fontDialog().data();
}

// Asks fontconfig for the closest face and returns its file, or "" when there is none. A family
// that is not installed can therefore yield another family's file.
std::string fontFileOfFont(const QFont& font) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = font.family().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    // A style name picks the face directly, such as a condensed one that weight and slant cannot
    // tell apart; those two serve only when the font has no style name.
    if (!font.styleName().isEmpty()) {
        const QByteArray style = font.styleName().toUtf8();
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.constData()));
    } else {
        FcPatternAddInteger(pattern, FC_WEIGHT, fontconfigWeight(font.weight()));
        FcPatternAddInteger(pattern, FC_SLANT, font.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: they apply the user's configuration and
    // fill in the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        // The string belongs to the match, so it is copied before the match is destroyed.
        path = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

// ---- MyColorPanelMac --------------------------------------------------------------------------------

// The routing of the shared dialog's colours to one request. Like the desktop's colour panel,
// which has one target, the dialog serves the request made last; the others stay silent.
struct MyColorPanelMac::Request {
    int senderTag;
};

namespace {
QMetaObject::Connection s_liveColorRoute;
// Holds the address of the live request for comparison only and is never dereferenced.
const void* s_pLiveColorRequest = nullptr;
}  // namespace

MyColorPanelMac::MyColorPanelMac(int senderTag) : m_nSenderTag(senderTag), m_pRequest(new Request{senderTag}) {
    QColorDialog* dialog = sharedColorDialog();
    // Cuts the previous request's route, so a change posts once. After requests with tags 551 and
    // then 552, a picked colour reaches only the edge colour. On the first request the connection
    // is empty and this does nothing.
    QObject::disconnect(s_liveColorRoute);
    // The tag is captured by value, so the route does not reach back into the MyColorPanelMac
    // object.
    s_liveColorRoute = QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog,
                                        [tag = senderTag](const QColor& color) { postColor(tag, color); });
    s_pLiveColorRequest = m_pRequest.get();
    dialog->show();
    dialog->raise();
}

MyColorPanelMac::~MyColorPanelMac() {
    // An older request may be destroyed after a newer one took over; it must then leave the newer
    // route connected.
    if (s_pLiveColorRequest == m_pRequest.get()) {
        QObject::disconnect(s_liveColorRoute);
        s_pLiveColorRequest = nullptr;
    }
}

void MyColorPanelMac::closeColorPanelMac() {
    // Reads the pointer directly, since sharedColorDialog would create a dialog just to hide it.
    // Hiding keeps the dialog, its colour and the live route.
    if (QColorDialog* dialog = colorDialog()) {
        dialog->hide();
    }
}

// ---- MyFontPanelMac ---------------------------------------------------------------------------------

struct MyFontPanelMac::Request {
    // Kept so that the destructor removes this request's connection and no other.
    QMetaObject::Connection connection;
};

MyFontPanelMac::MyFontPanelMac() : m_pRequest(new Request) {
    QFontDialog* dialog = sharedFontDialog();
    // Each font request has its own connection and does not silence earlier ones, so an object
    // must be destroyed before the next is made if a change is to post once.
    m_pRequest->connection = QObject::connect(dialog, &QFontDialog::currentFontChanged, dialog, &postFont);
    dialog->show();
    dialog->raise();
}

// If the dialog was deleted first, its connections went with it and this call has no effect.
MyFontPanelMac::~MyFontPanelMac() { QObject::disconnect(m_pRequest->connection); }

void MyFontPanelMac::closeFontPanelMac() {
    if (QFontDialog* dialog = fontDialog()) {
        dialog->hide();
    }
}
