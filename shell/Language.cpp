#include "Language.h"

#include "AppIdentity.h"
#include "AppPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>
#include <QVariant>

#include <cstring>

namespace {

const QString k_fileName = QStringLiteral("lang.txt");
const QString k_english = QStringLiteral("lang_en");
const char k_bytesProperty[] = "orvaneTranslationBytes";

// The layout Qt's translator reads (big-endian throughout):
//   16 bytes magic, then blocks of  tag (1 byte), length (4), data.
// Hashes: pairs of (hash, offset into Messages), 4 bytes each.
// Messages: records of tagged fields, each ended by the End tag; a
//   Translation, SourceText, Context or Comment field is a 4-byte length
//   and that many bytes, Obsolete1 is 4 bytes.
// Contexts: a 2-byte table size n, n 2-byte bucket offsets, then chains of
//   length-prefixed names ended by a zero byte.
const uchar k_magic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                           0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
enum Block : uchar {
    Contexts = 0x2f,
    Hashes = 0x42,
    Messages = 0x69,
    NumerusRules = 0x88,
    Dependencies = 0x96,
    LanguageName = 0xa7
};
enum Field : uchar { End = 1, Translation = 3, Obsolete1 = 5, SourceText = 6, Context = 7, Comment = 8 };
constexpr quint32 k_maxNumerusRules = 256;

quint32 read32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 read16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

// The message record at `at` lies wholly inside [0, size).
bool soundRecord(const uchar *messages, quint32 size, quint32 at)
{
    while (at < size) {
        const uchar field = messages[at++];
        if (field == End)
            return true;
        if (size - at < 4)
            return false;
        const quint32 length = read32(messages + at);
        at += 4;
        switch (field) {
        case Obsolete1:
            break;
        case Translation:
            // UTF-16: an even number of bytes; all ones is a null text.
            if (length == 0xffffffffu)
                break;
            if (length % 2 != 0 || length > size - at)
                return false;
            at += length;
            break;
        case SourceText:
        case Context:
        case Comment:
            if (length > size - at)
                return false;
            at += length;
            break;
        default:
            return false;
        }
    }
    return false;
}

bool soundContexts(const uchar *table, quint32 size)
{
    if (size < 2)
        return false;
    const quint32 buckets = read16(table);
    const quint32 chains = 2 + 2 * buckets;
    if (buckets == 0 || chains > size)
        return false;
    for (quint32 b = 0; b < buckets; ++b) {
        const quint32 offset = read16(table + 2 + 2 * b);
        if (offset == 0)
            continue;
        quint32 at = chains + 2 * offset;
        for (;;) {
            if (at >= size)
                return false;
            const quint32 length = table[at++];
            if (length == 0)
                break;
            if (length > size - at)
                return false;
            at += length;
        }
    }
    return true;
}

} // namespace

namespace Language {

bool isPlainBaseName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-';
        if (!plain)
            return false;
    }
    return true;
}

namespace {

// Whether name is a plain base name with its translation file in dir.
bool hasTranslation(const QString &dir, const QString &name)
{
    return isPlainBaseName(name) && QFileInfo(QStringLiteral("%1/%2.qm").arg(dir, name)).isFile();
}

// The first line of the lang.txt at path when it names a translation in
// dir. False when there is no such file, or (with a log line) when it names
// something else.
bool readChoice(const QString &path, const QString &dir, QString *baseName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const QString line = in.readLine(256);
    // English is built in: picked, it holds with or without its catalogue.
    if (line == k_english || hasTranslation(dir, line)) {
        *baseName = line;
        return true;
    }
    qWarning().noquote() << QStringLiteral("language: %1 names \"%2\", not a translation in %3; passed over")
                                .arg(path, line.left(80), dir);
    return false;
}

// The translation for the desktop's language: "zh_CN.UTF-8" looks for
// lang_zh_cn, then lang_zh.
QString desktopBaseName(const QString &dir)
{
    QString language;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        language = qEnvironmentVariable(variable);
        if (!language.isEmpty())
            break;
    }
    language = language.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).toLower();
    for (const QString &candidate : {language, language.section(QLatin1Char('_'), 0, 0)}) {
        const QString baseName = QStringLiteral("lang_") + candidate;
        if (!candidate.isEmpty() && hasTranslation(dir, baseName))
            return baseName;
    }
    return k_english;
}

} // namespace

