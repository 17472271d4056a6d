/*
 * Asks NetworkManager on the system bus for its devices, takes the first one whose DeviceType is
 * Wi-Fi, and reads each of its access points' name, strength and security flags through the
 * standard Properties interface. property() and paths() wrap single D-Bus calls and turn a failed
 * reply into an empty QVariant or list, so scan() needs no error handling of its own. Access
 * points that share a name collapse into one table entry.
 */
#include "WifiScan.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariant>

namespace WifiScan {

namespace {

const QString k_service = QStringLiteral("org.freedesktop.NetworkManager");
constexpr uint k_deviceTypeWifi = 2;
constexpr uint k_apFlagPrivacy = 0x1;
// Applied to every call; each access point costs five property reads, so a slow bus can hold the
// GUI thread for several seconds.
constexpr int k_timeoutMs = 2000;

QVariant property(const QString &path, const QString &interface, const QString &name)
{
    QDBusInterface props(k_service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                         QDBusConnection::systemBus());
    props.setTimeout(k_timeoutMs);
    QDBusReply<QVariant> reply = props.call(QStringLiteral("Get"), interface, name);
    // An empty QVariant converts to 0 or to empty bytes. A failed DeviceType read therefore skips
    // the device, and a failed Ssid read skips the access point.
    return reply.isValid() ? reply.value() : QVariant();
}

QList<QDBusObjectPath> paths(const QString &path, const QString &interface, const QString &method)
{
    QDBusInterface object(k_service, path, interface, QDBusConnection::systemBus());
    object.setTimeout(k_timeoutMs);
    QDBusReply<QList<QDBusObjectPath>> reply = object.call(method);
    return reply.isValid() ? reply.value() : QList<QDBusObjectPath>();
}

} // namespace

AccessPointTable scan()
{
    AccessPointTable table;
    if (!QDBusConnection::systemBus().isConnected())
        return table;
    const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
    for (const QDBusObjectPath &device :
         paths(QStringLiteral("/org/freedesktop/NetworkManager"), k_service, QStringLiteral("GetDevices"))) {
        if (property(device.path(), deviceInterface, QStringLiteral("DeviceType")).toUInt() != k_deviceTypeWifi)
            continue;
        const QString apInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
        for (const QDBusObjectPath &ap : paths(device.path(), deviceInterface + QStringLiteral(".Wireless"),
                                               QStringLiteral("GetAllAccessPoints"))) {
            const QString name =
                QString::fromUtf8(property(ap.path(), apInterface, QStringLiteral("Ssid")).toByteArray());
            // Access points without a readable name, such as hidden networks, are left out.
            if (name.isEmpty())
                continue;
            AccessPoint entry;
            // Clamped so the table always holds 0-100.
            entry.signal = qBound(0, int(property(ap.path(), apInterface, QStringLiteral("Strength")).toUInt()), 100);
            // The network counts as protected if the privacy flag is set or any WPA or RSN flag is
            // present; WEP, for example, sets only the privacy bit.
            entry.encrypted = (property(ap.path(), apInterface, QStringLiteral("Flags")).toUInt() & k_apFlagPrivacy)
                              || property(ap.path(), apInterface, QStringLiteral("WpaFlags")).toUInt() != 0
                              || property(ap.path(), apInterface, QStringLiteral("RsnFlags")).toUInt() != 0;
            // The strongest sighting of a name counts.
            if (!table.contains(name) || table[name].signal < entry.signal)
                table.insert(name, entry);
        }
        // Reached only after the first Wi-Fi device, so later devices are never read.
        break; // only the first Wi-Fi device, as the camera's set-up expects
    }
    return table;
}

} // namespace WifiScan
