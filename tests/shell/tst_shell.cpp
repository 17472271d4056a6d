// Start-up mechanics: the language file, translation lookup, the outer
// frame and the main window it rebuilds at every log-out.
#include "BackgroundFrame.h"
#include "Language.h"
#include "LocalDiscovery.h"
#include "Main_Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "LoginDialog.h"
#include <QTemporaryDir>
#include <QTest>

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunIsEnglishAndWritesNothing();
    void choosingChineseWritesAndLoads();
    void negativeIndexChangesNothing();
    void frameShape();
    void logoutRebuildsMainWindow();
    void logoutDuringServerQuery();

private:
    QTemporaryDir *m_workDir = nullptr;
    QString m_oldDir;
};

void TestShell::init()
{
    // A lang.txt of earlier versions would be in the working directory; the
    // pick goes to the configuration folder, this test's own.
    m_oldDir = QDir::currentPath();
    m_workDir = new QTemporaryDir;
    QVERIFY(QDir::setCurrent(m_workDir->path()));
    qputenv("XDG_CONFIG_HOME", m_workDir->filePath(QStringLiteral("config")).toUtf8());
    qunsetenv("ORVANE_DEMO_ACCOUNT");
    // accounts.xml and the default folders stay in the test's folder.
    qputenv("ORVANE_DATA_DIR", m_workDir->path().toUtf8());
    keepDiscoveryLocal();
}

void TestShell::cleanup()
{
    QDir::setCurrent(m_oldDir);
    delete m_workDir;
    m_workDir = nullptr;
}

void TestShell::firstRunIsEnglishAndWritesNothing()
{
    QCOMPARE(Language::currentBaseName(), QStringLiteral("lang_en"));
    BackgroundFrame frame;
    auto *login = frame.mainWindow()->findChild<QPushButton *>(QStringLiteral("loginButton"));
    QVERIFY(login);
    QCOMPARE(login->text(), QStringLiteral("Login"));
    QVERIFY(!QFile::exists(QStringLiteral("lang.txt")));
    QVERIFY(!QFile::exists(Language::choiceFile()));
}

void TestShell::choosingChineseWritesAndLoads()
{
    {
        BackgroundFrame frame;
        frame.mainWindow()->on_language_setting(1);
        QVERIFY(Language::choiceFile().startsWith(m_workDir->path()));
        QFile file(Language::choiceFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("lang_zh_cn\n"));
        // The running window switches at once.
        auto *login = frame.mainWindow()->findChild<QPushButton *>(QStringLiteral("loginButton"));
        QTRY_COMPARE(login->text(), QString::fromUtf8("登录"));
    }
    // A new frame reads the choice and loads language/lang_zh_cn.qm from the
    // application directory, wherever it was started from.
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/language/lang_zh_cn.qm")));
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    BackgroundFrame frame;
    auto *login = frame.mainWindow()->findChild<QPushButton *>(QStringLiteral("loginButton"));
    QCOMPARE(login->text(), QString::fromUtf8("登录"));

    frame.mainWindow()->on_language_setting(0);
    QVERIFY(!QFile::exists(QStringLiteral("lang.txt")));
    QFile file(Language::choiceFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("lang_en\n"));
    QTRY_COMPARE(login->text(), QStringLiteral("Login"));
}

void TestShell::negativeIndexChangesNothing()
{
    QVERIFY(Language::choose(-1).isEmpty());
    QVERIFY(!QFile::exists(Language::choiceFile()));
    QCOMPARE(Language::choose(7), QStringLiteral("lang_en"));
    QVERIFY(Language::choose(-3).isEmpty());
    QFile file(Language::choiceFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("lang_en\n"));
}

void TestShell::frameShape()
{
    BackgroundFrame frame;
    QCOMPARE(frame.windowTitle(), QStringLiteral("Orvane"));
    QVERIFY(frame.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(frame.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(frame.size(), QSize(720, 515));
    frame.resize(722, 517);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.mainWindow()->size(), QSize(722, 517));
}

void TestShell::logoutRebuildsMainWindow()
{
    BackgroundFrame frame;
    frame.resize(722, 517);
    QPointer<Main_Window> old = frame.mainWindow();
    QVERIFY(old);
    emit old->view_logout();
    // Not at once: the old window outlives the signal that asked for it.
    QVERIFY(old);
    QCOMPARE(frame.mainWindow(), old.data());
    QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 2000);
    QVERIFY(frame.mainWindow());
    QCOMPARE(frame.mainWindow()->size(), QSize(722, 517));
}

void TestShell::logoutDuringServerQuery()
{
    BackgroundFrame frame;
    frame.resize(722, 517);
    frame.show();
    QPointer<Main_Window> old = frame.mainWindow();
    QTRY_VERIFY(old->loginDialog()->isVisible());

    // A query server that holds its reply; the window logs out as soon as
    // the query reaches it.
    QTcpServer query;
    QVERIFY(query.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&query, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = query.nextPendingConnection())
            held << socket;
        if (old)
            emit old->view_logout();
    });
    qputenv("ORVANE_QUERY_URL", QStringLiteral("http://127.0.0.1:%1/query").arg(query.serverPort()).toUtf8());
    qputenv("ORVANE_DEFAULT_SERVER", "127.0.0.1");
    qputenv("ORVANE_XMPP_PORT", "9");

    old->loginDialog()->loginAs(QStringLiteral("123456"), QStringLiteral("pw"));
    QTRY_VERIFY(!held.isEmpty());
    // Torn down while the query still waits; then the reply comes.
    QTRY_VERIFY(old.isNull());
    for (QTcpSocket *socket : qAsConst(held)) {
        socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n"
                      "<server>127.0.0.1</server><domain>orvane.test</domain><update>0</update>");
        socket->disconnectFromHost();
    }
    for (QTcpSocket *socket : qAsConst(held))
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(frame.mainWindow());
    QTRY_VERIFY(frame.mainWindow()->loginDialog()->isVisible());
    qDeleteAll(held);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
