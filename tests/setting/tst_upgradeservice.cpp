// The application upgrade against the local stack's web server: the
// service's signed release is offered, downloaded over verified HTTPS,
// checked and started; every way it can be untrustworthy is refused with
// nothing run and the viewer left open.
#include "BackgroundFrame.h"
#include "LoginDialog.h"
#include "LocalDiscovery.h"
#include "Main_Window.h"
#include "MessageDialog.h"
#include "SettingDialog.h"
#include "ServiceStack.h"
#include "TolvexDownloadDialog.h"
#include "updateSettingDialog.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Waits on the network or a process: generous, for a loaded machine and the
// sanitizer build.
constexpr int k_waitMs = 30000;

// An HTTPS server with the stack's certificate that sends only the first
// half of some files, announcing their whole length, and the others whole.
// Cut short: every file but version.txt, and the connection closed (a
// download that ends early). Held: the one file named, and the connection
// held open until the server goes away (a download in progress for as long
// as the test needs, however fast the machine).
class HalfFileServer : public QTcpServer
{
public:
    // Cuts every file but version.txt short.
    HalfFileServer(const QString &stackDir, const QString &files) : m_stackDir(stackDir), m_files(files) {}
    // Holds back the second half of `held` (a file name).
    HalfFileServer(const QString &stackDir, const QString &files, const QString &held)
        : m_stackDir(stackDir), m_files(files), m_held(held.toUtf8())
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_stackDir + QStringLiteral("/server.pem"));
        QFile keyFile(m_stackDir + QStringLiteral("/server.key"));
        keyFile.open(QIODevice::ReadOnly);
        socket->setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray path = request->split(' ').value(1);
            QFile file(m_files + QLatin1Char('/') + QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1)));
            file.open(QIODevice::ReadOnly);
            QByteArray body = file.readAll();
            const qint64 announced = body.size();
            const bool hold = !m_held.isEmpty() && path.endsWith('/' + m_held);
            if (hold || (m_held.isEmpty() && !path.endsWith("version.txt")))
                body.chop(body.size() / 2);
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced)
                          + "\r\nConnection: close\r\n\r\n" + (hold ? QByteArray() : body));
            if (!hold) {
                socket->disconnectFromHost();
                return;
            }
            // The client reports progress at most every 100 ms of the
            // transfer, so the half goes out in pieces over a few seconds,
            // and then nothing more.
            auto *pace = new QTimer(socket);
            connect(pace, &QTimer::timeout, socket, [socket, pace, body, sent = 0]() mutable {
                const int piece = std::max(1, int(body.size()) / 20);
                socket->write(body.mid(sent, piece));
                sent += piece;
                if (sent >= body.size())
                    pace->stop();
            });
            pace->start(100);
        });
        socket->startServerEncryption();
    }

private:
    QString m_stackDir;
    QString m_files;
    QByteArray m_held;
};

// The main window's part: a window holding the message panel and the
// download dialog, as the viewer does.
struct Viewer
{
    Viewer()
    {
        window.resize(800, 600);
        msg->hide();
        dlg = new TolvexDownloadDialog(&window);
        dlg->setMessageDialog(msg);
        QObject::connect(dlg, &TolvexDownloadDialog::upgrade_signal, &window,
                         [this](const QString &what) { emitted << what; });
        window.show();
    }
    template <typename T>
    T *child(const char *name) const
    {
        T *found = dlg->findChild<T *>(QLatin1String(name));
        if (!found)
            found = msg->findChild<T *>(QLatin1String(name));
        return found;
    }
    // The texts the panel put up since the last call, in order: each
    // replaces the one before, so they are recorded as they come.
    QStringList takeShown()
    {
        QStringList texts;
        for (const QList<QVariant> &message : shown)
            texts << message.at(1).toString();
        shown.clear();
        return texts;
    }
    // Waits until the panel has put up a message since the last takeShown().
    bool told() { return QTest::qWaitFor([this] { return !shown.isEmpty(); }, k_waitMs); }
    bool prompting() const { return dlg->isVisible() && child<QPushButton>("btn_upgrade")->isVisible(); }
    // Asks the service and waits for the prompt.
    bool offered()
    {
        dlg->checkForUpdate();
        return QTest::qWaitFor([this] { return prompting(); }, k_waitMs);
    }
    void press(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    QWidget window;
    MessageDialog *msg = new MessageDialog(&window);
    TolvexDownloadDialog *dlg;
    QStringList emitted;
    QSignalSpy shown{msg, &MessageDialog::messageShown};
};

} // namespace

