#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

class MessageDialog;
class OxaClient;
class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class SceneDialog;
class SensorAdd;

// The home-automation view of one camera: its security sensors, measured
// values and switched devices, the six scene buttons, and the ways to add
// and delete devices (SensorAdd) and to edit scenes and the defence
// schedule (SceneDialog). Every request goes to the camera as a "zwave"
// command through OxaClient::RequestZwaveSend; every answer comes back to
// on_zwave_response(), which the main window hands it.
//
// Lives on the GUI thread, drawn over the main window's view.
class SensorDialog : public QDialog
{
    Q_OBJECT

public:
    SensorDialog(OxaClient *client, MessageDialog *messages, const QString &cameraJid, QWidget *parent);

    QString cameraJid() const { return m_camera; }
    // The device's status as last reported, "disable" until then.
    QString status(const QString &name) const;
    // The checked scene button's number, -1 when none is.
    int currentScene() const;
    SceneDialog *sceneDialog() const { return m_scene; }
    SensorAdd *sensorAdd() const { return m_add; }
    // Asks the camera for its devices, schedule and scenes.
    void refresh();

signals:
    void show_alarm_dialog(const QString &command);
    void alarm_happend();

public slots:
    void on_zwave_response(const QString &jid, const QString &type, const QString &parameter);
    void sensor_send(const QString &type, const QString &parameter);
    void on_security_clicked();

private slots:
    void onSceneToggled(int number, bool checked);
    void onSwitchClicked(QListWidgetItem *item);

private:
    void buildUi();
    void onDevice(const QString &name, const QString &status);
    void onResult(const QString &result);
    void redraw();

    OxaClient *m_client;     // not owned
    MessageDialog *m_msg;    // not owned
    QString m_camera;
    QVector<QString> m_status;   // by device index
    bool m_ready = true;         // scene buttons send; cleared while the camera's choice is shown
    int m_pendingDevice = -1;    // the device being added or deleted
    bool m_pendingDelete = false;

    QToolButton *m_sensors[6] = {};
    QLabel *m_values[3] = {};
    QListWidget *m_switches = nullptr;
    QButtonGroup *m_sceneButtons = nullptr;
    SceneDialog *m_scene = nullptr;   // child
    SensorAdd *m_add = nullptr;       // child
};
