#pragma once

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

// The names of the viewer's per-user folders. They never follow the
// language, nor the name users read in the window: the files of earlier
// versions are found where they were left, whatever the language now.
namespace AppIdentity {

inline QString organisation()
{
    return QStringLiteral("Qelto team");
}

inline QString application()
{
    return QStringLiteral("Qelto Viewer");
}

// <base>/Qelto team/<name> for a standard location's base folder.
inline QString folderNamed(QStandardPaths::StandardLocation base, const QString &name)
{
    return QStringLiteral("%1/%2/%3").arg(QStandardPaths::writableLocation(base), organisation(), name);
}

// <base>/Qelto team/Qelto Viewer (GenericDataLocation, GenericConfigLocation).
inline QString userDir(QStandardPaths::StandardLocation base)
{
    return folderNamed(base, application());
}

// Earlier versions named the data folder after the application's name as
// the language in use translated it ("Qelto 观看器" under Chinese), so
// that it seemed lost after a change of language. When the folder of that
// translated name is there and the fixed one is not, it becomes the fixed
// one. True when it was moved.
inline bool adoptEarlierDataDir(const QString &translatedName)
{
    const QString fixed = userDir(QStandardPaths::GenericDataLocation);
    const QString earlier = folderNamed(QStandardPaths::GenericDataLocation, translatedName);
    if (translatedName.isEmpty() || translatedName.contains(QLatin1Char('/')) || earlier == fixed
        || QFileInfo::exists(fixed) || !QFileInfo(earlier).isDir())
        return false;
    return QDir().rename(earlier, fixed);
}

} // namespace AppIdentity
