// The installed tree: `cmake --install` into a temporary prefix puts the
// programs, translations, menu entry and icon in place, the menu entry is
// valid, and the installed viewer finds its translations there (not in the
// build tree) and keeps its data out of its bin folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one child process, with its output kept so that a failed check can print it.
struct Run
{
    // Stays -1 when the process timed out or did not exit normally, so any check for 0 fails in
    // both cases.
    int exitCode = -1;
    QString output;
};

// Starts the program with the given environment and working directory, then waits up to 120000 ms
// (two minutes, enough for a full cmake install). On timeout it kills the process and returns -1
// with a message that names the program.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
        const QString &workDir = QString())
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Merged channels put stderr into output as well. QVERIFY2 prints it on failure, and
    // desktopEntryValid needs the whole of it to be empty.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits again after kill so that the killed process has ended before p goes out of scope.
        p.waitForFinished();
        r.output = QStringLiteral("%1 did not finish").arg(program);
        return r;
    }
    // A crash reports -1 rather than whatever exitCode() holds for an abnormal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// "key value" lines of `orvane --paths`.
QMap<QString, QString> pathLines(const QString &output)
{
    // Splits each line at its first space. For example, "translation lang_en loaded" gives the key
    // "translation" and the value "lang_en loaded". A repeated key keeps its last value, because
    // insert replaces.
    QMap<QString, QString> lines;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int space = line.indexOf(QLatin1Char(' '));
        // The check space > 0 skips lines with no space (-1) and lines that begin with one (0).
        if (space > 0)
            lines.insert(line.left(space), line.mid(space + 1));
    }
    return lines;
}

} // namespace

// initTestCase installs once into m_prefix. Every later test reads that one tree, so none of them
// can run without it.
class tst_Install : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesInPlace_data();
    void filesInPlace();
    void onlyUserPrograms();
    void desktopEntryValid();
    void installedViewerFindsItsFiles_data();
    void installedViewerFindsItsFiles();
    void buildTreeViewerStillFindsItsFiles();
    void viewerStartsWithoutFfmpeg();

private:
    QTemporaryDir m_prefix;
    // Serves as HOME and XDG_DATA_HOME for the installed viewer, so its per-user data lands inside
    // this temporary folder.
    QTemporaryDir m_home;
};

void tst_Install::initTestCase()
{
    QVERIFY(m_prefix.isValid() && m_home.isValid());
    // The parent of the programs folder is the build tree given to cmake --install.
    const QString buildDir = QFileInfo(QStringLiteral(ORVANE_BIN_DIR)).absolutePath();
    const Run install = run(QStringLiteral(ORVANE_CMAKE_COMMAND),
                            { QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), m_prefix.path() });
    // A failure here makes QtTest skip every other test function.
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void tst_Install::filesInPlace_data()
{
    QTest::addColumn<QString>("path");
    // Each program gets its own row, named after the program by %s.
    for (const char *program : { "orvane", "inbandreg", "jv", "VARA_Reciever", "VARA_sender" })
        QTest::addRow("%s", program) << QStringLiteral("bin/%1").arg(QLatin1String(program));
    QTest::newRow("english") << "share/orvane/language/lang_en.qm";
    QTest::newRow("chinese") << "share/orvane/language/lang_zh_cn.qm";
    // The microblog sign-in page's web engine, loaded from there by the
    // installed viewer.
    QTest::newRow("web page plug-in") << QStringLiteral(ORVANE_PLUGIN_INSTALL_DIR "/liborvane_weibobrowser.so");
    QTest::newRow("menu entry") << "share/applications/orvane.desktop";
    QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/orvane.svg";
}

void tst_Install::filesInPlace()
{
    QFETCH(QString, path);
    const QFileInfo file(QDir(m_prefix.path()).filePath(path));
    // The file must be a regular file of nonzero size.
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(file.filePath()));
    // Only entries under bin/ must also be executable.
    if (path.startsWith(QLatin1String("bin/")))
        QVERIFY2(file.isExecutable(), qPrintable(path));
}

void tst_Install::onlyUserPrograms()
{
    // QDir::Files lists regular files only, so subfolders of bin are not checked.
    const QStringList installed = QDir(QDir(m_prefix.path()).filePath(QStringLiteral("bin"))).entryList(QDir::Files);
    for (const QString &name : installed) {
        // Test, benchmark and helper programs of the build must not be installed.
        QVERIFY2(!name.startsWith(QLatin1String("tst_")) && !name.startsWith(QLatin1String("bench_"))
                     && !name.startsWith(QLatin1String("orvane-camsim")) && !name.startsWith(QLatin1String("orvane-service"))
                     && !name.startsWith(QLatin1String("orvane-streamcam")),
                 qPrintable(name + QStringLiteral(" is not a user program")));
    }
}

