#pragma once

#include <QString>

class QTranslator;

// The language choice: lang.txt in the working directory names the base
// name of a translation file in the application directory's language/.
namespace Language {

// The first line of lang.txt, or "lang_en" when it cannot be read.
QString currentBaseName();
// Writes the choice for index (1 Chinese, any other index >= 0 English).
// Returns the base name written, or an empty string when nothing changed
// (negative index, or lang.txt not writable).
QString choose(int index);
// Loads translator from the language directory; a missing file leaves the
// built-in English texts.
bool load(QTranslator &translator, const QString &baseName);

} // namespace Language
