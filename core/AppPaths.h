#pragma once

#include <QString>

// Where the viewer's files live.
//
// The application directory holds what ships with the program (language/,
// qt_plugins/, inbandreg and the helper programs). The data root holds what
// the viewer writes (accounts.xml, download/, snapshot/): the application
// directory when it is writable, otherwise the per-user data location.
namespace AppPaths {

QString applicationDir();
QString dataRoot();
// A program shipped next to the viewer, e.g. "inbandreg".
QString program(const QString &name);
// "%1/%2/%3" of the application directory, "language" and the base name.
QString translationPath(const QString &baseName);

} // namespace AppPaths
