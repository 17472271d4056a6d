// Which language the viewer takes (the user's pick, an earlier version's
// lang.txt, the desktop's language), and lang.txt and the translation files
// as outside input: a first line that leaves the language folder or names
// no translation there is passed over, and a damaged translation file is
// refused before Qt's translator reads it.
#include "AppIdentity.h"
#include "Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// Base name expected whenever the Chinese translation is chosen; `init` copies a file of this name
// plus ".qm" into the test's language folder.
const QString k_chinese = QStringLiteral("lang_zh_cn");

// An unopenable file and an empty file both come back as an empty array, so callers cannot tell
// them apart.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened, was truncated and every byte of `data` was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Reads four bytes at `at` most significant first: bytes 00 00 01 02 give 258.
quint32 read32(const QByteArray &data, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Writes `value` most significant byte first (i = 0 shifts by 24), the inverse of `read32`.
void write32(QByteArray &data, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char(value >> (24 - 8 * i));
}

// Offsets of the blocks of a translation file: tag -> (data offset, length).
QMap<uchar, QPair<int, int>> blocksOf(const QByteArray &qm)
{
    QMap<uchar, QPair<int, int>> blocks;
    // Skips a 16-byte head, then walks blocks of one tag byte, a four-byte length and that many
    // bytes: a block at 16 with length 10 has its data at 21, and the next block starts at 31. The
    // walk stops when fewer than five bytes remain, and a repeated tag keeps only the last block.
    for (int at = 16; at + 5 <= qm.size();) {
        const uchar tag = uchar(qm.at(at));
        const int length = int(read32(qm, at + 1));
        blocks.insert(tag, {at + 5, length});
        at += 5 + length;
    }
    return blocks;
}

// The offsets (in the file) of the length of every translation.
QVector<int> translationLengths(const QByteArray &qm)
{
    QVector<int> at;
    // With no block tagged 0x69 this is (0, 0), the loop never runs and the result is empty, which
    // `damagedTranslations` checks against.
    const auto messages = blocksOf(qm).value(0x69);
    const int end = messages.first + messages.second;
    for (int p = messages.first; p < end;) {
        // Field 1 is taken as a single byte with nothing after it.
        const uchar field = uchar(qm.at(p++));
        if (field == 1)
            continue;
        // The position of the length itself is kept, so `write32` can overwrite it in place.
        if (field == 3)
            at << p;
        // Field 5 is followed by four fixed bytes; any other field has a four-byte length and its
        // payload. A field 3 with length 8 advances p by 12.
        p += 4 + (field == 5 ? 0 : int(read32(qm, p)));
    }
    return at;
}

} // namespace

// Each test runs in a fresh temporary working folder, with its own configuration, data and locale
// variables set by `init` and undone by `cleanup`.
class tst_Language : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void langFileNames_data();
    void langFileNames();
    void choiceOrder_data();
    void choiceOrder();
    void pickIsKeptForTheUser();
    void earlierDataFolderIsTakenOver();
    void damagedTranslations_data();
    void damagedTranslations();

private:
    // Restored by `cleanup`, so each test starts from the folder the runner was in.
    QString m_oldDir;
    // Reset deletes the whole folder: the language copy, lang.txt, configuration and data.
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_languages;   // this test's own language folder
};

void tst_Language::init()
{
    m_oldDir = QDir::currentPath();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QVERIFY(QDir::setCurrent(m_work->path()));   // an earlier version's lang.txt
    // The pick and the desktop's language are this test's own.
    qputenv("XDG_CONFIG_HOME", m_work->filePath(QStringLiteral("config")).toUtf8());
    // The data folder lies under the work folder, so `earlierDataFolderIsTakenOver` moves folders
    // only there.
    qputenv("XDG_DATA_HOME", m_work->filePath(QStringLiteral("data")).toUtf8());
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    // With LC_ALL and LC_MESSAGES unset and LANG at "C", the desktop names no translation, so a
    // row falls back to lang_en unless it sets these itself.
    qputenv("LANG", "C");
    m_languages = m_work->filePath(QStringLiteral("language"));
    QVERIFY(QDir().mkpath(m_languages));
    const QString shipped = AppPaths::languageDir() + QStringLiteral("/lang_zh_cn.qm");
    // The copy, not the shipped file, is what `damagedTranslations` damages.
    QVERIFY2(QFile::copy(shipped, m_languages + QStringLiteral("/lang_zh_cn.qm")), qPrintable(shipped));
}

