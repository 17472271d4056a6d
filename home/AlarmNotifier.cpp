/*
 * Raises desktop notifications over the session D-Bus for camera alarms and presence changes, and
 * turns a click on one into openRecord for its camera. For an alarm, notify fetches the camera's
 * alarm log from the picture server and picks the newest entry. It then fetches that entry's
 * picture, checks that it decodes, stores it as a private file and sends Notify with it. A failing
 * step sends the notification without the picture or the entry. Every send goes through begin,
 * which listens to the service's signals from its first successful call; m_shown maps each shown
 * id to its camera until the notification closes.
 */
#include "AlarmNotifier.h"

#include "AlarmServer.h"
#include "AppPaths.h"
#include "BoundedDownload.h"
#include "NetworkPicture.h"
#include "PictureFile.h"
#include "ServiceConfig.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace {

// The service name also serves as the D-Bus interface name in every call and signal connection.
const QString k_interface = QString::fromLatin1(AlarmNotifier::k_service);
// Shown until the person dismisses it: an alarm is not to be missed.
constexpr int k_neverExpires = 0;
// The specification's urgency levels.
constexpr uchar k_normal = 1;
constexpr uchar k_critical = 2;

// The part before '@', e.g. "cam1@host/res" gives "cam1"; a jid with no '@' comes back whole.
QString cameraIdOf(const QString &jid)
{
    return jid.section(QLatin1Char('@'), 0, 0);
}

} // namespace

AlarmNotifier::AlarmNotifier(QObject *parent) : QObject(parent)
{
    m_net = new QNetworkAccessManager(this);
}

void AlarmNotifier::notify(const QString &cameraJid)
{
    // begin itself emits notified(0) when there is no session bus.
    if (!begin())
        return;
    const QString id = cameraIdOf(cameraJid);
    // An id that fails isPlainName is never put into a server address; the notification goes out
    // with neither entry nor picture.
    if (!AlarmServer::isPlainName(id)) {
        show(cameraJid, QString(), QString());
        return;
    }
    QNetworkReply *reply = m_net->get(QNetworkRequest(AlarmServer::logUrl(ServiceConfig::pictureHost(), id)));
    BoundedDownload::bound(reply, AlarmServer::k_maxLogBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, cameraJid] {
        reply->deleteLater();
        QStringList entries;
        if (reply->error() == QNetworkReply::NoError)
            entries = AlarmServer::entries(reply->read(AlarmServer::k_maxLogBytes));
        // Stems sort as the alarms happened: the greatest entry is the newest.
        entries.sort();
        const QString newest = entries.isEmpty() ? QString() : entries.last();
        // Only an entry whose stem passes isPlainName is used to build a picture address; any
        // other entry is shown as text alone.
        if (AlarmServer::isPlainName(AlarmServer::stemOf(newest)))
            fetchPicture(cameraJid, newest);
        else
            show(cameraJid, newest, QString());
    });
}

void AlarmNotifier::fetchPicture(const QString &cameraJid, const QString &entry)
{
    const QString id = cameraIdOf(cameraJid);
    const QString stem = AlarmServer::stemOf(entry);
    QNetworkReply *reply = m_net->get(QNetworkRequest(AlarmServer::pictureUrl(ServiceConfig::pictureHost(), id, stem, 0)));
    BoundedDownload::bound(reply, AlarmServer::k_maxPictureBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, cameraJid, entry, id, stem] {
        reply->deleteLater();
        QString path;
        // A failed or aborted download gives an empty body, which sends the notification without a
        // picture.
        const QByteArray jpeg = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        // Only a picture reaches the notification service, as a file of ours:
        // its decoder must not meet a picture bomb either.
        QString why;
        if (jpeg.isEmpty()) {
            // No picture: the notification goes out plain.
        } else if (NetworkPicture::decode(jpeg, nullptr, &why).isNull()) {
            qWarning().noquote() << "alarm notification: picture refused:" << why;
        } else {
            // Pictures are kept per camera below the data root, named <stem>_notice.jpg.
            const QString dir = QStringLiteral("%1/alarm_image/%2").arg(AppPaths::dataRoot(), id);
            const QString file = QStringLiteral("%1/%2_notice.jpg").arg(dir, stem);
            // Pruning runs only after a successful write, so the new picture is among those kept;
            // a failed folder or write leaves path empty.
            if (AppPaths::makePrivatePath(dir) && PictureFile::writePrivate(jpeg, file).isEmpty()) {
                path = file;
                pruneNoticePictures(dir);
            }
        }
        show(cameraJid, entry, path);
    });
}

