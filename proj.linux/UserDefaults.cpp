// Examining the settings file before Qt reads it.
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

#include "media/BoundedFile.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"

namespace UserDefaults {

QString filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Pelorin/Pelorin.conf";
}

std::unique_ptr<QSettings> open() {
    const QString file = filePath();
    const media::BoundedFile examined = media::examineBoundedFile(QFile::encodeName(file).toStdString(), kMaxFileBytes);
    // A missing file is fine: QSettings starts empty and creates it when something is written. A
    // truncated result means the file exceeds kMaxFileBytes, so it is set aside even though it
    // could be read.
    if (examined.status == media::BoundedFile::Status::Missing || (examined.ok() && !examined.truncated)) {
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    QString aside = file + ".unreadable";
    // exists() follows links and is false for a dangling one, hence the isSymLink test. The names
    // tried are ".unreadable", ".unreadable-2", ".unreadable-3" and so on, so earlier kept files
    // survive.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
        aside = file + ".unreadable-" + QString::number(n);
    }
    const bool kept = QFile::rename(file, aside);
    said_line::sayLine("Pelorin: the settings in %s are not read: %s; %s\n", QFile::encodeName(file).constData(),
                       examined.why.c_str(),
                       kept ? ("it is kept as " + QFile::encodeName(aside).toStdString()).c_str()
                            : "it cannot be set aside, so the settings of this run last only until the next login");
    if (kept) {
        // The rename freed the usual path, so these settings start empty and are saved there
        // again. If it failed, the unfit file is still in place and must not be opened.
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    // Settings that last as long as the private temporary folder.
    const QString temporary = QDir(QString::fromStdString(getTempPath())).filePath("settings.conf");
    return std::make_unique<QSettings>(temporary, QSettings::IniFormat);
}

}  // namespace UserDefaults
