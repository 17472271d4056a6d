// The main window's alarms end to end: a person signs in against a private
// Prosody and the service's picture server, the camera simulator raises an
// alarm (SIGUSR1), the home item blinks, a desktop notification with the
// alarm's first picture goes to the notification service (dbusmock's
// notification daemon on this test's private session bus), and its action
// opens the alarm record.
#include "AlarmNotifier.h"
#include "AlarmServer.h"
#include "BackgroundFrame.h"
#include "CamSimProcess.h"
#include "FreePorts.h"
#include "LoginDialog.h"
#include "Main_Window.h"
#include "AlterDialog.h"
#include "NaviBar.h"
#include "ServiceStack.h"
#include "vItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

const QString k_password = QStringLiteral("cam-pass-1");
constexpr int k_waitMs = 15000;
const QString k_notifications = QStringLiteral("org.freedesktop.Notifications");

ServiceStack::Options withService()
{
    ServiceStack::Options options;
    options.withService = true;
    return options;
}

} // namespace

class TestHomeWindow : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack{withService()};
    std::unique_ptr<CamSimProcess> m_cam;
    std::unique_ptr<BackgroundFrame> m_frame;
    std::unique_ptr<QTemporaryDir> m_data;
    QTemporaryDir m_tmp;
    QProcess m_mock;
    QString m_user;
    quint16 m_streamPort = 0;

    Main_Window *window() const { return m_frame->mainWindow(); }
    QString mockLog() const { return m_tmp.filePath(QStringLiteral("notifications.log")); }
    QString alarmLog() const
    {
        return m_stack.value(QStringLiteral("ORVANE_PICTURE_DIR")) + QStringLiteral("/camera_image/") + m_user
            + QStringLiteral("/alarm.log");
    }

    // The notification daemon of dbusmock, logging every call.
    bool startNotificationService()
    {
        // dbusmock is Debian's package of the system's Python.
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      QStringLiteral("notification_daemon"), QStringLiteral("-l"), mockLog()});
        return m_mock.waitForStarted(5000) && QTest::qWaitFor([] {
                   return QDBusConnection::sessionBus().interface()->isServiceRegistered(k_notifications).value();
               }, k_waitMs);
    }
    QStringList notifyCalls() const
    {
        QFile f(mockLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList calls;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.contains(QLatin1String(" Notify ")))
                calls << line;
        return calls;
    }

    // Raises an alarm and waits until the simulator has recorded it.
    bool alarm(int count)
    {
        ::kill(pid_t(m_cam->pid()), SIGUSR1);
        return QTest::qWaitFor(
            [&] { return QFileInfo(alarmLog()).size() == AlarmServer::k_headBytes + count * AlarmServer::k_recordBytes; },
            k_waitMs);
    }

    void signIn()
    {
        static int accounts = 0;
        m_user = QString::number(600000 + ++accounts);
        QVERIFY(m_stack.addUser(m_user, k_password));
        m_cam = std::make_unique<CamSimProcess>();
        QVERIFY(m_cam->start(m_stack, m_user, k_password) && m_cam->waitOnline());
        LoginDialog *dialog = window()->loginDialog();
        QTRY_VERIFY(dialog->isVisible());
        auto *account = dialog->findChild<QLineEdit *>(QStringLiteral("account_lineEdit"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("password_lineEdit"));
        auto *login = dialog->findChild<QPushButton *>(QStringLiteral("loginButton"));
        QVERIFY(account && password && login);
        account->clear();
        QTest::keyClicks(account, m_user);
        QTest::keyClicks(password, k_password);
        QTRY_VERIFY(login->isEnabled());
        QTest::mouseClick(login, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window()->cameraOnline(), k_waitMs);
    }

    // The record's entries, "*" in front of the bold ones.
    QStringList shownEntries() const
    {
        auto *list = window()->alarmRecord()->findChild<QListWidget *>(QStringLiteral("listWidget"));
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << (list->item(i)->font().weight() > QFont::Normal ? QStringLiteral("*") : QString())
                    + list->item(i)->text();
        return out;
    }
    bool recordListed(int count) const
    {
        return window()->alarmRecord()
            && window()->alarmRecord()->findChild<QListWidget *>(QStringLiteral("listWidget"))->count() == count;
    }
    void closeRecord()
    {
        QPointer<AlterDialog> record = window()->alarmRecord();
        QTest::mouseClick(record->findChild<QPushButton *>(QStringLiteral("Back")), Qt::LeftButton);
        QTRY_VERIFY(!record);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on a private session bus (with-session-bus)");
        QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        m_stack.exportToEnvironment();
        qunsetenv("ORVANE_DEMO_ACCOUNT");
        m_streamPort = freePortPair();
        QVERIFY(m_streamPort > 0);
        const quint16 statusPort = freeUdpPort();
        QVERIFY(statusPort > 0);
        qputenv("ORVANE_HELPER_STATUS_PORT", QByteArray::number(statusPort));
    }

    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("ORVANE_DATA_DIR", m_data->path().toUtf8());
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->resize(722, 517);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        window()->setHelperPort(m_streamPort);
        window()->setAudioEnabled(false);
    }

    void cleanup()
    {
        m_frame.reset();
        m_cam.reset();
        m_data.reset();
        QDir::setCurrent(QStringLiteral(ORVANE_BIN_DIR));
    }

    void cleanupTestCase()
    {
        if (m_mock.state() != QProcess::NotRunning) {
            m_mock.terminate();
            m_mock.waitForFinished(5000);
        }
    }

    // Without a notification service the alarm still blinks the home item,
    // and nothing else happens; opening the home view stops the blink.
    void alarmWithoutNotificationService()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(k_notifications).value());
        signIn();
        QVERIFY(!window()->naviBar()->alarmPending());
        QVERIFY(alarm(1));
        QTRY_VERIFY_WITH_TIMEOUT(window()->naviBar()->alarmPending(), k_waitMs);
        QSignalSpy handled(window()->alarmNotifier(), &AlarmNotifier::notified);
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, k_waitMs);
        QCOMPARE(handled.at(0).at(0).toUInt(), 0u);
        window()->on_item_clicked(QStringLiteral("chome::left"));
        QVERIFY(!window()->naviBar()->alarmPending());
    }

    // One notification per alarm, with the alarm's first picture and an
    // action that opens the record, where the new alarm is bold.
    void alarmNotifiesAndItsActionOpensTheRecord()
    {
        QVERIFY(startNotificationService());
        signIn();
        QVERIFY(alarm(1));
        QTRY_VERIFY_WITH_TIMEOUT(window()->naviBar()->alarmPending(), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(notifyCalls().size(), 1, k_waitMs);

        // The record seen once: the first alarm counts as seen.
        window()->on_item_clicked(QStringLiteral("alarm::left"));
        QVERIFY(!window()->naviBar()->alarmPending());
        QTRY_VERIFY_WITH_TIMEOUT(recordListed(1), k_waitMs);
        closeRecord();

        QSignalSpy notified(window()->alarmNotifier(), &AlarmNotifier::notified);
        QVERIFY(alarm(2));
        QTRY_VERIFY_WITH_TIMEOUT(window()->naviBar()->alarmPending(), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, k_waitMs);
        const uint id = notified.at(0).at(0).toUInt();
        QVERIFY(id > 0);
        QTRY_COMPARE(notifyCalls().size(), 2);
        const QString call = notifyCalls().at(1);
        QVERIFY2(call.contains(QStringLiteral("[\"default\", \"Alarm Record\"]")), qPrintable(call));
        QVERIFY2(call.contains(QStringLiteral("Alarm from camera %1").arg(m_user)), qPrintable(call));
        const QRegularExpressionMatch image =
            QRegularExpression(QStringLiteral("\"image-path\": \"file://([^\"]+)\"")).match(call);
        QVERIFY2(image.hasMatch(), qPrintable(call));
        QImageReader picture(image.captured(1));
        QCOMPARE(picture.format(), QByteArray("jpeg"));
        QCOMPARE(picture.size(), QSize(640, 360));
        QVERIFY(image.captured(1).startsWith(m_data->path()));

        // The person clicks the notification.
        QDBusMessage click = QDBusMessage::createMethodCall(
            k_notifications, QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("EmitSignal"));
        click << k_notifications << QStringLiteral("ActionInvoked") << QStringLiteral("us")
              << QVariantList{QVariant::fromValue(id), QStringLiteral("default")};
        QCOMPARE(QDBusConnection::sessionBus().call(click).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(recordListed(2), k_waitMs);
        QVERIFY(window()->alarmRecord()->isVisible());
        QVERIFY(!window()->naviBar()->alarmPending());
        const QStringList entries = shownEntries();
        QVERIFY2(entries.at(0).startsWith(QLatin1Char('*')) && !entries.at(1).startsWith(QLatin1Char('*')),
                 qPrintable(entries.join(QLatin1Char('|'))));

        // Its pictures, one of them saved.
        AlterDialog *record = window()->alarmRecord();
        auto *list = record->findChild<QListWidget *>(QStringLiteral("listWidget"));
        emit list->itemDoubleClicked(list->item(0));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(record->images().cbegin(), record->images().cend(),
                                             [](const QImage &i) { return !i.isNull(); }),
                                 k_waitMs);
        QTest::mouseClick(record->findChild<QLabel *>(QStringLiteral("label_3")), Qt::LeftButton);
        QTest::mouseClick(record->findChild<QPushButton *>(QStringLiteral("pushButton_3")), Qt::LeftButton);
        QCOMPARE(QImageReader(record->lastSaved()).format(), QByteArray("jpeg"));
        closeRecord();

        // Seen: no longer bold.
        window()->on_item_clicked(QStringLiteral("alarm::left"));
        QTRY_VERIFY_WITH_TIMEOUT(recordListed(2), k_waitMs);
        QCOMPARE(shownEntries(), (QStringList{entries.at(0).mid(1), entries.at(1)}));
        closeRecord();
    }
};

QTEST_MAIN(TestHomeWindow)
#include "tst_homewindow.moc"
