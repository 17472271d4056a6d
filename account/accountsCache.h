#pragma once

#include <QDomDocument>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class SecretStore;

// The accounts that signed in on this computer, in accounts.xml below the
// data root:
//
//   <accounts>
//     <account>                    service account, by name
//       <bareJid/> <password/> <Local_Dir/> <Snap_Dir/>
//       [<Wall_Cameras/>]            the cameras its wall shows, once chosen
//     </account>
//     <sina_account>               Weibo account, by Weibo user id
//       <UID/> <name/> <password/> <server/> <boundJid/>
//       [<Local_Dir/> <Snap_Dir/>]   its capture folders, once chosen
//     </sina_account>
//   </accounts>
//
// Records are in the order of their last update: the root's last child is
// the account stored most recently.
//
// Passwords never go into the file: they live in the secret store, keyed by
// the account name ("sina_" and the user id for a Weibo record), and the
// file keeps an empty password element. An older file's scrambled password
// is still read, moved into the secret store and left out at the next save.
//
// Every change re-reads the file first and writes it whole and atomically
// (mode 0600), so two holders over one file (login dialog, main window)
// never undo each other's changes. A file that does not parse is kept
// aside as accounts.xml.bad and never overwritten; damagedFile() tells.
//
// Lives on the GUI thread.
class accountsCache : public QObject
{
    Q_OBJECT

public:
    // Over accounts.xml in the data root.
    explicit accountsCache(QObject *parent = nullptr);
    // Over the given file, with the given secret store (owned when it has
    // no parent yet).
    accountsCache(const QString &filePath, SecretStore *secrets, QObject *parent = nullptr);

    QString filePath() const { return m_path; }
    SecretStore *secrets() const { return m_secrets; }

    // Reads the file; a missing file is created empty. False when the file
    // could not be read: it was damaged (see damagedFile()) or unreadable.
    bool load();
    // Writes the document; false when nothing was written.
    bool save();
    // Where the last load left a file it could not read: the damaged file
    // set aside, or the file itself when it could neither be read nor set
    // aside (the store then never writes it). Empty after a good load.
    QString damagedFile() const { return m_damaged; }

    // Service accounts. Directories are native paths ending in a separator.
    QStringList accounts() const;
    // The capture folders of an account, or of a Weibo record when the
    // identifier contains "sina_" (its UID); empty when none is stored. An
    // account name also finds a record stored with either service domain
    // behind it, as addAccount() replaces.
    QString downloadDir(const QString &identifier) const;
    QString snapshotDir(const QString &identifier) const;
    // Stores new capture folders with the record of a name or Weibo UID and
    // makes it the last record; the password stays as it is. False (and
    // nothing written) when there is no such record.
    bool setCaptureDirs(const QString &identifier, const QString &downloadDir, const QString &snapshotDir);
    // Answers with passwordReady(name, password); an unknown name or a
    // password not remembered gives an empty one.
    void requestPassword(const QString &name);
    // The cameras (bare JIDs) the wall of a record shows, in order; none
    // when they were never chosen (then the wall shows all).
    std::optional<QStringList> wallCameras(const QString &identifier) const;
    bool setWallCameras(const QString &identifier, const QStringList &cameras);
    void addAccount(const QString &name, const QString &password, const QString &downloadDir,
                    const QString &snapshotDir);

    // Weibo accounts.
    QStringList weiboNames() const;
    QString weiboUid(const QString &name) const;
    QString weiboName(const QString &uid) const;
    QString weiboServer(const QString &uid) const;
    QString weiboBoundJid(const QString &uid) const;
    // Answers with passwordReady(weiboKey(uid), password).
    void requestWeiboPassword(const QString &uid);
    void addWeiboAccount(const QString &uid, const QString &name, const QString &password,
                         const QString &server, const QString &boundJid);
    // The camera bound to a Weibo record and the camera's own password,
    // with which the binding was made: kept so that the camera can be
    // bound again when the account's contact list has lost it. Empty
    // texts forget both. False (and nothing written) without the record.
    bool setWeiboCamera(const QString &uid, const QString &boundJid, const QString &cameraPassword);
    // Answers with passwordReady(weiboCameraKey(uid), password); empty when
    // the record has no bound camera or its password is not remembered.
    void requestWeiboCameraPassword(const QString &uid);
    // The secret store's key of a Weibo record: its user id, which begins
    // with "sina_" like the XMPP account it signs in with.
    static QString weiboKey(const QString &uid);
    // The secret store's key of the bound camera's password of a Weibo
    // record; "/" never occurs in an account name, so no account shares it.
    static QString weiboCameraKey(const QString &uid);

    // Loads, then names the kind of the last record ("account" or
    // "sina_account"), or empty when there is none.
    QString lastKind();
    // Removes the record of a name, or of a Weibo identifier (containing
    // "sina_"), and saves.
    void remove(const QString &identifier);

    // The scrambling of older files: UTF-8 bytes XOR the key's, in Base64.
    static QString scramble(const QString &password, const QString &key);
    static QString unscramble(const QString &text, const QString &key);

signals:
    void passwordReady(const QString &key, const QString &password);

private:
    QDomElement root() const;
    QDomElement find(const QString &kind, const QString &keyChild, const QString &value) const;
    // The record of a name (see downloadDir()) or a Weibo UID.
    QDomElement findRecord(const QString &identifier) const;
    // The account record of a name, also when stored with a domain behind it.
    QDomElement findAccount(const QString &name) const;
    QString captureDir(const QString &identifier, const QString &child) const;
    QString childText(const QString &kind, const QString &keyChild, const QString &value,
                      const QString &child) const;
    QStringList texts(const QString &kind, const QString &child) const;
    QDomElement ensureRoot();
    QDomElement record(const QString &kind, const QStringList &children, const QStringList &values);
    void takeOldPasswords();
    void answer(const QString &key, const QString &password);
    // Answers a key from the old file, the secret store, or empty when the
    // file has no such record.
    void request(const QString &key, bool recorded);
    void onPasswordRead(const QString &key, const QString &password, bool ok);

    QString m_path;
    SecretStore *m_secrets = nullptr;
    QDomDocument m_doc;
    QString m_damaged;
    // Set when the file exists but could not be read or set aside: saving
    // would overwrite what the user still has.
    bool m_blocked = false;
    // Passwords read from an older file, by secret key, until the secret
    // store has them; and the keys whose move was started in this run.
    QHash<QString, QString> m_oldPasswords;
    QSet<QString> m_moving;
    // Keys with a read outstanding, so that one answer serves all asks.
    QSet<QString> m_reading;
};
