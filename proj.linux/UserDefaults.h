// The application's own settings: an INI file "Pelorin/Pelorin.conf" in the user's config folder
// (XDG), read and written through QSettings. It holds the recent documents, the toolbar's
// arrangement, the answer to the rate question and the addresses of the help and store pages.
//
// Qt reads the whole file when a QSettings is made, and would wait forever on a FIFO or read a
// device without end, so the file is examined first on its own descriptor: one that is not a
// regular file, or larger than any settings file is, is set aside (renamed, kept) with one line on
// standard error, and the settings start afresh.
#ifndef PELORIN_PROJ_LINUX_USERDEFAULTS_H
#define PELORIN_PROJ_LINUX_USERDEFAULTS_H

#include <QSettings>
#include <QString>

#include <cstddef>
#include <memory>

namespace UserDefaults {

/// The most bytes a settings file may hold: far above what the settings take (ten recent paths,
/// the toolbar's state and a few short values).
constexpr size_t kMaxFileBytes = 1 << 20;

/// The settings file's path.
QString filePath();

/// The settings, once the file was examined (and set aside when unfit).
std::unique_ptr<QSettings> open();

}  // namespace UserDefaults

#endif  // PELORIN_PROJ_LINUX_USERDEFAULTS_H