class tst_UpgradeService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void installsTheServiceRelease();
    void forcedUpgradeCannotBeDeclined();
    void decliningEmitsNothing();
    void refusals_data();
    void refusals();
    void cancelMidDownloadReturnsQuietly();
    void installerThatCannotStartKeepsTheViewer();
    void updatePageOffersAndInstalls();

private:
    QString files() const { return m_stack.dir() + QStringLiteral("/www/dl/tolvex"); }
    QString installer() const { return files() + QStringLiteral("/orvane-1.04-installer.sh"); }
    void release(const QStringList &extra = QStringList(), const QString &version = QStringLiteral("1.04"));
    void rewriteDescriptorLine(int index, const QByteArray &line);

    ServiceStack m_stack{ServiceStack::Options{true, true, false}};
    QTemporaryDir m_marks;
    QString m_marker;
    QProcessEnvironment m_env;
};

void tst_UpgradeService::initTestCase()
{
    QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
    m_stack.exportToEnvironment();
    QVERIFY(qEnvironmentVariable("ORVANE_DOWNLOAD_BASE").startsWith(QLatin1String("https://127.0.0.1:")));
    QVERIFY(!qEnvironmentVariable("ORVANE_UPGRADE_KEY").isEmpty());
    m_marker = m_marks.filePath(QStringLiteral("installed"));
}

void tst_UpgradeService::cleanupTestCase()
{
    m_stack.stop();
}

void tst_UpgradeService::init()
{
    m_stack.exportToEnvironment();
    keepDiscoveryLocal();
    qunsetenv("ORVANE_UPGRADE_MAX_BYTES");
    QFile::remove(m_marker);
    release();
}

void tst_UpgradeService::release(const QStringList &extra, const QString &version)
{
    QProcess script;
    script.start(QStringLiteral(ORVANE_SOURCE_DIR "/sim/release"),
                 QStringList{m_stack.dir() + QStringLiteral("/www"), m_stack.dir(), version,
                             QStringLiteral("--marker"), m_marker}
                     + extra);
    QVERIFY(script.waitForFinished(30000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
}

void tst_UpgradeService::rewriteDescriptorLine(int index, const QByteArray &line)
{
    QFile file(files() + QStringLiteral("/version.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    lines[index] = line;
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
}

void tst_UpgradeService::installsTheServiceRelease()
{
    Viewer viewer;
    QVERIFY(viewer.offered());
    QCOMPARE(viewer.child<QLabel>("label_version")->text(), QStringLiteral("1.04"));
    QVERIFY(!viewer.child<QLabel>("label_force_to_upgrade")->isVisible());
    QVERIFY(viewer.child<QPushButton>("btn_cancel")->isEnabled());

    viewer.press("btn_upgrade");
    QCOMPARE(viewer.emitted, QStringList{QStringLiteral("start upgrade")});
    QVERIFY(viewer.told());
    const QStringList shown = viewer.takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QLatin1String("The current Tolvex is to close for upgrading!")), qPrintable(shown.first()));
    QVERIFY(viewer.msg->isVisible());
    auto *progress = viewer.child<QProgressBar>("progressBar");
    QCOMPARE(progress->maximum(), int(QFileInfo(installer()).size()));
    QCOMPARE(progress->value(), progress->maximum());
    // Executable only now, and only for its owner.
    QCOMPARE(QFile::permissions(viewer.dlg->installPath()) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
             QFile::ExeOwner);

    viewer.press("okButton");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marker), k_waitMs);
    QVERIFY(!viewer.window.isVisible());
    QVERIFY(!viewer.dlg->isVisible());
    QCOMPARE(viewer.emitted, QStringList{QStringLiteral("start upgrade")});
    // The started installer keeps its folder; this test removes it.
    QDir(viewer.dlg->upgrade()->tempDir()).removeRecursively();
}

void tst_UpgradeService::forcedUpgradeCannotBeDeclined()
{
    release({QStringLiteral("--force")});
    Viewer viewer;
    QVERIFY(viewer.offered());
    QVERIFY(viewer.child<QLabel>("label_force_to_upgrade")->isVisible());
    auto *no = viewer.child<QPushButton>("btn_cancel");
    QVERIFY(no->isVisible());
    QVERIFY(!no->isEnabled());
    QVERIFY(viewer.child<QPushButton>("btn_upgrade")->isEnabled());
}

void tst_UpgradeService::decliningEmitsNothing()
{
    Viewer viewer;
    QVERIFY(viewer.offered());
    viewer.press("btn_cancel");
    QVERIFY(!viewer.dlg->isVisible());
    QVERIFY(viewer.emitted.isEmpty());
}

