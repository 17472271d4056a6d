#pragma once

#include <QString>

// Where the viewer's files live.
//
// The application directory holds the programs (the viewer, inbandreg and
// the helper programs, side by side in the build tree and once installed).
// The resource directory holds what else ships with them (language/): the
// application directory in the build tree, <prefix>/share/orvane once
// installed. The data root holds what the viewer writes (accounts.xml,
// download/, snapshot/): ORVANE_DATA_DIR when set (tests, the demo), else
// the application directory of a build tree when it is writable, otherwise
// the per-user data location. An installed viewer never writes into its
// bin folder.
namespace AppPaths {

QString applicationDir();
QString resourceDir();
// Whether the program runs from an installed tree rather than a build tree.
bool isInstalled();
QString dataRoot();
// A program shipped next to the viewer, e.g. "inbandreg".
QString program(const QString &name);
// "language" below the resource directory: the translation files. Which
// file in it is used is Language's decision (names from lang.txt are
// checked there).
QString languageDir();

// A folder the viewer keeps or shows (account download and snapshot
// folders, files below them) in the platform's native form, ending in a
// separator. Older account files were written with backslashes; those read
// back as native paths too. An empty text stays empty.
QString nativeDir(const QString &path);
// Makes `dir` with its missing parents. Every folder made here is private
// to the user (0700): captures and alarm pictures are nobody else's
// business. Folders that exist already, such as one the user chose, keep
// their permissions. False when `dir` is not a folder afterwards.
bool makePrivatePath(const QString &dir);

// The default download and snapshot folders below the data root.
QString defaultDownloadDir();
QString defaultSnapshotDir();

} // namespace AppPaths