void tst_Install::desktopEntryValid()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // Fails rather than skips when the validator is absent.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (scripts/setup installs desktop-file-utils)");
    const QString entry = QDir(m_prefix.path()).filePath(QStringLiteral("share/applications/orvane.desktop"));
    const Run check = run(validator, { entry });
    // Needs exit code 0 and no output at all, so validator warnings fail too.
    QVERIFY2(check.exitCode == 0 && check.output.trimmed().isEmpty(), qPrintable(check.output));

    // The entry starts a program and shows an icon that were both installed.
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    // Keeps the first space-separated word of Exec. For example, "orvane %U" gives "orvane".
    const QString exec = desktop.value(QStringLiteral("Exec")).toString().section(QLatin1Char(' '), 0, 0);
    // Joined to bin/, so Exec must be a bare program name, not a path.
    QVERIFY(QFileInfo(QDir(m_prefix.path()).filePath(QStringLiteral("bin/") + exec)).isExecutable());
    const QString icon = desktop.value(QStringLiteral("Icon")).toString();
    // Icon must be a bare name, matched against the installed scalable svg.
    QVERIFY(QFileInfo::exists(
        QDir(m_prefix.path()).filePath(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))));
}

void tst_Install::installedViewerFindsItsFiles_data()
{
    QTest::addColumn<QString>("choice"); // lang.txt in the working directory, empty for none
    QTest::addColumn<QString>("baseName");
    // Without lang.txt the viewer is expected to load English.
    QTest::newRow("default") << QString() << "lang_en";
    QTest::newRow("chinese") << "lang_zh_cn" << "lang_zh_cn";
}

void tst_Install::installedViewerFindsItsFiles()
{
    QFETCH(QString, choice);
    QFETCH(QString, baseName);
    QTemporaryDir work;
    if (!choice.isEmpty()) {
        QFile lang(QDir(work.path()).filePath(QStringLiteral("lang.txt")));
        QVERIFY(lang.open(QIODevice::WriteOnly));
        lang.write(choice.toUtf8() + "\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that this variable cannot decide the data folder the test checks.
    env.remove(QStringLiteral("ORVANE_DATA_DIR"));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(m_home.path()).filePath(QStringLiteral("data")));
    // Canonical form, so that the prefix compares equal to the paths the viewer prints even when
    // the temporary path goes through a symlink.
    const QDir prefix(QDir(m_prefix.path()).canonicalPath());
    // The working directory is work, where lang.txt was written.
    const Run paths = run(prefix.filePath(QStringLiteral("bin/orvane")), { QStringLiteral("--paths") }, env, work.path());
    QVERIFY2(paths.exitCode == 0, qPrintable(paths.output));
    const QMap<QString, QString> lines = pathLines(paths.output);
    QCOMPARE(lines.value(QStringLiteral("programs")), prefix.filePath(QStringLiteral("bin")));
    QCOMPARE(lines.value(QStringLiteral("language")), prefix.filePath(QStringLiteral("share/orvane/language")));
    // The value reads "<base name> loaded", for example "lang_zh_cn loaded".
    QCOMPARE(lines.value(QStringLiteral("translation")), baseName + QStringLiteral(" loaded"));
    // The bin folder of the temporary prefix is writable, as /usr/local/bin
    // is for root: the data goes to the per-user folder all the same.
    QVERIFY2(lines.value(QStringLiteral("data")).startsWith(QDir(m_home.path()).filePath(QStringLiteral("data"))),
             qPrintable(paths.output));
}

void tst_Install::buildTreeViewerStillFindsItsFiles()
{
    // A fresh working directory without lang.txt, so English is expected.
    QTemporaryDir work;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ORVANE_DATA_DIR"));
    const QString bin = QDir(QStringLiteral(ORVANE_BIN_DIR)).canonicalPath();
    const Run paths = run(QDir(bin).filePath(QStringLiteral("orvane")), { QStringLiteral("--paths") }, env, work.path());
    QVERIFY2(paths.exitCode == 0, qPrintable(paths.output));
    const QMap<QString, QString> lines = pathLines(paths.output);
    // In the build tree the translations sit beside the programs, not under share.
    QCOMPARE(lines.value(QStringLiteral("language")), QDir(bin).filePath(QStringLiteral("language")));
    QCOMPARE(lines.value(QStringLiteral("translation")), QStringLiteral("lang_en loaded"));
    QCOMPARE(lines.value(QStringLiteral("data")), bin); // a writable build tree keeps its data beside the programs
}

// FFmpeg is opened when the media first need it, so that the login dialog
// does not wait for its libraries: the viewer must not load them at start.
void tst_Install::viewerStartsWithoutFfmpeg()
{
    // Checks the build-tree binary. ldd lists the libraries loaded at program start, not those
    // opened later.
    const Run ldd = run(QStringLiteral("ldd"), { QStringLiteral(ORVANE_BIN_DIR "/orvane") });
    QVERIFY2(ldd.exitCode == 0, qPrintable(ldd.output));
    // Finding the Qt widgets library shows the listing is real, so the libraries absent below
    // cannot be explained by empty output.
    QVERIFY2(ldd.output.contains(QLatin1String("libQt5Widgets")), qPrintable(ldd.output));
    for (const char *library : { "libavformat", "libavcodec", "libavutil" })
        QVERIFY2(!ldd.output.contains(QLatin1String(library)), library);
}

// No GUI application object is needed, since the tests only start processes and read files.
QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"