void tst_UpgradeService::refusals_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("downloads");   // the prompt comes and Yes is pressed
    QTest::addColumn<QString>("told");

    QTest::newRow("tampered installer") << "tamper" << true << "checksum does not match";
    QTest::newRow("valid MD5, bad signature") << "resign" << true << "signature is not valid";
    QTest::newRow("missing signature") << "unsign" << true << "no signature";
    QTest::newRow("LOCATION ../x") << "location ../x" << false << "not a plain file name";
    QTest::newRow("LOCATION a/b") << "location a/b" << false << "not a plain file name";
    QTest::newRow("unreachable host") << "unreachable" << false << "Connection refused";
    QTest::newRow("plain HTTP base") << "http" << false << "only over HTTPS";
    QTest::newRow("untrusted certificate") << "untrusted" << false << "SSL handshake failed";
    QTest::newRow("over the size bound") << "bound" << true << "larger than";
    QTest::newRow("truncated download") << "truncate" << true << "incomplete";
    QTest::newRow("older signed release as 1.05") << "rollback" << true << "signature is not valid for version 1.05";
}

void tst_UpgradeService::refusals()
{
    QFETCH(QString, fault);
    QFETCH(bool, downloads);
    QFETCH(QString, told);

    std::unique_ptr<HalfFileServer> truncating;
    if (fault == QLatin1String("tamper")) {
        QFile file(installer());
        QVERIFY(file.open(QIODevice::Append));
        file.write("echo tampered\n");
    } else if (fault == QLatin1String("resign")) {
        // Another installer whose MD5 the descriptor names, under the old
        // signature.
        QFile file(installer());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray other = "#!/bin/sh\ntouch '" + m_marker.toUtf8() + "'\n";
        file.write(other);
        file.close();
        rewriteDescriptorLine(2, "CHECKSUM=" + QCryptographicHash::hash(other, QCryptographicHash::Md5).toHex());
    } else if (fault == QLatin1String("rollback")) {
        // A correctly signed 1.02 whose descriptor claims a newer version.
        release(QStringList(), QStringLiteral("1.02"));
        rewriteDescriptorLine(0, "VERSION=1.05");
    } else if (fault == QLatin1String("unsign")) {
        QVERIFY(QFile::remove(installer() + QStringLiteral(".sig")));
    } else if (fault.startsWith(QLatin1String("location "))) {
        rewriteDescriptorLine(1, "LOCATION=" + fault.mid(9).toUtf8());
    } else if (fault == QLatin1String("unreachable")) {
        // A privileged port no test listens on: a port freed a moment ago
        // could be taken by another test running beside this one.
        qputenv("ORVANE_DOWNLOAD_BASE", "https://127.0.0.1:1/dl/tolvex/");
    } else if (fault == QLatin1String("http")) {
        qputenv("ORVANE_DOWNLOAD_BASE",
                QStringLiteral("http://127.0.0.1:%1/dl/tolvex/").arg(m_stack.value(QStringLiteral("ORVANE_HTTP_PORT")))
                    .toUtf8());
    } else if (fault == QLatin1String("untrusted")) {
        qputenv("ORVANE_CA_FILE", m_stack.untrustedCaFile().toUtf8());
    } else if (fault == QLatin1String("bound")) {
        qputenv("ORVANE_UPGRADE_MAX_BYTES", "100");
    } else if (fault == QLatin1String("truncate")) {
        truncating = std::make_unique<HalfFileServer>(m_stack.dir(), files());
        QVERIFY(truncating->listen(QHostAddress::LocalHost));
        qputenv("ORVANE_DOWNLOAD_BASE",
                QStringLiteral("https://127.0.0.1:%1/dl/tolvex/").arg(truncating->serverPort()).toUtf8());
    }

    Viewer viewer;
    if (downloads) {
        QVERIFY(viewer.offered());
        viewer.press("btn_upgrade");
    } else {
        viewer.dlg->checkForUpdate();
    }
    // The refusal is the one message, and stays until acknowledged.
    QVERIFY(viewer.told());
    const QStringList shown = viewer.takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(told), qPrintable(shown.first()));
    QVERIFY(viewer.msg->isVisible());
    // Nothing to acknowledge: the message starts nothing.
    viewer.press("okButton");
    QVERIFY(!viewer.dlg->isVisible());
    QVERIFY(viewer.window.isVisible());
    QVERIFY(!QFile::exists(m_marker));
    QVERIFY(!viewer.dlg->isUpgrading());
    if (downloads) {
        QCOMPARE(viewer.emitted, (QStringList{QStringLiteral("start upgrade"), QStringLiteral("cancel upgrade")}));
        QVERIFY(!QFile::exists(viewer.dlg->installPath()));
        // The flag went with the download: declining the next offer is
        // silent.
        m_stack.exportToEnvironment();
        qunsetenv("ORVANE_UPGRADE_MAX_BYTES");
        release();
        QVERIFY(viewer.offered());
        viewer.press("btn_cancel");
        QCOMPARE(viewer.emitted.size(), 2);
    } else {
        QVERIFY(viewer.emitted.isEmpty());
    }
}

