/*
 * Fetches, parses and checks the upgrade descriptor, and verifies a downloaded installer against
 * it. fetchDescriptor() downloads "version.txt" over a verified HTTPS request that follows no
 * redirect, saves it in the private folder, makes it the descriptor path and reports through
 * finishFetch() and descriptorFetched(). readDescriptor() then fills the version, location,
 * checksum and force fields, and verifyInstaller() reads those same fields, so it gives meaningful
 * answers only after a successful read. Installer checks run in order: MD5, signature present,
 * version newer, then an Ed25519 signature over the release statement.
 */
#include "Upgrade.h"

#include "AbandonReply.h"
#include "ServiceConfig.h"
#include "TrustStore.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QTextStream>

#include <openssl/evp.h>

#include <memory>

Upgrade::Upgrade(QObject *parent) : QObject(parent)
{
}

int Upgrade::readDescriptor()
{
    // Each read starts from nothing: a second descriptor must not be read
    // through the lines of the first.
    m_descriptorLines.clear();
    m_newVersion.clear();
    m_installLocation.clear();
    m_installChecksum.clear();
    m_forceUpgrade = false;
    m_error.clear();

    QFile file(m_descriptorPath);
    if (!file.exists()) {
        qWarning() << "File is not exist !";
        m_error = tr("The version file is missing.");
        return Unusable;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Open file Error!";
        m_error = tr("The version file cannot be read.");
        return Unusable;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd())
        m_descriptorLines << in.readLine();
    file.close();

    // Lines past the fourth are read but ignored.
    if (m_descriptorLines.size() < 4) {
        m_error = tr("The version file has fewer than four lines.");
        return Unusable;
    }
    // remove() drops every occurrence of the prefix, not only a leading one, and a line without
    // the prefix is kept whole: "1.04" yields "1.04".
    m_newVersion = QString(m_descriptorLines.at(0)).remove(QStringLiteral("VERSION="));
    m_installLocation = QString(m_descriptorLines.at(1)).remove(QStringLiteral("LOCATION="));
    m_installChecksum = QString(m_descriptorLines.at(2)).remove(QStringLiteral("CHECKSUM="));
    // Only this exact line forces the upgrade; a trailing space or "FORCE_UPGRADE=2" leaves it
    // optional.
    m_forceUpgrade = m_descriptorLines.at(3) == QLatin1String("FORCE_UPGRADE=1");
    if (m_newVersion.isEmpty()) {
        m_error = tr("The version file names no version.");
        return Unusable;
    }
    // The name becomes a path in the download folder: it must stay there.
    if (!isPlainFileName(m_installLocation)) {
        m_error = tr("The installer name \"%1\" is not a plain file name.").arg(m_installLocation);
        return Unusable;
    }
    // With current "1.03" and a descriptor naming "1.04", isNewer() is true, so the result is
    // NewerVersion.
    m_upToDate = !isNewer(currentVersion(), m_newVersion);

    // A left-over installer of an earlier download goes.
    const QString leftOver = QStringLiteral("%1/%2").arg(tempDir(), m_installLocation);
    // Without a valid folder tempDir() is empty and the path would be "/<name>", outside any
    // download folder.
    if (hasTempDir() && QFile::exists(leftOver))
        QFile::remove(leftOver);
    return m_upToDate ? UpToDate : NewerVersion;
}

bool Upgrade::isNewer(const QString &current, const QString &available)
{
    // QString compares UTF-16 code units, not by locale; equal versions are not newer.
    return current < available;
}

bool Upgrade::isPlainFileName(const QString &name)
{
    // The ".." test is a substring test, so "a..b.exe" is refused too; an embedded NUL character
    // is refused as well.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && name != QLatin1String(".") && !name.contains(QChar(0));
}

bool Upgrade::checkInstallFile(const QString &path) const
{
    QFile file(path);
    QCryptographicHash md5(QCryptographicHash::Md5);
    // A file that cannot be opened reads as empty.
    if (file.open(QIODevice::ReadOnly))
        md5.addData(&file);
    // toHex() gives lower-case digits, which is why an upper-case descriptor checksum never
    // matches.
    return QString::fromLatin1(md5.result().toHex()) == m_installChecksum;
}

QByteArray Upgrade::releaseStatement(const QString &version, const QByteArray &sha256)
{
    // The 32 raw digest bytes become 64 hex digits; the final newline is part of the signed text.
    return "Orvane release\nVERSION=" + version.toUtf8() + "\nSHA256=" + sha256.toHex() + '\n';
}

QByteArray Upgrade::fileSha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // A read failure part-way through the file also yields an empty result, which callers treat as
    // a failure.
    if (!file.open(QIODevice::ReadOnly) || !sha.addData(&file))
        return QByteArray();
    return sha.result();
}

