#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

class QNetworkAccessManager;

// The upgrade descriptor "version.txt" and the checks on a downloaded
// installer.
//
// The descriptor has four lines: "VERSION=<text>", "LOCATION=<file name>",
// "CHECKSUM=<md5, 32 lower-case hex digits>" and "FORCE_UPGRADE=1" (any
// other fourth line: the upgrade may be declined). Versions compare as
// plain text, character by character, not as numbers: against "1.03",
// "1.1" and "1.04" are newer, "1.02" and "0.99" are not, and "1.10" sorts
// before "1.9". Releases must be numbered with that in mind.
//
// An installer is trusted only when its MD5 matches the descriptor, the
// descriptor's version is newer than this viewer's, and its detached
// Ed25519 signature ("<installer>.sig") verifies against the release key
// (ServiceConfig::upgradeKey()). The signature covers the release
// statement, not the installer's bytes alone:
//
//   "Orvane release\nVERSION=<version>\nSHA256=<installer's SHA-256, 64
//   lower-case hex digits>\n"
//
// so the unsigned descriptor cannot pass an older signed installer off as
// a newer version. Downloads go only over HTTPS with the service's
// certificate verified, into a private temporary folder.
//
// Lives on the GUI thread.
class Upgrade : public QObject
{
    Q_OBJECT

public:
    enum DescriptorResult { NewerVersion = 0, UpToDate = 1, Unusable = 2 };
    static constexpr qint64 k_maxDescriptorBytes = 64 * 1024;

    explicit Upgrade(QObject *parent = nullptr);

    static QString currentVersion() { return QStringLiteral("1.03"); }

    // The file readDescriptor() reads; "version.txt" in the working folder
    // until fetchDescriptor() brings one from the service.
    void setDescriptorPath(const QString &path) { m_descriptorPath = path; }
    QString descriptorPath() const { return m_descriptorPath; }

    // Reads the descriptor afresh (earlier reads are forgotten). Unusable:
    // missing, unreadable, fewer than four lines, an empty version, or a
    // LOCATION that is not a plain file name (errorString() says which).
    int readDescriptor();
    QString errorString() const { return m_error; }

    QString newVersion() const { return m_newVersion; }
    QString installLocation() const { return m_installLocation; }
    QString installChecksum() const { return m_installChecksum; }
    bool isForceUpgrade() const { return m_forceUpgrade; }
    bool upToDate() const { return m_upToDate; }

    // Whether the MD5 of the file at `path` is installChecksum(), compared
    // as exact text (an upper-case checksum never matches).
    bool checkInstallFile(const QString &path) const;
    // The checks on a downloaded installer: an empty text when the MD5
    // matches, newVersion() is newer than currentVersion() and `signature`
    // verifies the release statement of newVersion() and the file with the
    // release key; otherwise which check failed, for the user.
    QString verifyInstaller(const QString &path, const QByteArray &signature) const;

    // The private folder (owner only) of downloads; removed with this
    // object unless keepTempDir() was called (a started installer still
    // reads its file).
    QString tempDir() const { return m_tempDir.path(); }
    bool hasTempDir() const { return m_tempDir.isValid(); }
    void keepTempDir() { m_tempDir.setAutoRemove(false); }

    // Fetches "version.txt" from the download base into tempDir() and makes
    // it the descriptor; descriptorFetched() follows, with an empty text on
    // success or why it failed. A fetch still running is abandoned.
    void fetchDescriptor();

    // Whether `available` is newer than `current` (plain text order).
    static bool isNewer(const QString &current, const QString &available);
    // A name that stays inside its folder: not empty, no "/" or "\", not
    // "." or "..", no "..".
    static bool isPlainFileName(const QString &name);
    // The text a release's signature covers (see the class comment);
    // `sha256` is the installer's digest, 32 raw bytes.
    static QByteArray releaseStatement(const QString &version, const QByteArray &sha256);
    // The SHA-256 of the file at `path` (32 bytes), empty when unreadable.
    static QByteArray fileSha256(const QString &path);
    // Whether `signature` is a valid Ed25519 signature of `message`, or of
    // the file at `path`, by `publicKey` (32 raw bytes).
    static bool verifyMessage(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);
    static bool verifySignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey);
    // Whether downloads may come from `url`: HTTPS with a host, nothing else.
    static bool addressAllowed(const QUrl &url);
    // A GET of `url` verified against the trusted authorities, following
    // no redirect (one could lead to a plain address). `url` must be allowed.
    static QNetworkReply *get(QNetworkAccessManager *manager, const QUrl &url);
    // Why `url` is refused, for the user.
    static QString refusalText(const QUrl &url);

signals:
    void descriptorFetched(const QString &error);

private:
    void finishFetch(const QString &error);

    QString m_descriptorPath = QStringLiteral("version.txt");
    QStringList m_descriptorLines;
    QString m_newVersion;
    QString m_installLocation;
    QString m_installChecksum;
    bool m_forceUpgrade = false;
    bool m_upToDate = true;
    QString m_error;
    QTemporaryDir m_tempDir;
    QNetworkAccessManager *m_manager = nullptr;   // owned, made on first fetch
    QPointer<QNetworkReply> m_fetch;              // owned while running
    QByteArray m_fetched;
};