void tst_UpgradeService::cancelMidDownloadReturnsQuietly()
{
    // The server holds back the second half of the installer: the download
    // stays in progress until the test cancels it.
    HalfFileServer holding(m_stack.dir(), files(), QFileInfo(installer()).fileName());
    QVERIFY(holding.listen(QHostAddress::LocalHost));
    qputenv("ORVANE_DOWNLOAD_BASE", QStringLiteral("https://127.0.0.1:%1/dl/tolvex/").arg(holding.serverPort()).toUtf8());
    Viewer viewer;
    QVERIFY(viewer.offered());
    auto *progress = viewer.child<QProgressBar>("progressBar");
    viewer.press("btn_upgrade");
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, k_waitMs);
    QVERIFY(progress->value() < progress->maximum());
    viewer.press("btn_cancel");
    QTRY_COMPARE_WITH_TIMEOUT(viewer.emitted, (QStringList{QStringLiteral("start upgrade"), QStringLiteral("cancel upgrade")}),
                              k_waitMs);
    // Stopped, not read as a finished download: no failure is shown.
    QVERIFY2(viewer.shown.isEmpty(), qPrintable(viewer.takeShown().join(QLatin1Char('|'))));
    QVERIFY(!viewer.dlg->isVisible());
    QVERIFY(!QFile::exists(viewer.dlg->installPath()));
    QVERIFY(viewer.window.isVisible());
}

void tst_UpgradeService::installerThatCannotStartKeepsTheViewer()
{
    release({QStringLiteral("--interpreter"), QStringLiteral("/nonexistent/sh")});
    Viewer viewer;
    QVERIFY(viewer.offered());
    viewer.press("btn_upgrade");
    QVERIFY(viewer.told());
    QStringList shown = viewer.takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QLatin1String("close for upgrading")), qPrintable(shown.first()));
    viewer.press("okButton");
    QVERIFY(viewer.told());
    shown = viewer.takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QLatin1String("could not be started")), qPrintable(shown.first()));
    QVERIFY(viewer.msg->isVisible());
    QVERIFY(viewer.window.isVisible());
    QCOMPARE(viewer.emitted, (QStringList{QStringLiteral("start upgrade"), QStringLiteral("cancel upgrade")}));
}

void tst_UpgradeService::updatePageOffersAndInstalls()
{
    // The viewer line of the settings' update page through to the main
    // window closing; no camera is needed for it.
    QTemporaryDir data;
    qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
    const QString oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(data.path()));
    BackgroundFrame frame;
    frame.resize(722, 517);
    frame.show();
    Main_Window *window = frame.mainWindow();
    SettingDialog settings(window->client(), window->messageDialog(), window->loginDialog()->store(), window);
    connect(&settings, &SettingDialog::setting_updateViewer, window, &Main_Window::slot_check_update);
    updateSettingDialog *page = settings.updatePage();
    auto *check = page->findChild<QPushButton *>(QStringLiteral("check_tolvex_btn"));
    QVERIFY(check);

    page->init(QStringLiteral("cam@") + m_stack.domain());
    QCOMPARE(check->text(), QStringLiteral("Orvane is up to date."));
    QTRY_VERIFY_WITH_TIMEOUT(check->isEnabled(), k_waitMs);
    QCOMPARE(check->text(), QStringLiteral("New version 1.04 is available, click here to upgrade."));

    check->click();
    TolvexDownloadDialog *dialog = window->downloadDialog();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), k_waitMs);
    MessageDialog *msg = window->messageDialog();
    QSignalSpy shown(msg, &MessageDialog::messageShown);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btn_upgrade")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, k_waitMs);
    QVERIFY2(shown.first().at(1).toString().contains(QLatin1String("close for upgrading")),
             qPrintable(shown.first().at(1).toString()));
    QVERIFY(msg->isVisible());
    QTest::mouseClick(msg->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marker), k_waitMs);
    QVERIFY(!frame.isVisible());
    QDir(dialog->upgrade()->tempDir()).removeRecursively();
    QDir::setCurrent(oldDir);
}

QTEST_MAIN(tst_UpgradeService)
#include "tst_upgradeservice.moc"
