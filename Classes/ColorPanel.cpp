// Stand-in of the ColorPanel: what the workspace calls, until the real one is built.
#include "ColorPanel.h"

#include "NodeFactory.h"
#include "support/CCNotificationCenter.h"
#include "cocoa/CCInteger.h"

using namespace pel2d;

ColorPanel* ColorPanel::create() { return createAutoreleased<ColorPanel>(); }

void ColorPanel::setRGBColor(int r, int g, int b) {
    m_nRed = r;
    m_nGreen = g;
    m_nBlue = b;
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationColorPickerValueChanged");
}
void ColorPanel::getRGBColor(int* r, int* g, int* b) {
    *r = m_nRed;
    *g = m_nGreen;
    *b = m_nBlue;
}
