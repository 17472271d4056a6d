#include "AppPaths.h"

#include "AppIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace AppPaths {

QString applicationDir()
{
    return QCoreApplication::applicationDirPath();
}

// The build tree has language/ next to the programs; an installed tree has
// it below the data folder, ORVANE_RESOURCE_RELDIR from the bin folder.
QString resourceDir()
{
    const QString app = applicationDir();
    if (QFileInfo(QDir(app).filePath(QStringLiteral("language"))).isDir())
        return app;
    const QString installed = QDir::cleanPath(QDir(app).filePath(QStringLiteral(ORVANE_RESOURCE_RELDIR)));
    if (QFileInfo(installed).isDir())
        return installed;
    return app;
}

bool isInstalled()
{
    return resourceDir() != applicationDir();
}

QString dataRoot()
{
    const QString configured = qEnvironmentVariable("ORVANE_DATA_DIR");
    if (!configured.isEmpty()) {
        makePrivatePath(configured);
        return configured;
    }
    const QString app = applicationDir();
    const QFileInfo info(app);
    if (!isInstalled() && info.isDir() && info.isWritable())
        return app;
    const QString user = AppIdentity::userDir(QStandardPaths::GenericDataLocation);
    makePrivatePath(user);
    return user;
}

QString program(const QString &name)
{
    return QDir(applicationDir()).filePath(name);
}

QString languageDir()
{
    return QStringLiteral("%1/language").arg(resourceDir());
}

QString nativeDir(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString form = path;
    form.replace(QLatin1Char('\\'), QLatin1Char('/'));
    form = QDir::cleanPath(form);
    if (!form.endsWith(QLatin1Char('/')))
        form += QLatin1Char('/');
    return QDir::toNativeSeparators(form);
}

bool makePrivatePath(const QString &dir)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(dir));
    if (clean.isEmpty())
        return false;
    // The missing folders, innermost first.
    QStringList missing;
    for (QString at = QDir(clean).absolutePath(); !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        if (missing.contains(at))
            break;   // the root itself is missing: nothing can be made
        missing.prepend(at);
    }
    // Made with the mode at once, so that no other user can open one in
    // between; a folder another thread or process made meanwhile is fine.
    for (const QString &folder : qAsConst(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && !QFileInfo(folder).isDir())
            return false;
    }
    return QFileInfo(clean).isDir();
}

QString defaultDownloadDir()
{
    return nativeDir(QStringLiteral("%1/download/").arg(dataRoot()));
}

QString defaultSnapshotDir()
{
    return nativeDir(QStringLiteral("%1/snapshot/").arg(dataRoot()));
}

} // namespace AppPaths
