// The screen density from Qt.
#include "CCDevice.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "EAGLView.h"

// Looks up the density afresh on each call, from whichever screen applies at that moment.
NS_CC_BEGIN

int CCDevice::getDPI()
{
    static const int kNoScreenDPI = 160;
    if (QGuiApplication::instance() == nullptr)
    {
        return kNoScreenDPI;
    }
    EAGLView* view = EAGLView::sharedEGLView();
    // An existing view without a screen gives the fallback value; the primary screen is not tried
    // then.
    QScreen* screen = view != nullptr ? view->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
    {
        return kNoScreenDPI;
    }
    return static_cast<int>(std::lround(screen->logicalDotsPerInch()));
}

NS_CC_END
