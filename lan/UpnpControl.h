#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// The viewer's UPnP control point. Keeps the brand's cameras ("Zelmor"
// root devices) that announce themselves on the local network, tells
// whether a camera (by its JID) is there and at which address, and invokes
// the camera's actions: GetPassword (only when the user asks), Seek for
// LAN playback, ResetWifiCfg for the wireless set-up.
//
// Runs on the thread that made it (the GUI thread) through GLib's default
// main context, which Qt's event loop on Linux iterates (the GLib event
// dispatcher). Discovery is SSDP alone: a device's description is read
// here, and only when its location is on the address its SSDP message came
// from and that address is private, link-local or loopback; every read
// (description, action lists, action answers) is bounded to 64 KiB and
// 10 s. A device is kept when its description (no DTD) and its services'
// action lists were read. A device that says bye-bye or outlives its
// max-age is forgotten.
class UpnpControl : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 k_descriptionLimit = 64 * 1024; // bytes
    static const QString k_friendlyName;                   // "Zelmor", compared exactly
    // Discovers on every IPv4 interface.
    explicit UpnpControl(QObject *parent = nullptr);
    // Discovers on the interface with this address only (tests and the
    // demo: 127.0.0.1 inside a private network namespace).
    explicit UpnpControl(const QHostAddress &interfaceAddress, QObject *parent = nullptr);
    ~UpnpControl() override;

    // Whether the camera is on the LAN. On true, lanAddress() and the
    // actions belong to it; the password is forgotten until requested.
    bool lookUp(const QString &cameraJid);
    // Whether discovery may still find cameras that are there: the first
    // answers are due, or a device is still being read. Ends with
    // searchSettled().
    bool searching() const;
    QString lanAddress() const { return m_lanAddress; }
    QString password() const { return m_password; }
    // Actions the looked-up camera offers, of Reset, ResetWifiCfg, GetPassword, Seek.
    QStringList actions() const;
    // Serial numbers of the kept devices.
    QStringList serials() const;

    // Why a device description is refused, or empty: it must be plain,
    // well-formed XML without a document type (whose entities could expand
    // or reach out).
    static QString descriptionFault(const QByteArray &description);

    // Invoke the looked-up camera's action; false when it has none. The
    // outcome follows as actionFinished(); GetPassword's value also as
    // sig_password().
    bool requestPassword();
    bool resetWifi();
    bool seek(const QString &position);

signals:
    void sig_password(const QString &password);
    void deviceKept(const QString &serial);
    void deviceForgotten(const QString &serial);
    void searchSettled();
    void deviceRefused(const QString &location, const QString &reason);
    void actionFinished(const QString &action, bool ok, const QString &error);

public slots:
    void init_control_point();

private:
    struct Impl;
    friend struct Impl;
    bool invoke(const QString &action, const QStringList &values);

    std::unique_ptr<Impl> d;
    QString m_lanAddress;
    QString m_password;
};
