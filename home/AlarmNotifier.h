#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QDateTime;

class QNetworkAccessManager;

// Tells the desktop about every alarm through the freedesktop notification
// service on the session bus, so that a person who is not looking at the
// viewer still learns of it: the summary names the camera, the body is the
// alarm's log entry, the image is the alarm's first picture, and the
// notification's action opens the alarm record (openRecord()).
//
// Silent when there is no session bus or no notification service. Never
// waits: the picture download and the D-Bus calls complete through the
// event loop. Pictures shown are kept below <data root>/alarm_image/<id>/.
// Lives on the GUI thread.
class AlarmNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *k_service = "org.freedesktop.Notifications";
    static constexpr const char *k_path = "/org/freedesktop/Notifications";
    // Pictures of notifications kept per camera; older ones are removed.
    static constexpr int k_keptNoticePictures = 10;

    explicit AlarmNotifier(QObject *parent = nullptr);

    // Fetches the camera's newest alarm (log entry and first picture) and
    // shows it; without them the notification still goes out, plain.
    void notify(const QString &cameraJid);
    // Tells that a camera went offline or came back, at `when`; the action
    // opens its alarm record, which lists these changes too.
    void notifyPresence(const QString &cameraJid, bool online, const QDateTime &when);
    // The id the service gave the last notification, 0 before one.
    uint lastId() const { return m_lastId; }

signals:
    void openRecord(const QString &cameraJid);
    // An alarm has been handled: id is the notification's, 0 when no
    // notification service took it.
    void notified(uint id);

private slots:
    void onActionInvoked(uint id, const QString &key);
    void onNotificationClosed(uint id, uint reason);

private:
    void fetchPicture(const QString &cameraJid, const QString &entry);
    void show(const QString &cameraJid, const QString &entry, const QString &picturePath);
    // Whether there is a session bus (else notified(0) has gone out); the
    // service's signals are listened to from the first call on.
    bool begin();
    void send(const QString &cameraJid, const QString &summary, const QString &body, const QString &picturePath,
              uchar urgency);
    static void pruneNoticePictures(const QString &dir);

    QNetworkAccessManager *m_net = nullptr;   // owned
    QHash<uint, QString> m_shown;   // notification id -> camera JID, until closed
    uint m_lastId = 0;
    bool m_listening = false;
};
