/*
 * The main home panel for one camera. m_status holds one status per table device, all "disable" at
 * first. on_zwave_response takes answers for this camera's jid only, onDevice updates m_status,
 * and redraw then pushes it to the sensor icons, the measurement labels, the switch list,
 * SensorAdd and SceneDialog. Every request, those of the two child dialogs included, leaves
 * through sensor_send to OxaClient::RequestZwaveSend. sensor_send first notes a pending add or
 * delete, so that a later "result" answer can name the device.
 */
#include "SensorDialog.h"

#include "HomeDevices.h"
#include "Icons.h"
#include "MessageDialog.h"
#include "OxaClient.h"
#include "SceneDialog.h"
#include "SensorAdd.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString k_disable = QStringLiteral("disable");
// The table splits by index: 0 to 5 show as sensor buttons, 6 to 8 as measurement labels, and 9
// onward in the switch list, so the table's order must match.
constexpr int k_firstMeasurement = 6;
constexpr int k_firstSwitch = 9;
constexpr QSize k_iconSize(40, 40);
// A status longer than this is not one the camera sends; it is cut for display.
constexpr int k_maxStatus = 32;

} // namespace

SensorDialog::SensorDialog(OxaClient *client, MessageDialog *messages, const QString &cameraJid, QWidget *parent)
    : QDialog(parent)
    , m_client(client)
    , m_msg(messages)
    , m_camera(cameraJid)
    , m_status(HomeDevices::k_count, k_disable)
{
    // The icons are registered before buildUi and redraw load them.
    HomeDevices::initResources();
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("SensorDialog"));
    buildUi();
    // Covers the parent below its title bar: a parent of 800 by 600 gives a panel at (1, 35) of
    // 799 by 565.
    if (parent)
        setGeometry(1, HomeDevices::k_panelTop, parent->width() - 1, parent->height() - HomeDevices::k_panelTop);

    // The children are made after buildUi but before redraw, which feeds them the statuses; the
    // Add and Scene buttons reach them only when clicked.
    m_add = new SensorAdd(m_msg, this);
    m_add->hide();
    connect(m_add, &SensorAdd::SensorAddOrDel, this, &SensorDialog::sensor_send);
    m_scene = new SceneDialog(m_msg, this);
    m_scene->hide();
    connect(m_scene, &SceneDialog::scene_set_send, this, &SensorDialog::sensor_send);
    redraw();
}

void SensorDialog::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *security = new QToolButton(this);
    security->setObjectName(QStringLiteral("security"));
    security->setIcon(Icons::pixmap(QStringLiteral(":/image/security.png"), k_iconSize));
    security->setIconSize(k_iconSize);
    security->setToolTip(tr("Alarm Record"));
    connect(security, &QToolButton::clicked, this, &SensorDialog::on_security_clicked);
    top->addWidget(security);
    for (int i = 0; i < k_firstMeasurement; ++i) {
        m_sensors[i] = new QToolButton(this);
        m_sensors[i]->setObjectName(QLatin1String(HomeDevices::k_devices[i].name));
        m_sensors[i]->setText(HomeDevices::label(i));
        m_sensors[i]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_sensors[i]->setIconSize(k_iconSize);
        top->addWidget(m_sensors[i]);
    }
    top->addStretch();
    outer->addLayout(top);

    auto *values = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_values[i] = new QLabel(this);
        m_values[i]->setObjectName(QLatin1String(HomeDevices::k_devices[k_firstMeasurement + i].name));
        values->addWidget(m_values[i]);
    }
    outer->addLayout(values);

    m_switches = new QListWidget(this);
    m_switches->setObjectName(QStringLiteral("switchList"));
    m_switches->setIconSize(QSize(32, 32));
    connect(m_switches, &QListWidget::itemClicked, this, &SensorDialog::onSwitchClicked);
    outer->addWidget(m_switches, 1);

    auto *scenes = new QHBoxLayout;
    m_sceneButtons = new QButtonGroup(this);
    m_sceneButtons->setExclusive(true);
    for (const HomeDevices::Scene &scene : HomeDevices::k_scenes) {
        auto *button = new QPushButton(QCoreApplication::translate("HomeDevices", scene.label), this);
        button->setObjectName(QStringLiteral("scene_%1").arg(scene.number));
        button->setCheckable(true);
        // A button's id is its scene number, so checkedId and button(number) work in scene
        // numbers.
        m_sceneButtons->addButton(button, scene.number);
        scenes->addWidget(button);
    }
    connect(m_sceneButtons, &QButtonGroup::idToggled, this, &SensorDialog::onSceneToggled);
    outer->addLayout(scenes);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(tr("Add/Delete"), this);
    add->setObjectName(QStringLiteral("addButton"));
    auto *sceneSetting = new QPushButton(tr("Scene Setting"), this);
    sceneSetting->setObjectName(QStringLiteral("sceneButton"));
    auto *back = new QPushButton(tr("Back"), this);
    back->setObjectName(QStringLiteral("backButton"));
    connect(add, &QPushButton::clicked, this, [this] {
        m_add->setGeometry(rect());
        m_add->show();
        m_add->raise();
    });
    connect(sceneSetting, &QPushButton::clicked, this, [this] {
        m_scene->setGeometry(rect());
        m_scene->show();
        m_scene->raise();
    });
    connect(back, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(add);
    buttons->addWidget(sceneSetting);
    buttons->addStretch();
    buttons->addWidget(back);
    outer->addLayout(buttons);
}

