// The wireless set-up by sound, end to end: a camera account whose camera
// is offline and listening, a viewer that signs in as it and opens the
// wizard; the networks come from a mock NetworkManager, the tones go into a
// PulseAudio null sink whose monitor the simulated camera records, and the
// camera signs in when it has decoded one of its networks. Clear WiFi goes
// to the camera's UPnP device. Runs under with-netns, with-sound and
// with-networkmanager.
#include "BackgroundFrame.h"
#include "CamSimProcess.h"
#include "LoginDriver.h"
#include "CameraView.h"
#include "Main_Window.h"
#include "ServiceStack.h"
#include "UpnpControl.h"
#include "WizardDialog.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString k_password = QStringLiteral("cam-pass-wiz");
const QString k_ssid = QString::fromUtf8("家的网络");
const QString k_key = QString::fromUtf8("钥匙-key 1");
// Waits on the network, a process or the sound server: generous, for a
// loaded machine and the sanitizer build.
constexpr int k_waitMs = 30000;
// The tones of this name and key last about 20 s, played in real time.
constexpr int k_tonesMs = 60000;

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack;
    std::unique_ptr<CamSimProcess> m_cam;
    std::unique_ptr<BackgroundFrame> m_frame;
    QTemporaryDir m_data;

    Main_Window *window() const { return m_frame->mainWindow(); }

    QStringList upnpActions() const
    {
        QStringList out;
        for (const QJsonObject &c : m_cam->commands())
            if (c.value(QStringLiteral("class")).toString() == QLatin1String("upnp"))
                out << c.value(QStringLiteral("action")).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Run by ctest through tests/support/with-lan-sound-wifi; without it
        // the test is run wrongly, which is a failure, not a skip.
        for (const char *name : {"ORVANE_IN_NETNS", "ORVANE_SOUND_MONITOR", "DBUS_SYSTEM_BUS_ADDRESS"})
            QVERIFY2(!qEnvironmentVariableIsEmpty(name), "run through tests/support/with-lan-sound-wifi");
        QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        m_stack.exportToEnvironment();
        qunsetenv("ORVANE_DEMO_ACCOUNT");
        qputenv("ORVANE_DATA_DIR", m_data.path().toUtf8());
        qputenv("ORVANE_LAN_ADDRESS", "127.0.0.1");
    }

    void offlineCameraJoinsBySound()
    {
        const QString user = QStringLiteral("420001");
        QVERIFY(m_stack.addUser(user, k_password));
        m_cam = std::make_unique<CamSimProcess>();
        {
            const QJsonObject site{{"ssid", k_ssid}, {"encryption", true}, {"signal", 60}, {"key", k_key}};
            QFile f(m_cam->statePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(QJsonObject{{"sites", QJsonArray{site}}}).toJson());
        }
        QVERIFY(m_cam->start(m_stack, user, k_password,
                             {QStringLiteral("--lan"), QStringLiteral("127.0.0.1"), QStringLiteral("--listen-tones"),
                              qEnvironmentVariable("ORVANE_SOUND_MONITOR")}));
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->show();
        window()->camera()->setAudioEnabled(false);
        QVERIFY(signInThroughDialog(window()->loginDialog(), user, k_password, k_waitMs));
        // Five seconds without the camera: the wizard.
        QTRY_VERIFY_WITH_TIMEOUT(window()->wizard() && window()->wizard()->isVisible(), k_waitMs);
        // The window deletes the wizard once the camera is back.
        QPointer<WizardDialog> wizard = window()->wizard();
        QCOMPARE(wizard->page(), 0);

        // Clear WiFi reaches the offline camera over the LAN.
        QTRY_COMPARE_WITH_TIMEOUT(window()->upnp()->serials(), QStringList{user}, k_waitMs);
        QTest::mouseClick(wizard->findChild<QPushButton *>(QStringLiteral("btn_clear_wifi")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(upnpActions(), QStringList{"ResetWifiCfg"}, k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(wizard->findChild<QLabel *>(QStringLiteral("status_label"))->text(),
                                  QStringLiteral("The camera forgot its wireless settings."), k_waitMs);

        // The computer's networks, strongest first.
        QTest::mouseClick(wizard->findChild<QPushButton *>(QStringLiteral("btn_setwireless")), Qt::LeftButton);
        QCOMPARE(wizard->page(), 1);
        auto *list = wizard->findChild<QComboBox *>(QStringLiteral("ssid_box"));
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(0), QStringLiteral("HomeNet"));
        QCOMPARE(list->itemText(1), k_ssid);
        QCOMPARE(list->itemText(2), QStringLiteral("Cafe"));
        list->setCurrentIndex(1);
        // (Qt Test types ASCII only.)
        wizard->findChild<QLineEdit *>(QStringLiteral("passwd_edit"))->setText(k_key);
        // The tones play, the countdown starts, and the camera, having heard
        // them, signs in; it may do so before the sound server reports the
        // end of the playing, and the wizard closes at once either way. The
        // pages are recorded as they change, and the end awaited.
        QSignalSpy pages(wizard->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly),
                         &QStackedWidget::currentChanged);
        QSignalSpy finished(wizard.data(), &QDialog::finished);
        QTest::mouseClick(wizard->findChild<QPushButton *>(QStringLiteral("btn_play")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, k_tonesMs + k_waitMs);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QStringList shown;
        for (const QList<QVariant> &change : qAsConst(pages))
            shown << change.at(0).toString();
        // The countdown page at most: never the failure page.
        QVERIFY2(shown.isEmpty() || shown == QStringList{QStringLiteral("2")}, qPrintable(shown.join(QLatin1Char(' '))));
        QVERIFY2(m_cam->output().contains(QStringLiteral("joined")), qPrintable(m_cam->output()));
        // The viewer signs in again.
        QTRY_VERIFY_WITH_TIMEOUT(window()->loginDialog()->isVisible(), k_waitMs);
        QVERIFY(!window()->wizard());
    }

    void countdownEndsOnTheFailurePage()
    {
        WizardDialog wizard(nullptr, QStringLiteral("123456@orvane.test"));
        wizard.setTickInterval(5);
        wizard.show();
        QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("btn_setwireless")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(wizard.page(), 1, k_waitMs);
        QMetaObject::invokeMethod(&wizard, "finishedPlaying", Q_ARG(QAudio::State, QAudio::IdleState));
        QCOMPARE(wizard.page(), 2);
        QCOMPARE(wizard.countdown(), WizardDialog::k_countdownSeconds);
        QTRY_COMPARE_WITH_TIMEOUT(wizard.page(), 3, k_waitMs);
        QCOMPARE(wizard.countdown(), 0);
        QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("btn_try")), Qt::LeftButton);
        QCOMPARE(wizard.page(), 1);
        QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("btn_cancle")), Qt::LeftButton);
        QVERIFY(wizard.isVisible());
    }

    void cleanupTestCase()
    {
        m_frame.reset();
        m_cam.reset();
    }
};

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