void tst_Language::cleanup()
{
    // The working folder is left before the temporary folder it lies in is deleted.
    QDir::setCurrent(m_oldDir);
    m_work.reset();
}

void tst_Language::langFileNames_data()
{
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<QString>("used");
    QTest::addColumn<bool>("warned");
    QTest::newRow("Chinese") << QByteArray("lang_zh_cn") << k_chinese << false;
    // English needs no .qm file in the folder and gives no warning.
    QTest::newRow("English, no file needed") << QByteArray("lang_en") << "lang_en" << false;
    QTest::newRow("out of the folder") << QByteArray("../outside/evil") << "lang_en" << true;
    QTest::newRow("far out") << QByteArray("../../../../../../tmp/evil") << "lang_en" << true;
    QTest::newRow("absolute path") << QByteArray("/tmp/evil") << "lang_en" << true;
    QTest::newRow("with the suffix") << QByteArray("lang_zh_cn.qm") << "lang_en" << true;
    QTest::newRow("backslash") << QByteArray("..\\lang_zh_cn") << "lang_en" << true;
    // The length 12 keeps the NUL and the 'x' after the ten letters.
    QTest::newRow("NUL inside") << QByteArray("lang_zh_cn\0x", 12) << "lang_en" << true;
    QTest::newRow("not in the folder") << QByteArray("lang_fr") << "lang_en" << true;
    QTest::newRow("empty line") << QByteArray("") << "lang_en" << true;
}

void tst_Language::langFileNames()
{
    QFETCH(QByteArray, firstLine);
    QFETCH(QString, used);
    QFETCH(bool, warned);
    // A translation that a name leaving the folder would reach.
    QVERIFY(QDir().mkpath(m_work->filePath(QStringLiteral("outside"))));
    QVERIFY(QFile::copy(m_languages + QStringLiteral("/lang_zh_cn.qm"),
                        m_work->filePath(QStringLiteral("outside/evil.qm"))));
    // Written in the working folder set by `init`, where an earlier version kept it.
    QVERIFY(writeFile(QStringLiteral("lang.txt"), firstLine + "\n"));
    // The test fails unless this warning is actually emitted.
    if (warned)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^language: lang.txt names .*passed over")));
    QCOMPARE(Language::currentBaseName(m_languages), used);

    QTranslator translator;
    // Only the Chinese file loads; lang_en loads nothing and gives false.
    QCOMPARE(Language::load(translator, used, m_languages), used == k_chinese);
    // Nothing outside the folder was read either way.
    QCOMPARE(translator.translate("LoginDialog", "Login"), used == k_chinese ? QString::fromUtf8("登录") : QString());
}

void tst_Language::choiceOrder_data()
{
    // The pick (lang.txt in the configuration folder), an earlier version's
    // lang.txt in the working folder, LC_MESSAGES and LANG; "" for none.
    QTest::addColumn<QByteArray>("pick");
    QTest::addColumn<QByteArray>("working");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("used");
    // An empty array means that source is left out: no file is written and the variable keeps its
    // value from `init`.
    QTest::newRow("nothing: English") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << "lang_en";
    QTest::newRow("Chinese desktop") << QByteArray() << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8")
                                     << k_chinese;
    QTest::newRow("LC_MESSAGES before LANG") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8")
                                             << QByteArray("en_GB.UTF-8") << k_chinese;
    QTest::newRow("desktop without a translation") << QByteArray() << QByteArray() << QByteArray()
                                                   << QByteArray("fr_FR.UTF-8") << "lang_en";
    QTest::newRow("working folder before the desktop") << QByteArray() << QByteArray("lang_en") << QByteArray()
                                                       << QByteArray("zh_CN.UTF-8") << "lang_en";
    QTest::newRow("pick before the working folder") << QByteArray("lang_zh_cn") << QByteArray("lang_en")
                                                    << QByteArray() << QByteArray() << k_chinese;
    QTest::newRow("English picked on a Chinese desktop") << QByteArray("lang_en") << QByteArray() << QByteArray()
                                                         << QByteArray("zh_CN.UTF-8") << "lang_en";
    // A pick that is passed over falls through to the working folder's lang.txt, not straight to
    // English.
    QTest::newRow("damaged pick passed over") << QByteArray("../outside/evil") << QByteArray("lang_zh_cn")
                                              << QByteArray() << QByteArray() << k_chinese;
}

