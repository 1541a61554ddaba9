// The desktop's colour and font dialogs behind MyColorPanelMac and MyFontPanelMac
// (PlatformHelpers.h): one shared non-modal colour dialog with alpha and one non-modal font
// dialog, Qt's own (the same on every desktop), over the GL view's window. What they offer
// beyond that interface, for the shell and its tests.
#ifndef PELORIN_CLASSES_LINUX_COLORFONTPANELS_H
#define PELORIN_CLASSES_LINUX_COLORFONTPANELS_H

#include <string>

class QColorDialog;
class QFontDialog;
class QFont;

/// The shared colour dialog, made on first use.
QColorDialog* sharedColorDialog();
/// The font dialog, made on first use.
QFontDialog* sharedFontDialog();
/// Closes both dialogs and forgets them (the shell, before its window goes).
void destroyColorFontPanels();

/// The file of the installed face that serves the font (its family, style, weight and slant),
/// as fontconfig matches it; "" when fontconfig has no file for it.
std::string fontFileOfFont(const QFont& font);

#endif  // PELORIN_CLASSES_LINUX_COLORFONTPANELS_H
