#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString applicationDir()
{
    return QCoreApplication::applicationDirPath();
}

QString dataRoot()
{
    const QString app = applicationDir();
    const QFileInfo info(app);
    if (info.isDir() && info.isWritable())
        return app;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(user);
    return user;
}

QString program(const QString &name)
{
    return QDir(applicationDir()).filePath(name);
}

QString translationPath(const QString &baseName)
{
    return QStringLiteral("%1/%2/%3").arg(applicationDir(), QStringLiteral("language"), baseName);
}

} // namespace AppPaths
