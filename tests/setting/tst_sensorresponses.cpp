// The sensor view's handling of the camera's answers, without a network:
// each answer in, its effect on the devices, scenes, schedule and messages.
#include "MessageDialog.h"
#include "OxaClient.h"
#include "SceneDialog.h"
#include "SensorDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTextBrowser>
#include <QTimeEdit>
#include <QtTest>

namespace {

const QString k_camera = QStringLiteral("123456@orvane.test");

} // namespace

// Each test slot gets a fresh parent widget, client, message dialog and view from init, and
// cleanup frees them, so no device status, scene or message carries over between rows.
class TestSensorResponses : public QObject
{
    Q_OBJECT

private:
    // Qt parent of the client, message dialog and view, so resetting it in cleanup deletes all
    // three together.
    std::unique_ptr<QWidget> m_parent;
    OxaClient *m_client = nullptr;   // never signed in: sends nothing
    MessageDialog *m_msg = nullptr;
    SensorDialog *m_view = nullptr;

    // Relies on the message dialog holding a QTextBrowser child; the text it shows is what the
    // result rows compare.
    QString message() const { return m_msg->findChild<QTextBrowser *>()->toPlainText(); }
    // Sends one "name:value" pair as a "device" answer from the view's own camera, the same entry
    // point a real reply uses.
    void device(const QString &pair) { m_view->on_zwave_response(k_camera, QStringLiteral("device"), pair); }

private slots:
    void init()
    {
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(722, 517);
        m_client = new OxaClient(m_parent.get());
        m_msg = new MessageDialog(m_parent.get());
        // The client and message dialog are built first because the view takes both in its
        // constructor.
        m_view = new SensorDialog(m_client, m_msg, k_camera, m_parent.get());
    }
    // After the reset the raw member pointers dangle until the next init assigns them again.
    void cleanup() { m_parent.reset(); }

    // Each row feeds its pairs in order, then reads one name's status. "Power:1:5" expects "1:5",
    // so only the first colon splits; a 500-digit value expects its first 32 digits; Light5 stays
    // "disable" until reported, while Light7 reads empty.
    void deviceAnswers_data()
    {
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::newRow("reported") << QStringList{"Light4:on"} << "Light4" << "on";
        QTest::newRow("disable until reported") << QStringList{"Light4:on"} << "Light5" << "disable";
        QTest::newRow("last report wins") << QStringList{"Light4:on", "Light4:off"} << "Light4" << "off";
        QTest::newRow("name with a space") << QStringList{"Gas Valve:on"} << "Gas Valve" << "on";
        QTest::newRow("negative value") << QStringList{"Temperature:-3"} << "Temperature" << "-3";
        QTest::newRow("value with colon") << QStringList{"Power:1:5"} << "Power" << "1:5";
        QTest::newRow("unknown name") << QStringList{"Light7:on"} << "Light7" << "";
        QTest::newRow("no colon") << QStringList{"Light4"} << "Light4" << "disable";
        // A pair with an empty name is expected to set nothing, so Light4 keeps "disable".
        QTest::newRow("empty name") << QStringList{":on"} << "Light4" << "disable";
        QTest::newRow("long status cut") << QStringList{"Humidity:" + QString(500, '9')} << "Humidity"
                                         << QString(32, '9');
    }
    // QTEST compares against the row's "status" column directly, so that column is not fetched.
    void deviceAnswers()
    {
        QFETCH(QStringList, pairs);
        QFETCH(QString, name);
        for (const QString &pair : pairs)
            device(pair);
        QTEST(m_view->status(name), "status");
    }

    // Light1:on arrives tagged with another camera id, so Light1 must still read "disable".
    void otherCamerasAreIgnored()
    {
        m_view->on_zwave_response(QStringLiteral("654321@orvane.test"), QStringLiteral("device"), QStringLiteral("Light1:on"));
        QCOMPARE(m_view->status(QStringLiteral("Light1")), QStringLiteral("disable"));
    }

