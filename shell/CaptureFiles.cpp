#include "CaptureFiles.h"

#include "AppPaths.h"

#include <QDir>
#include <QFileInfo>

namespace CaptureFiles {

QString cameraFolder(const QString &accountDir, const QString &cameraId)
{
    if (accountDir.isEmpty() || cameraId.isEmpty())
        return QString();
    const QString folder = AppPaths::nativeDir(QDir(QDir::fromNativeSeparators(accountDir)).filePath(cameraId));
    // The account folder may be one the user chose; the camera folder (and
    // any folder missing on the way) is the viewer's own and private.
    if (!AppPaths::makePrivatePath(folder))
        return QString();
    return folder;
}

QString liveStem(const QDateTime &when)
{
    return QStringLiteral("LIVE_") + when.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
}

QString playbackStem(const QString &position)
{
    QString stem = position;
    for (QChar c : {QLatin1Char(' '), QLatin1Char('/'), QLatin1Char(':')})
        stem.replace(c, QLatin1Char('_'));
    return QStringLiteral("Record_") + stem;
}

QString uniquePath(const QString &folder, const QString &stem, const QString &suffix)
{
    QString path = folder + stem + suffix;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + stem + QLatin1Char('_') + QString::number(n) + suffix;
    return path;
}

} // namespace CaptureFiles
