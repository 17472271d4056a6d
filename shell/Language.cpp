#include "Language.h"

#include "AppPaths.h"

#include <QFile>
#include <QTextStream>
#include <QTranslator>

namespace {
const QString k_fileName = QStringLiteral("lang.txt");
}

namespace Language {

QString currentBaseName()
{
    QFile file(k_fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("lang_en");
    QTextStream in(&file);
    in.setCodec("UTF-8");
    return in.readLine();
}

QString choose(int index)
{
    if (index < 0)
        return {};
    QFile file(k_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return {};
    const QString baseName = index == 1 ? QStringLiteral("lang_zh_cn") : QStringLiteral("lang_en");
    QTextStream out(&file);
    out << baseName << "\n";
    return baseName;
}

bool load(QTranslator &translator, const QString &baseName)
{
    return translator.load(AppPaths::translationPath(baseName));
}

} // namespace Language
