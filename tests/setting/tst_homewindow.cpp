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
#include "LoginDriver.h"
#include "CameraView.h"
#include "Main_Window.h"
#include "AlterDialog.h"
#include "NaviBar.h"
#include "NotificationService.h"
#include "ServiceStack.h"
#include "ViewerTestSetup.h"
#include "vItem.h"
#include "SceneDialog.h"
#include "SensorDialog.h"
#include "MessageDialog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QImageReader>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBrowser>
#include <QTimeEdit>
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
constexpr int k_waitMs = 30000;
const QString k_notifications = NotificationService::name();

} // namespace

class TestHomeWindow : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack{ServiceStack::withService()};
    std::unique_ptr<CamSimProcess> m_cam;
    std::unique_ptr<BackgroundFrame> m_frame;
    std::unique_ptr<QTemporaryDir> m_data;
    NotificationService m_notifications;
    QString m_user;
    quint16 m_streamPort = 0;

    Main_Window *window() const { return m_frame->mainWindow(); }
    QString alarmLog() const
    {
        return m_stack.value(QStringLiteral("ORVANE_PICTURE_DIR")) + QStringLiteral("/camera_image/") + m_user
            + QStringLiteral("/alarm.log");
    }

    // Raises an alarm and waits until the simulator has recorded it.
    bool alarm(int count)
    {
        ::kill(pid_t(m_cam->pid()), SIGUSR1);
        return QTest::qWaitFor(
            [&] { return QFileInfo(alarmLog()).size() == AlarmServer::k_headBytes + count * AlarmServer::k_recordBytes; },
            k_waitMs);
    }

    // The simulator's state: its defaults with these sections replaced.
    void signIn(const QJsonObject &state = {})
    {
        static int accounts = 0;
        m_user = QString::number(600000 + ++accounts);
        QVERIFY(m_stack.addUser(m_user, k_password));
        m_cam = std::make_unique<CamSimProcess>();
        if (!state.isEmpty())
            QVERIFY(m_cam->writeState(state));
        QVERIFY(m_cam->start(m_stack, m_user, k_password) && m_cam->waitOnline(k_waitMs));
        QVERIFY(signInThroughDialog(window()->loginDialog(), m_user, k_password, k_waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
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
    // The zwave commands the simulator received, as "action name" or "action".
    QStringList zwaveCommands() const
    {
        QStringList out;
        for (const QJsonObject &c : m_cam->commands())
            if (c.value(QStringLiteral("class")).toString() == QLatin1String("zwave"))
                out << (c.value(QStringLiteral("action")).toString() + QLatin1Char(' ')
                        + c.value(QStringLiteral("params")).toObject().value(QStringLiteral("name")).toString())
                           .trimmed();
        return out;
    }
    QJsonArray stateList(const char *name) const
    {
        return m_cam->stateSection(QLatin1String(name)).toArray();
    }
    QListWidgetItem *switchItem(SensorDialog *view, const QString &label) const
    {
        auto *list = view->findChild<QListWidget *>(QStringLiteral("switchList"));
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("name: %1 ").arg(label)))
                return list->item(i);
        return nullptr;
    }
    void clickSwitch(SensorDialog *view, const QString &label)
    {
        QListWidgetItem *item = switchItem(view, label);
        QVERIFY2(item, qPrintable(label));
        auto *list = view->findChild<QListWidget *>(QStringLiteral("switchList"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
    }
    QString messageText() const
    {
        return window()->messageDialog()->findChild<QTextBrowser *>()->toPlainText();
    }
    // The texts the message panel put up, in order, from a spy on messageShown.
    static QStringList shownTexts(const QSignalSpy &shown)
    {
        QStringList texts;
        for (const QList<QVariant> &message : shown)
            texts << message.at(1).toString();
        return texts;
    }
    void click(QWidget *parent, const char *name)
    {
        auto *button = parent->findChild<QAbstractButton *>(QLatin1String(name));
        QVERIFY2(button && button->isVisible(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void closeRecord()
    {
        QPointer<AlterDialog> record = window()->alarmRecord();
        QTest::mouseClick(record->findChild<QPushButton *>(QStringLiteral("Back")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!record, k_waitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on a private session bus (with-session-bus)");
        QString error;
        m_streamPort = prepareViewerTest(m_stack, &error);
        QVERIFY2(m_streamPort > 0, qPrintable(error));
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
        window()->camera()->setAudioEnabled(false);
    }

    void cleanup()
    {
        m_frame.reset();
        m_cam.reset();
        m_data.reset();
        QDir::setCurrent(QStringLiteral(ORVANE_BIN_DIR));
        QVERIFY(m_notifications.stop(k_waitMs));
    }

    // Without a notification service the alarm still blinks the home item,
    // and nothing else happens; opening the home view stops the blink.
    void alarmWithoutNotificationService()
    {
        QVERIFY(!NotificationService::registered());
        signIn();
        QVERIFY(!window()->naviBar()->alarmPending());
        // The window makes its notifier on the first alarm, and the notifier
        // answers later: it is watched from the moment it exists, right
        // after the window took the alarm.
        QTRY_VERIFY_WITH_TIMEOUT(window()->sensorDialog(), k_waitMs);
        std::unique_ptr<QSignalSpy> handled;
        QObject watching;
        connect(window()->sensorDialog(), &SensorDialog::alarm_happend, &watching, [&] {
            if (!handled)
                handled = std::make_unique<QSignalSpy>(window()->alarmNotifier(), &AlarmNotifier::notified);
        });
        QVERIFY(alarm(1));
        QTRY_VERIFY_WITH_TIMEOUT(window()->naviBar()->alarmPending(), k_waitMs);
        QVERIFY(handled);
        QTRY_COMPARE_WITH_TIMEOUT(handled->count(), 1, k_waitMs);
        QCOMPARE(handled->at(0).at(0).toUInt(), 0u);
        window()->on_item_clicked(QStringLiteral("chome::left"));
        QVERIFY(!window()->naviBar()->alarmPending());
    }

    // One notification per alarm, with the alarm's first picture and an
    // action that opens the record, where the new alarm is bold.
    void alarmNotifiesAndItsActionOpensTheRecord()
    {
        QVERIFY(m_notifications.start(k_waitMs));
        signIn();
        QVERIFY(alarm(1));
        QTRY_VERIFY_WITH_TIMEOUT(window()->naviBar()->alarmPending(), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications.notifyCalls().size(), 1, k_waitMs);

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
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications.notifyCalls().size(), 2, k_waitMs);
        const QString call = m_notifications.notifyCalls().at(1);
        QVERIFY2(call.contains(QStringLiteral("[\"default\", \"Alarm Record\"]")), qPrintable(call));
        QVERIFY2(call.contains(QStringLiteral("Alarm from camera %1").arg(m_user)), qPrintable(call));
        const QRegularExpressionMatch image =
            QRegularExpression(QStringLiteral("\"image-path\": \"file://([^\"]+)\"")).match(call);
        QVERIFY2(image.hasMatch(), qPrintable(call));
        QImageReader picture(image.captured(1));
        QCOMPARE(picture.format(), QByteArray("jpeg"));
        QCOMPARE(picture.size(), QSize(640, 360));
        QVERIFY(image.captured(1).startsWith(m_data->path()));
        // The user's alone, in a folder of the user's alone.
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(image.captured(1)) & others, QFile::Permissions());
        QCOMPARE(QFile::permissions(QFileInfo(image.captured(1)).absolutePath()) & others, QFile::Permissions());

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

        // Earlier notifications' pictures do not pile up: a dozen old ones
        // and this alarm's leave the newest few, this one among them.
        const QString pictures = QFileInfo(image.captured(1)).absolutePath();
        const QDateTime longAgo = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < 12; ++i) {
            QFile old(QStringLiteral("%1/old%2_notice.jpg").arg(pictures).arg(i));
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("x") == 1 && old.flush());
            QVERIFY(old.setFileTime(longAgo.addSecs(i), QFileDevice::FileModificationTime));
        }
        QVERIFY(alarm(3));
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications.notifyCalls().size(), 3, k_waitMs);
        const QStringList kept = QDir(pictures).entryList({QStringLiteral("*_notice.jpg")}, QDir::Files);
        QCOMPARE(kept.size(), AlarmNotifier::k_keptNoticePictures);
        QVERIFY2(kept.contains(QFileInfo(image.captured(1)).fileName()), qPrintable(kept.join(QLatin1Char(' '))));
        QVERIFY(!kept.contains(QStringLiteral("old0_notice.jpg")));
    }

    // The home view against the simulated camera: devices with their icons
    // and values, a light switched on and off, a scene picked (the camera's
    // echo sends nothing), a device added with its progress, the list asked
    // for again.
    void devicesScenesAndAdding()
    {
        signIn(QJsonObject{{QStringLiteral("zwave"),
                            QJsonObject{{QStringLiteral("add_delay_ms"), 300}, {QStringLiteral("scene_current"), QStringLiteral("1")}}}});
        // The lists are asked for when the camera comes online, before the view opens.
        const auto askedAll = [this] {
            const QStringList asked = zwaveCommands();
            return asked.contains(QStringLiteral("get_all_devices")) && asked.contains(QStringLiteral("get_time_range"))
                && asked.contains(QStringLiteral("get_scene_devices"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(askedAll(), k_waitMs);
        window()->on_item_clicked(QStringLiteral("chome::left"));
        SensorDialog *view = window()->sensorDialog();
        QVERIFY(view && view->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(view->status(QStringLiteral("Light2")), QStringLiteral("on"), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(view->currentScene(), 1, k_waitMs);

        // Security sensors with their state's icon; values; switches present only.
        auto *door = view->findChild<QToolButton *>(QStringLiteral("SensorD1"));
        QVERIFY(door && !door->icon().isNull());
        QCOMPARE(door->statusTip(), QStringLiteral("SensorD1:off"));
        QVERIFY(view->findChild<QToolButton *>(QStringLiteral("SensorD2"))->statusTip().endsWith(QLatin1String(":disable")));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("Temperature"))->text(), QStringLiteral("Temperature：21"));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("Power"))->text(), QStringLiteral("Power："));
        QVERIFY(switchItem(view, QStringLiteral("Light1")));
        QCOMPARE(switchItem(view, QStringLiteral("Light2"))->text(), QStringLiteral("name: Light2    status: on "));
        QVERIFY(!switchItem(view, QStringLiteral("Light3")));
        QVERIFY(!switchItem(view, QStringLiteral("Light1"))->icon().isNull());

        // A light on, then off again, each in the camera's answer.
        clickSwitch(view, QStringLiteral("Light1"));
        QTRY_COMPARE_WITH_TIMEOUT(view->status(QStringLiteral("Light1")), QStringLiteral("on"), k_waitMs);
        QCOMPARE(switchItem(view, QStringLiteral("Light1"))->statusTip(), QStringLiteral("Light1:on"));
        clickSwitch(view, QStringLiteral("Light1"));
        QTRY_COMPARE_WITH_TIMEOUT(view->status(QStringLiteral("Light1")), QStringLiteral("off"), k_waitMs);
        QCOMPARE(zwaveCommands().filter(QStringLiteral("Light1")),
                 (QStringList{QStringLiteral("zwave_on Light1"), QStringLiteral("zwave_off Light1")}));

        // A scene picked: one request; the camera's echo checks it and sends nothing.
        click(view, "scene_2");
        QTRY_VERIFY_WITH_TIMEOUT(zwaveCommands().contains(QStringLiteral("set_scene_current 2")), k_waitMs);
        const int devicesAsked = zwaveCommands().count(QStringLiteral("get_all_devices"));
        // The camera reports the scene once more (another viewer picked it).
        view->on_zwave_response(view->cameraJid(), QStringLiteral("device"), QStringLiteral("scene_current:0"));
        QCOMPARE(view->currentScene(), 0);
        // Requests arrive in order: once a later one is in, an echo's would be too.
        view->sensor_send(QStringLiteral("device"), QStringLiteral("get_time_range:"));
        QTRY_COMPARE_WITH_TIMEOUT(zwaveCommands().count(QStringLiteral("get_time_range")), 2, k_waitMs);
        QCOMPARE(zwaveCommands().filter(QStringLiteral("set_scene_current")), QStringList{QStringLiteral("set_scene_current 2")});

        // Names outside the table change nothing.
        view->on_zwave_response(view->cameraJid(), QStringLiteral("device"), QStringLiteral("Light7:on"));
        view->on_zwave_response(view->cameraJid(), QStringLiteral("device"), QStringLiteral("nocolon"));
        QVERIFY(!switchItem(view, QStringLiteral("Light7")));

        // Adding Light3: the instruction, "in process", "succeeded", the list
        // again. Each message replaces the one before in the panel, however
        // fast the camera answers: the texts are recorded as they are put up
        // and compared whole once the new device is listed, which comes last.
        const QString inProcess = QStringLiteral("Light3 sensor device in process.");
        const QString succeeded = QStringLiteral("Light3 sensor device succeeded.");
        click(view, "addButton");
        QWidget *add = view->findChild<QWidget *>(QStringLiteral("SensorAdd"));
        QVERIFY(add && add->isVisible());
        QSignalSpy shown(window()->messageDialog(), &MessageDialog::messageShown);
        click(add, "button_Light3");
        QTRY_VERIFY_WITH_TIMEOUT(switchItem(view, QStringLiteral("Light3")), k_waitMs);
        QCOMPARE(shownTexts(shown),
                 (QStringList{QStringLiteral("Please press \"add/delete button\" of the sensor you want to add three times."),
                              inProcess, succeeded}));
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Add Sensor"));
        QCOMPARE(shown.at(2).at(0).toString(), QStringLiteral("Light3 Sensor"));
        QCOMPARE(zwaveCommands().count(QStringLiteral("get_all_devices")), devicesAsked + 1);
        QVERIFY(zwaveCommands().contains(QStringLiteral("add_device Light3")));
        // Deleting it: the same course, and the switch is gone.
        shown.clear();
        click(add, "button_Light3");   // now "Delete"
        QTRY_VERIFY_WITH_TIMEOUT(!switchItem(view, QStringLiteral("Light3")), k_waitMs);
        QCOMPARE(shownTexts(shown),
                 (QStringList{QStringLiteral("Please press \"add/delete button\" of the sensor you want to delete three times."),
                              inProcess, succeeded}));
        QVERIFY(zwaveCommands().contains(QStringLiteral("del_device Light3")));
    }

    // The schedule through the simulated camera: an overlap is refused and
    // shown, "Go Out" goes out as 9 and reads back as "Go Out"; a scene
    // member's negative value survives the editor.
    void scheduleAndScenes()
    {
        const QJsonArray scenes{QJsonObject{{QStringLiteral("id"), QStringLiteral("3")},
                                            {QStringLiteral("members"),
                                             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Temperature")},
                                                                    {QStringLiteral("status"), QStringLiteral("-5")}},
                                                        QJsonObject{{QStringLiteral("name"), QStringLiteral("Light1")},
                                                                    {QStringLiteral("status"), QStringLiteral("on")}}}}}};
        signIn(QJsonObject{{QStringLiteral("scenes"), scenes}});
        window()->on_item_clicked(QStringLiteral("chome::left"));
        SensorDialog *view = window()->sensorDialog();
        SceneDialog *editor = view->sceneDialog();
        QTRY_COMPARE_WITH_TIMEOUT(editor->scene(3).value(QStringLiteral("Temperature")), QStringLiteral("-5"), k_waitMs);
        // The simulator's schedule: 08:00-18:00 on weekdays.
        QTRY_COMPARE_WITH_TIMEOUT(editor->rows().at(0).end, 18 * 60, k_waitMs);
        click(view, "sceneButton");
        QVERIFY(editor->isVisible());

        // Row 1 overlaps row 0: refused, marked, nothing sent.
        editor->findChild<QTimeEdit *>(QStringLiteral("start_1"))->setTime(QTime(17, 0));
        editor->findChild<QTimeEdit *>(QStringLiteral("end_1"))->setTime(QTime(19, 0));
        const int sentBefore = zwaveCommands().count(QStringLiteral("set_time_range"));
        editor->on_defenceApply_clicked();
        QCOMPARE(messageText(), QStringLiteral("Failed to set defense time, \nplease check if time collide?"));
        QVERIFY(editor->findChild<QTimeEdit *>(QStringLiteral("start_1"))->styleSheet().contains(QLatin1String("red")));
        QVERIFY(editor->findChild<QTimeEdit *>(QStringLiteral("start_0"))->styleSheet().isEmpty());

        // Moved clear of it, and "Go Out" chosen: sent as 9, read back as "Go Out".
        editor->findChild<QTimeEdit *>(QStringLiteral("start_1"))->setTime(QTime(18, 0));
        editor->findChild<QComboBox *>(QStringLiteral("situation_1"))->setCurrentIndex(DefenceSchedule::k_goOutChoice);
        editor->on_defenceApply_clicked();
        QVERIFY(editor->findChild<QTimeEdit *>(QStringLiteral("start_1"))->styleSheet().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(zwaveCommands().count(QStringLiteral("set_time_range")), sentBefore + 1, k_waitMs);
        QJsonObject stored;
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(stateList("defence").cbegin(), stateList("defence").cend(),
                                             [&](const QJsonValue &v) {
                                                 stored = v.toObject();
                                                 return stored.value(QStringLiteral("id")) == QStringLiteral("1");
                                             }), k_waitMs);
        QCOMPARE(stored.value(QStringLiteral("situation")).toString(), QStringLiteral("9"));
        QCOMPARE(stored.value(QStringLiteral("begin")).toString(), QStringLiteral("18:00"));
        QCOMPARE(stored.value(QStringLiteral("week")).toString(), QStringLiteral("12345"));
        // The camera's answer, read back: situation 9 is "Go Out" again.
        editor->findChild<QComboBox *>(QStringLiteral("situation_1"))->setCurrentIndex(0);
        view->sensor_send(QStringLiteral("device"), QStringLiteral("get_time_range:"));
        QTRY_COMPARE_WITH_TIMEOUT(editor->findChild<QComboBox *>(QStringLiteral("situation_1"))->currentText(),
                                  QStringLiteral("Go Out"), k_waitMs);

        // The Custom scene applied unchanged: the measured value goes back whole.
        auto *box = editor->findChild<QComboBox *>(QStringLiteral("sceneBox"));
        box->setCurrentIndex(3);
        editor->on_sceneApply_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(zwaveCommands().contains(QStringLiteral("set_scene_devices")), k_waitMs);
        QJsonArray members;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (const QJsonValue &s : stateList("scenes"))
                                         if (s.toObject().value(QStringLiteral("id")) == QStringLiteral("3"))
                                             members = s.toObject().value(QStringLiteral("members")).toArray();
                                     return members.size() >= 2;
                                 }()), k_waitMs);
        QVERIFY2(members.contains(QJsonObject{{QStringLiteral("name"), QStringLiteral("Temperature")},
                                              {QStringLiteral("status"), QStringLiteral("-5")}}),
                 QJsonDocument(members).toJson().constData());
    }

    // The day sets: the editor shows the current set and rebuilds it from the boxes.
    void daySets()
    {
        MessageDialog messages(nullptr);
        SceneDialog editor(&messages, nullptr);
        editor.show();
        QCOMPARE(editor.findChild<QPushButton *>(QStringLiteral("weekendsButton"))->text(), QStringLiteral("Sunday Saturday "));
        editor.on_weekdaysButton_clicked();
        QDialog *days = editor.findChild<QDialog *>(QStringLiteral("daysDialog"));
        QVERIFY(days);
        QCOMPARE(days->windowTitle(), QStringLiteral("Select Days"));
        QVERIFY(!days->findChild<QCheckBox *>(QStringLiteral("day_0"))->isChecked());
        QVERIFY(days->findChild<QCheckBox *>(QStringLiteral("day_3"))->isChecked());
        days->findChild<QCheckBox *>(QStringLiteral("day_3"))->setChecked(false);
        days->findChild<QCheckBox *>(QStringLiteral("day_0"))->setChecked(true);
        QTest::mouseClick(days->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(editor.weekdays(), QStringLiteral("01245"));
        QCOMPARE(editor.findChild<QPushButton *>(QStringLiteral("weekdaysButton"))->text(),
                 QStringLiteral("Sunday Monday Tuesday Thursday Friday "));
    }
};

QTEST_MAIN(TestHomeWindow)
#include "tst_homewindow.moc"