// A notification's picture is needed only while it shows: the newest few
// are kept, older ones removed, so that alarms do not fill the disk.
void AlarmNotifier::pruneNoticePictures(const QString &dir)
{
    const QFileInfoList pictures =
        QDir(dir).entryInfoList({QStringLiteral("*_notice.jpg")}, QDir::Files, QDir::Time);
    // QDir::Time sorts newest first, so every file from index k_keptNoticePictures on is older
    // than the kept ones.
    for (int i = k_keptNoticePictures; i < pictures.size(); ++i)
        QFile::remove(pictures.at(i).absoluteFilePath());
}

// The body is the entry's text from its first '/' on, escaped: "stem/Motion" gives "Motion", and
// "a/b/c" gives "b/c". Alarms are always sent as critical.
void AlarmNotifier::show(const QString &cameraJid, const QString &entry, const QString &picturePath)
{
    // The body may carry markup on some servers; the entry comes from the network.
    send(cameraJid, tr("Alarm from camera %1").arg(cameraIdOf(cameraJid)), entry.section(QLatin1Char('/'), 1).toHtmlEscaped(),
         picturePath, k_critical);
}

void AlarmNotifier::notifyPresence(const QString &cameraJid, bool online, const QDateTime &when)
{
    if (!begin())
        return;
    const QString id = cameraIdOf(cameraJid);
    // Going offline is critical and coming back is normal; the body is the local time of the
    // change.
    send(cameraJid, online ? tr("Camera %1 is online again").arg(id) : tr("Camera %1 is offline").arg(id),
         when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QString(),
         online ? k_normal : k_critical);
}

bool AlarmNotifier::begin()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit notified(0);
        return false;
    }
    // The signal connections are made only on the first call that finds the bus connected.
    if (m_listening)
        return true;
    // Only the notification service's signals count, not another sender's.
    bus.connect(k_interface, QString::fromLatin1(k_path), k_interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(k_interface, QString::fromLatin1(k_path), k_interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
    m_listening = true;
    return true;
}

void AlarmNotifier::send(const QString &cameraJid, const QString &summary, const QString &body,
                         const QString &picturePath, uchar urgency)
{
    QDBusMessage call = QDBusMessage::createMethodCall(k_interface, QString::fromLatin1(k_path), k_interface,
                                                       QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("device"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency));
    if (!picturePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(picturePath).toString());
    const QStringList actions{QStringLiteral("default"), tr("Alarm Record")};
    // A replaces id of 0 asks the service for a new notification each time instead of replacing an
    // earlier one.
    call << QStringLiteral("Orvane") << uint(0) << QStringLiteral("camera-web") << summary << body << actions << hints
         << k_neverExpires;
    // The call is asynchronous: notified is emitted later, from the watcher, and not within send.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, cameraJid] {
        watcher->deleteLater();
        QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            // No notification service: the window's blinking item remains.
            qDebug().noquote() << "alarm notification not shown:" << reply.error().message();
            emit notified(0);
            return;
        }
        // The service's id keys m_shown until NotificationClosed removes it.
        m_lastId = reply.value();
        m_shown.insert(m_lastId, cameraJid);
        emit notified(m_lastId);
    });
}

void AlarmNotifier::onActionInvoked(uint id, const QString &key)
{
    Q_UNUSED(key)   // "default" (the notification itself) and its one button both open the record
    const auto it = m_shown.constFind(id);
    if (it != m_shown.constEnd())
        emit openRecord(it.value());
}

void AlarmNotifier::onNotificationClosed(uint id, uint reason)
{
    // The id is removed whatever the reason, so a later action on it opens nothing.
    Q_UNUSED(reason)
    m_shown.remove(id);
}