QString SensorDialog::status(const QString &name) const
{
    const int index = HomeDevices::indexOf(name);
    // The index comes from the table and m_status keeps k_count entries, so at() stays in range;
    // an unknown name gives an empty string.
    return index < 0 ? QString() : m_status.at(index);
}

int SensorDialog::currentScene() const
{
    // -1 while no scene button is checked.
    return m_sceneButtons->checkedId();
}

void SensorDialog::refresh()
{
    // Each request goes through sensor_send, so none of them changes the pending device.
    for (const char *request : {"get_all_devices:", "get_time_range:", "get_scene_devices:"})
        sensor_send(QStringLiteral("device"), QLatin1String(request));
}

void SensorDialog::sensor_send(const QString &type, const QString &parameter)
{
    // The device being added or deleted names the camera's progress messages.
    for (const char *prefix : {"add_device:", "del_device:"}) {
        if (type == QLatin1String("device") && parameter.startsWith(QLatin1String(prefix))) {
            // Example: "del_device:<name>" sets the pending index from the name, -1 if the name is
            // not in the table, and marks a delete. The pending device is kept until the next add
            // or delete request.
            m_pendingDevice = HomeDevices::indexOf(parameter.mid(int(qstrlen(prefix))));
            m_pendingDelete = *prefix == 'd';
        }
    }
    m_client->RequestZwaveSend(m_camera, type, parameter);
}

void SensorDialog::on_security_clicked()
{
    emit show_alarm_dialog(QStringLiteral("alarm::"));
}

void SensorDialog::on_zwave_response(const QString &jid, const QString &type, const QString &parameter)
{
    if (jid != m_camera)
        return;
    qDebug().noquote() << QStringLiteral("sensor response: \"%1\"").arg(parameter);
    if (type == QLatin1String("device")) {
        // A device answer is "name:status", split at the first colon; an answer with an empty name
        // is dropped.
        const int colon = parameter.indexOf(QLatin1Char(':'));
        if (colon > 0)
            onDevice(parameter.left(colon), parameter.mid(colon + 1));
    } else if (type == QLatin1String("defense")) {
        m_scene->setSchedule(parameter);
    } else if (type == QLatin1String("scene")) {
        m_scene->setScenes(parameter);
    }
}

void SensorDialog::onDevice(const QString &name, const QString &status)
{
    if (name == QLatin1String("scene_current")) {
        bool ok = false;
        const int number = status.toInt(&ok);
        // A non-numeric or unknown scene number changes nothing.
        QAbstractButton *button = ok ? m_sceneButtons->button(number) : nullptr;
        if (!button)
            return;
        // The camera's choice is shown, not sent back.
        m_ready = false;
        button->setChecked(true);
        m_ready = true;
    } else if (name == QLatin1String("alarm")) {
        if (status == QLatin1String("alarm_happened"))
            emit alarm_happend();
    } else if (name == QLatin1String("result")) {
        onResult(status);
    } else {
        const int index = HomeDevices::indexOf(name);
        if (index < 0)
            return;   // not a device of the table
        m_status[index] = status.left(k_maxStatus);
        redraw();
    }
}

