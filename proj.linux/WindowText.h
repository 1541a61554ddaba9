// What the shell's window says of a text from outside (a path, a file's name, a reason the library
// or the system gave): its one printable, bounded line (SaidLine.h's windowLine) as the toolkit's
// string, for a notice, the window's title, a menu entry or its tip.
#ifndef PELORIN_PROJ_LINUX_WINDOWTEXT_H
#define PELORIN_PROJ_LINUX_WINDOWTEXT_H

#include <QString>

#include "SaidLine.h"

namespace window_text {

/// text as the window says it on one line.
inline QString line(const QString& text) { return QString::fromStdString(said_line::windowLine(text.toStdString())); }
inline QString line(const std::string& text) { return QString::fromStdString(said_line::windowLine(text)); }

/// "path: why." of a file the window could not take, each said on its line.
inline QString refusal(const QString& path, const QString& why) { return line(path) + ": " + line(why) + "."; }

}  // namespace window_text

#endif  // PELORIN_PROJ_LINUX_WINDOWTEXT_H
