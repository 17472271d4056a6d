#pragma once

#include "AppPaths.h"

#include <QByteArray>
#include <QString>

class QTranslator;

// The language choice, first found of: the user's pick, lang.txt in the
// per-user configuration folder; a lang.txt in the working folder, where
// earlier versions kept the pick; the desktop's language (LC_ALL,
// LC_MESSAGES, LANG), when a translation for it is there; English.
// Either lang.txt names the base name of a translation file in the
// resource directory's language/.
//
// lang.txt is outside input (any program of the user, or a copied working
// folder, can write it): its first line is used only when it is a plain
// base name (letters, digits, "_" and "-") of a translation that is in the
// language folder, and a translation file is loaded only after its
// structure has been checked, so that a damaged file cannot make Qt's
// translator read outside it. Anything else is passed over with a log line.
namespace Language {

// Translation files are a few hundred kilobytes.
constexpr qint64 k_maxTranslationBytes = 8 << 20;

// The base name of the translation to use, as above ("lang_en" when none).
QString currentBaseName(const QString &dir = AppPaths::languageDir());
// The user's pick: lang.txt in the per-user configuration folder.
QString choiceFile();
// Writes the pick for index (1 Chinese, any other index >= 0 English).
// Returns the base name written, or an empty string when nothing changed
// (negative index, or the configuration folder not writable).
QString choose(int index);
// Letters, digits, "_" and "-" only: a name that stays in its folder.
bool isPlainBaseName(const QString &name);
// Whether `qm` is a Qt translation file whose every block, hash entry and
// message lies inside it (the checks Qt's translator leaves out), without
// dependencies on other files.
bool isSoundTranslation(const QByteArray &qm);
// Loads translator from "<dir>/<baseName>.qm" once the name and the file
// have passed the checks above; otherwise the translator stays empty (the
// built-in English texts), with a log line saying why.
bool load(QTranslator &translator, const QString &baseName, const QString &dir = AppPaths::languageDir());

} // namespace Language