void SensorDialog::onResult(const QString &result)
{
    // With no known pending device the label is empty and the title reads " Sensor". Results not
    // named below are ignored.
    const QString label = m_pendingDevice >= 0 ? HomeDevices::label(m_pendingDevice) : QString();
    const QString title = tr("%1 Sensor").arg(label);
    if (result == QLatin1String("add_or_del_in_process")) {
        m_msg->showMessage(title, tr("%1 sensor device in process.").arg(label));
    } else if (result == QLatin1String("add_or_del_finish")) {
        m_msg->showMessage(title, tr("%1 sensor device succeeded.").arg(label));
        // The camera's list names present devices only: a deleted one is
        // gone from it, so it is marked here.
        if (m_pendingDelete && m_pendingDevice >= 0) {
            m_status[m_pendingDevice] = k_disable;
            redraw();
        }
        // Asking for the full list again brings the new status of an added device.
        sensor_send(QStringLiteral("device"), QStringLiteral("get_all_devices:"));
    } else if (result == QLatin1String("add_or_del_timeout")) {
        m_msg->showMessage(title, tr("%1 sensor device failed.").arg(label), false, true);
    } else if (result == QLatin1String("device_already_added")) {
        m_msg->showMessage(title, tr("Sensor device is already added."));
    }
}

void SensorDialog::redraw()
{
    for (int i = 0; i < k_firstMeasurement; ++i) {
        // The icon path comes from name and status: a device named x with status on loads
        // ":/image/sensor_x_on.png".
        const QString icon = QStringLiteral(":/image/sensor_%1_%2.png")
                                 .arg(QLatin1String(HomeDevices::k_devices[i].name), m_status.at(i));
        m_sensors[i]->setIcon(Icons::pixmap(icon, k_iconSize));
        m_sensors[i]->setStatusTip(QLatin1String(HomeDevices::k_devices[i].name) + QLatin1Char(':') + m_status.at(i));
    }
    for (int i = 0; i < 3; ++i) {
        const QString &value = m_status.at(k_firstMeasurement + i);
        // A measurement shows its label followed by the value, or the label alone while "disable".
        m_values[i]->setText(HomeDevices::label(k_firstMeasurement + i) + (value == k_disable ? QString() : value));
    }
    // The switch list is rebuilt on every redraw with present switches only; only an exact "on" is
    // shown as on.
    m_switches->clear();
    for (int i = k_firstSwitch; i < HomeDevices::k_count; ++i) {
        const QString &status = m_status.at(i);
        if (status == k_disable)
            continue;
        const QString name = QLatin1String(HomeDevices::k_devices[i].name);
        auto *item = new QListWidgetItem(
            Icons::pixmap(QStringLiteral(":/image/sensor_%1.png").arg(name), QSize(32, 32)),
            tr("name: %1    status: %2 ").arg(HomeDevices::label(i), status == QLatin1String("on") ? tr("on") : tr("off")),
            m_switches);
        // The tip "name:status" is what onSwitchClicked reads back.
        item->setStatusTip(name + QLatin1Char(':') + status);
    }
    m_add->setStatuses(m_status);
    m_scene->setDevices(m_status);
}

void SensorDialog::onSceneToggled(int number, bool checked)
{
    // m_ready is false while onDevice shows the camera's choice, and unchecking also fires
    // idToggled, so only a person's new choice is sent.
    if (checked && m_ready)
        sensor_send(QStringLiteral("device"), QStringLiteral("set_scene_current:%1").arg(number));
}

void SensorDialog::onSwitchClicked(QListWidgetItem *item)
{
    const QString tip = item->statusTip();
    // Split at the last colon; an "on" switch is sent zwave_off, and any other status zwave_on.
    const int colon = tip.lastIndexOf(QLatin1Char(':'));
    const QString name = tip.left(colon);
    const bool on = tip.mid(colon + 1) == QLatin1String("on");
    sensor_send(QStringLiteral("device"), (on ? QStringLiteral("zwave_off:") : QStringLiteral("zwave_on:")) + name);
}
