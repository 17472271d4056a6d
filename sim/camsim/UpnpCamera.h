#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The simulated camera's UPnP side: a root device with the brand's
// friendly name and the camera's serial number, announced over SSDP on one
// address, offering Reset, ResetWifiCfg, GetPassword and Seek. Every
// invocation is reported as actionInvoked(); GetPassword answers the
// camera's password. Runs on the thread that made it through GLib's
// default main context (Qt's GLib event dispatcher iterates it).
class UpnpCamera : public QObject
{
    Q_OBJECT

public:
    static const char *const k_serviceType;

    struct Options
    {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        QString serial;                          // the camera JID's user part
        QString friendlyName = QStringLiteral("Zelmor");
        QString password;                        // what GetPassword answers
    };

    explicit UpnpCamera(const Options &options, QObject *parent = nullptr);
    ~UpnpCamera() override;

    bool start(QString *error = nullptr);
    // Says bye-bye and stops answering.
    void stop();
    QString location() const;

signals:
    void actionInvoked(const QString &name, const QStringList &arguments);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    Options m_options;
    QTemporaryDir m_dir; // the description files the device serves
};
