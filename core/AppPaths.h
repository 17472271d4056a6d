#pragma once

#include <QString>

// Where the viewer's files live.
//
// The application directory holds what ships with the program (language/,
// qt_plugins/, inbandreg and the helper programs). The data root holds what
// the viewer writes (accounts.xml, download/, snapshot/): ORVANE_DATA_DIR
// when set (tests, the demo), else the application directory when it is
// writable, otherwise the per-user data location.
namespace AppPaths {

QString applicationDir();
QString dataRoot();
// A program shipped next to the viewer, e.g. "inbandreg".
QString program(const QString &name);
// "%1/%2/%3" of the application directory, "language" and the base name.
QString translationPath(const QString &baseName);

// A folder the viewer keeps or shows (account download and snapshot
// folders, files below them) in the platform's native form, ending in a
// separator. Older account files were written with backslashes; those read
// back as native paths too. An empty text stays empty.
QString nativeDir(const QString &path);
// The default download and snapshot folders below the data root.
QString defaultDownloadDir();
QString defaultSnapshotDir();

} // namespace AppPaths