    // Measurements go to labels named after the item, shown after a full-width colon; Humidity,
    // never reported, shows nothing after it. Switches become switchList items in report order,
    // with the raw pair as status tip; Light2 reported as "disable" gets no item, hence count 2.
    void measurementsAndSwitchesAreDrawn()
    {
        device(QStringLiteral("Temperature:-3"));
        device(QStringLiteral("Light1:on"));
        device(QStringLiteral("Curtain2:off"));
        device(QStringLiteral("Light2:disable"));
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("Temperature"))->text(), QStringLiteral("Temperature：-3"));
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("Humidity"))->text(), QStringLiteral("Humidity："));
        auto *list = m_view->findChild<QListWidget *>(QStringLiteral("switchList"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("name: Light1    status: on "));
        QCOMPARE(list->item(0)->statusTip(), QStringLiteral("Light1:on"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("name: Curtain2    status: off "));
    }

    void alarmAndScene()
    {
        // alarm_happend is expected only for the value "alarm_happened"; "alarm:other" must not
        // emit it.
        QSignalSpy alarm(m_view, &SensorDialog::alarm_happend);
        QSignalSpy record(m_view, &SensorDialog::show_alarm_dialog);
        device(QStringLiteral("alarm:other"));
        QCOMPARE(alarm.count(), 0);
        device(QStringLiteral("alarm:alarm_happened"));
        QCOMPARE(alarm.count(), 1);
        // The security button then emits show_alarm_dialog with "alarm::" as its first argument.
        m_view->on_security_clicked();
        QCOMPARE(record.count(), 1);
        QCOMPARE(record.at(0).at(0).toString(), QStringLiteral("alarm::"));

        // 254 is accepted; a scene id with no scene (7) and a non-number (x) must both leave it at
        // 254.
        device(QStringLiteral("scene_current:254"));
        QCOMPARE(m_view->currentScene(), 254);
        device(QStringLiteral("scene_current:7"));     // no such scene
        device(QStringLiteral("scene_current:x"));
        QCOMPARE(m_view->currentScene(), 254);
    }

    // Each result follows an add_device:SensorD2 request; the three add_or_del texts name Door2,
    // the already-added text names no device.
    void results_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("in process") << "add_or_del_in_process" << "Door2 sensor device in process.";
        QTest::newRow("finished") << "add_or_del_finish" << "Door2 sensor device succeeded.";
        QTest::newRow("timed out") << "add_or_del_timeout" << "Door2 sensor device failed.";
        QTest::newRow("already added") << "device_already_added" << "Sensor device is already added.";
    }
    void results()
    {
        QFETCH(QString, result);
        // Sent before the result so the result text can name the device it refers to.
        m_view->sensor_send(QStringLiteral("device"), QStringLiteral("add_device:SensorD2"));
        device(QStringLiteral("result:") + result);
        QTEST(message(), "text");
    }

    void scheduleAndScenesReachTheEditor()
    {
        // The editor comes from the view, so the "defense" and "scene" answers below must reach it
        // through the view.
        SceneDialog *editor = m_view->sceneDialog();
        // Entries split on "/" and fields on "-": "135-08:00-18:00-9-0" gives weekdays 135 with
        // end 18:00, "06-…" gives weekends 06, and the short "12-01:00-02" must not replace them.
        m_view->on_zwave_response(k_camera, QStringLiteral("defense"),
                                  QStringLiteral("135-08:00-18:00-9-0/06-22:00-23:59-2-8/12-01:00-02"));
        QCOMPARE(editor->findChild<QComboBox *>(QStringLiteral("situation_0"))->currentText(), QStringLiteral("Go Out"));
        QCOMPARE(editor->findChild<QTimeEdit *>(QStringLiteral("end_0"))->time(), QTime(18, 0));
        QCOMPARE(editor->weekdays(), QStringLiteral("135"));
        QCOMPARE(editor->weekends(), QStringLiteral("06"));   // the id 8 entry changed nothing
        // Pairs also split on "-", yet Temperature keeps its "-5"; Bogus is dropped, scene 9 is
        // expected empty, and the non-numeric id x adds nothing.
        m_view->on_zwave_response(k_camera, QStringLiteral("scene"),
                                  QStringLiteral("3#Temperature:-5-Light1:on-Bogus:on/9#Light1:on/x#Light2:on"));
        QCOMPARE(editor->scene(3), (QMap<QString, QString>{{"Temperature", "-5"}, {"Light1", "on"}}));
        QVERIFY(editor->scene(9).isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestSensorResponses)
#include "tst_sensorresponses.moc"