void tst_Language::choiceOrder()
{
    QFETCH(QByteArray, pick);
    QFETCH(QByteArray, working);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    QFETCH(QString, used);
    if (!pick.isEmpty()) {
        // The configuration folder under the work folder does not exist yet, so it is made first.
        QVERIFY(QDir().mkpath(QFileInfo(Language::choiceFile()).path()));
        QVERIFY(writeFile(Language::choiceFile(), pick + "\n"));
    }
    if (!working.isEmpty())
        QVERIFY(writeFile(QStringLiteral("lang.txt"), working + "\n"));
    if (!messages.isEmpty())
        qputenv("LC_MESSAGES", messages);
    if (!lang.isEmpty())
        qputenv("LANG", lang);
    // Only the ".." pick warns; ".*lang.txt" lets the regex match the pick file's full path.
    if (pick.startsWith(".."))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^language: .*lang.txt names .*passed over")));
    QCOMPARE(Language::currentBaseName(m_languages), used);
}

// The pick lands in the per-user configuration folder, private to the user,
// and holds wherever the viewer starts from.
void tst_Language::pickIsKeptForTheUser()
{
    // With the desktop in English, a Chinese result can only come from the pick.
    qputenv("LANG", "en_US.UTF-8");
    QCOMPARE(Language::choose(1), k_chinese);
    // The pick is never written to the working folder.
    QVERIFY(!QFile::exists(QStringLiteral("lang.txt")));
    const QString pick = Language::choiceFile();
    // Built from XDG_CONFIG_HOME as set in `init`.
    QCOMPARE(pick, m_work->filePath(QStringLiteral("config/Qelto team/Qelto Viewer/lang.txt")));
    QCOMPARE(readFile(pick), QByteArray("lang_zh_cn\n"));
    // The folder holding the pick must carry neither group nor other read permission.
    QCOMPARE(QFileInfo(QFileInfo(pick).path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // After moving to another working folder the pick still holds, because it does not live in the
    // working folder.
    QCOMPARE(Language::currentBaseName(m_languages), k_chinese);
    QCOMPARE(Language::choose(0), QStringLiteral("lang_en"));
    QCOMPARE(Language::currentBaseName(m_languages), QStringLiteral("lang_en"));
}

// Earlier versions named the data folder after the translated application
// name; it is taken over, once, and never over a folder already there.
void tst_Language::earlierDataFolderIsTakenOver()
{
    // Under the XDG_DATA_HOME set in `init`.
    const QString team = m_work->filePath(QStringLiteral("data/Qelto team"));
    const QString chinese = QString::fromUtf8("Qelto 观看器");
    QVERIFY(QDir().mkpath(team + QLatin1Char('/') + chinese));
    QVERIFY(writeFile(team + QLatin1Char('/') + chinese + QStringLiteral("/accounts.xml"), "<accounts/>"));
    // A name that leaves the team folder is refused, as is the current name itself on the next
    // line.
    QVERIFY(!AppIdentity::adoptEarlierDataDir(QStringLiteral("../elsewhere")));
    QVERIFY(!AppIdentity::adoptEarlierDataDir(QStringLiteral("Qelto Viewer")));
    QVERIFY(AppIdentity::adoptEarlierDataDir(chinese));
    QCOMPARE(readFile(team + QStringLiteral("/Qelto Viewer/accounts.xml")), QByteArray("<accounts/>"));
    QVERIFY(!QFileInfo::exists(team + QLatin1Char('/') + chinese));
    // A second folder of another language stays where it is.
    QVERIFY(QDir().mkpath(team + QLatin1Char('/') + chinese));
    // With the folder under the current name already there, a second folder is refused and left in
    // place.
    QVERIFY(!AppIdentity::adoptEarlierDataDir(chinese));
    QVERIFY(QFileInfo::exists(team + QLatin1Char('/') + chinese));
}

// Each row names one damage `damagedTranslations` applies to the copied file; the empty name
// leaves it untouched.
void tst_Language::damagedTranslations_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("sound") << "";
    QTest::newRow("truncated to half") << "half";
    QTest::newRow("truncated in the magic") << "magic";
    QTest::newRow("empty") << "empty";
    QTest::newRow("other magic") << "other magic";
    QTest::newRow("translation lengths far beyond the file") << "huge lengths";
    QTest::newRow("translation lengths odd") << "odd lengths";
    QTest::newRow("hash offsets beyond the messages") << "offsets";
    QTest::newRow("block longer than the file") << "block";
    QTest::newRow("depends on another file") << "dependency";
    QTest::newRow("larger than any translation") << "large";
}

void tst_Language::damagedTranslations()
{
    QFETCH(QString, damage);
    const QString path = m_languages + QStringLiteral("/lang_zh_cn.qm");
    QByteArray qm = readFile(path);
    QVERIFY(qm.size() > 100);
    const auto blocks = blocksOf(qm);
    // These preconditions make sure each damage below really changes the file.
    QVERIFY(blocks.contains(0x42) && blocks.contains(0x69));
    QVERIFY(!translationLengths(qm).isEmpty());

    if (damage == QLatin1String("half")) {
        // A 2000-byte file, for example, keeps its first 1000 bytes.
        qm.truncate(qm.size() / 2);
    } else if (damage == QLatin1String("magic")) {
        // Nine bytes is shorter than the 16-byte head, so `blocksOf` finds no block at all.
        qm.truncate(9);
    } else if (damage == QLatin1String("empty")) {
        qm.clear();
    } else if (damage == QLatin1String("other magic")) {
        // Flips one bit in the head's fourth byte.
        qm[3] = char(qm.at(3) ^ 0x40);
    } else if (damage == QLatin1String("huge lengths") || damage == QLatin1String("odd lengths")) {
        // Every translation length becomes 0x7ffffff0, or is made odd (8 becomes 9).
        for (int at : translationLengths(qm))
            write32(qm, at, damage == QLatin1String("odd lengths") ? read32(qm, at) | 1 : 0x7ffffff0);
    } else if (damage == QLatin1String("offsets")) {
        const auto hashes = blocks.value(0x42);
        // Walks the block tagged 0x42 in 8-byte entries and sets the second four bytes of each
        // entry far past the file.
        for (int at = hashes.first; at < hashes.first + hashes.second; at += 8)
            write32(qm, at + 4, 0x7ffffff0);
    } else if (damage == QLatin1String("block")) {
        // Four bytes before the 0x69 block's data is that block's length field; it is set to the
        // whole file size, more than remains.
        write32(qm, blocks.value(0x69).first - 4, quint32(qm.size()));
    } else if (damage == QLatin1String("dependency")) {
        const QByteArray name = QByteArray("l\0a\0n\0g\0_\0e\0n\0", 14);
        // Appends a block tagged 0x96 with a zero length, then writes the 14 bytes of the name
        // (seven UTF-16 characters) into that length.
        qm += char(0x96) + QByteArray(4, 0) + name;
        write32(qm, qm.size() - name.size() - 4, quint32(name.size()));
    } else if (damage == QLatin1String("large")) {
        // Appending the limit in zeros puts the file over it by its original size.
        qm += QByteArray(int(Language::k_maxTranslationBytes), 0);
    }
    QVERIFY(writeFile(path, qm));
    // lang.txt points at the damaged file, so the viewer's own choice reaches it.
    QVERIFY(writeFile(QStringLiteral("lang.txt"), "lang_zh_cn\n"));

    const bool sound = damage.isEmpty();
    // Any damaged row must warn with the "language: " prefix.
    if (!sound)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^language: ")));
    QTranslator translator;
    QCOMPARE(Language::load(translator, Language::currentBaseName(m_languages), m_languages), sound);
    // Every text is looked up as the viewer would: a damaged file that got
    // this far would read outside itself here.
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(QCoreApplication::translate("LoginDialog", "Login"), sound ? QString::fromUtf8("登录") : QStringLiteral("Login"));
    // Removed so that later rows start with no translator installed.
    QCoreApplication::removeTranslator(&translator);
    // The check on bytes in memory must agree with the verdict of `load` on the file.
    QCOMPARE(Language::isSoundTranslation(qm), sound);
}

// Runs under a QCoreApplication, with no windows.
QTEST_GUILESS_MAIN(tst_Language)
#include "tst_language.moc"