QString Upgrade::verifyInstaller(const QString &path, const QByteArray &signature) const
{
    // The first failing check is returned; later checks are not run.
    if (!checkInstallFile(path))
        return tr("The installer's checksum does not match the version file.");
    if (signature.isEmpty())
        return tr("The installer carries no signature.");
    // The descriptor is not signed; what it claims counts only as far as
    // the signature covers it. An older release stays older whatever
    // version its descriptor names.
    if (!isNewer(currentVersion(), m_newVersion))
        return tr("Version %1 is not newer than this viewer's %2.").arg(m_newVersion, currentVersion());
    // The digest is taken freshly from the file on disk, so it covers the same bytes the MD5 check
    // read.
    const QByteArray sha256 = fileSha256(path);
    if (sha256.isEmpty()
        || !verifyMessage(releaseStatement(m_newVersion, sha256), signature, ServiceConfig::upgradeKey()))
        return tr("The installer's signature is not valid for version %1.").arg(m_newVersion);
    return QString();
}

bool Upgrade::verifySignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Ed25519 signs the message whole; a mapping spares a copy of a large
    // file. An empty file cannot be mapped.
    const qint64 size = file.size();
    // An empty file points at a static empty literal, so an empty message is verified rather than
    // refused.
    const uchar *data = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar *>("");
    if (!data)
        return false;
    return verifyMessage(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)), signature,
                         publicKey);
}

bool Upgrade::verifyMessage(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    // Ed25519 raw public keys are 32 bytes and signatures 64; any other size is refused before
    // OpenSSL is called.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    // Both handles are freed on every return; a null key or context makes the result false.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, hence the null digest and the one-shot EVP_DigestVerify;
    // only a return of 1 means valid.
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const uchar *>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const uchar *>(message.constData()), size_t(message.size()))
        == 1;
}

bool Upgrade::addressAllowed(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString Upgrade::refusalText(const QUrl &url)
{
    return tr("Refused to download from %1: upgrades come only over HTTPS.").arg(url.toString());
}

QNetworkReply *Upgrade::get(QNetworkAccessManager *manager, const QUrl &url)
{
    QNetworkRequest request(url);
    // A 3xx reply arrives as the final reply and is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(TrustStore::verifyingConfiguration());
    return manager->get(request);
}

void Upgrade::fetchDescriptor()
{
    // An earlier fetch is dropped so its signals can no longer reach the lambdas below.
    abandonReply(m_fetch, this);
    m_fetched.clear();
    const QUrl url(ServiceConfig::downloadBase() + QStringLiteral("version.txt"));
    if (!addressAllowed(url)) {
        // Reported on the next turn, as any other outcome.
        const QString why = refusalText(url);
        // Deferring keeps the signal after fetchDescriptor() returns, so a caller connecting
        // afterwards still gets it.
        QTimer::singleShot(0, this, [this, why] { finishFetch(why); });
        return;
    }
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    m_fetch = get(m_manager, url);
    connect(m_fetch, &QNetworkReply::readyRead, this, [this] {
        // At most one byte past the limit is kept: with 65000 bytes held and a 65536 limit, up to
        // 537 are read, and 65537 trips the check.
        m_fetched += m_fetch->read(k_maxDescriptorBytes + 1 - m_fetched.size());
        if (m_fetched.size() > k_maxDescriptorBytes)
            finishFetch(tr("The version file is larger than %1 bytes.").arg(k_maxDescriptorBytes));
    });
    connect(m_fetch, &QNetworkReply::finished, this, [this] {
        if (m_fetch->error() != QNetworkReply::NoError) {
            finishFetch(m_fetch->errorString());
            return;
        }
        m_fetched += m_fetch->read(k_maxDescriptorBytes + 1 - m_fetched.size());
        if (m_fetched.size() > k_maxDescriptorBytes) {
            finishFetch(tr("The version file is larger than %1 bytes.").arg(k_maxDescriptorBytes));
            return;
        }
        // QSaveFile writes to a temporary file and renames on commit, so a failed write never
        // leaves a partial descriptor.
        QSaveFile out(QStringLiteral("%1/version.txt").arg(tempDir()));
        if (!m_tempDir.isValid() || !out.open(QIODevice::WriteOnly) || out.write(m_fetched) != m_fetched.size()
            || !out.commit()) {
            finishFetch(tr("The version file cannot be saved: %1").arg(out.errorString()));
            return;
        }
        // The receiver of descriptorFetched() still has to call readDescriptor() to parse the new
        // file.
        m_descriptorPath = out.fileName();
        finishFetch(QString());
    });
}

void Upgrade::finishFetch(const QString &error)
{
    // Success and every failure end here: the reply is released and the buffer emptied before the
    // signal.
    abandonReply(m_fetch, this);
    m_fetched.clear();
    emit descriptorFetched(error);
}