QString currentBaseName(const QString &dir)
{
    QString baseName;
    if (readChoice(choiceFile(), dir, &baseName) || readChoice(k_fileName, dir, &baseName))
        return baseName;
    return desktopBaseName(dir);
}

QString choiceFile()
{
    return AppIdentity::userDir(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + k_fileName;
}

QString choose(int index)
{
    if (index < 0)
        return {};
    const QString path = choiceFile();
    if (!AppPaths::makePrivatePath(QFileInfo(path).path()))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return {};
    const QString baseName = index == 1 ? QStringLiteral("lang_zh_cn") : k_english;
    QTextStream out(&file);
    out << baseName << "\n";
    out.flush();
    return file.error() == QFileDevice::NoError ? baseName : QString();
}

bool isSoundTranslation(const QByteArray &qm)
{
    const auto *data = reinterpret_cast<const uchar *>(qm.constData());
    const quint32 size = quint32(qm.size());
    if (qm.size() > k_maxTranslationBytes || size < sizeof k_magic || std::memcmp(data, k_magic, sizeof k_magic) != 0)
        return false;
    const uchar *messages = nullptr;
    const uchar *hashes = nullptr;
    quint32 messagesSize = 0;
    quint32 hashesSize = 0;
    for (quint32 at = sizeof k_magic; at < size;) {
        if (size - at < 5)
            return false;
        const uchar tag = data[at];
        const quint32 length = read32(data + at + 1);
        at += 5;
        if (length > size - at)
            return false;
        const uchar *block = data + at;
        at += length;
        switch (tag) {
        case Contexts:
            if (!soundContexts(block, length))
                return false;
            break;
        case Hashes:
            if (length % 8 != 0)
                return false;
            hashes = block;
            hashesSize = length;
            break;
        case Messages:
            messages = block;
            messagesSize = length;
            break;
        case NumerusRules:
            if (length > k_maxNumerusRules)
                return false;
            break;
        case LanguageName:
            break;
        case Dependencies:   // would make the translator load further files
        default:
            return false;
        }
    }
    for (quint32 i = 0; i < hashesSize; i += 8) {
        if (!messages || !soundRecord(messages, messagesSize, read32(hashes + i + 4)))
            return false;
    }
    return true;
}

bool load(QTranslator &translator, const QString &baseName, const QString &dir)
{
    if (!isPlainBaseName(baseName)) {
        qWarning().noquote() << "language: not a plain translation name:" << baseName.left(80);
        return false;
    }
    QFile file(QStringLiteral("%1/%2.qm").arg(dir, baseName));
    // A missing file leaves the built-in English texts, as it always did.
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly) || file.size() > k_maxTranslationBytes) {
        qWarning().noquote() << "language: cannot read or too large:" << file.fileName();
        return false;
    }
    const QByteArray qm = file.read(k_maxTranslationBytes + 1);
    if (!isSoundTranslation(qm)) {
        qWarning().noquote() << "language: damaged translation, using English:" << file.fileName();
        return false;
    }
    // The translator reads the bytes it was given for as long as it lives,
    // so they go with it: the property shares this array's buffer. Loading
    // drops what the translator read before, so the previous buffer goes.
    const bool loaded = translator.load(reinterpret_cast<const uchar *>(qm.constData()), qm.size(), dir);
    translator.setProperty(k_bytesProperty, loaded ? QVariant(qm) : QVariant());
    if (!loaded) {
        qWarning().noquote() << "language: the translator refused" << file.fileName();
        return false;
    }
    return true;
}

} // namespace Language
