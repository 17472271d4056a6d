#pragma once

#include <QFile>
#include <QHostAddress>
#include <QObject>

class CamSim;
class StreamCamServer;
class UpnpCamera;

// The simulated camera as seen on the local network: its UPnP device
// (serial number, GetPassword, Seek, ResetWifiCfg, Reset) and, on the same
// address, the live stream on 10547 and the recorded range on 10548, which
// Seek moves. Every UPnP action is appended to the command log with class
// "upnp". Main thread.
class CamSimLan : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        QString serial;
        QString password;   // what GetPassword answers
        QString friendlyName = QStringLiteral("Zelmor");
        QString logPath;    // the camera's command log, appended to
        bool upnp = true;   // false: the ports only, announced by someone else (a test)
    };

    CamSimLan(const Options &options, const CamSim *sim, QObject *parent = nullptr);
    ~CamSimLan() override;
    bool start(QString *error);

private:
    void onAction(const QString &name, const QStringList &arguments);

    Options m_options;
    const CamSim *m_sim;
    UpnpCamera *m_upnp = nullptr;
    StreamCamServer *m_live = nullptr;
    StreamCamServer *m_playback = nullptr;
    QFile m_log;
};
