// The upgrade descriptor, the version order, and the checks an installer
// must pass (MD5 and Ed25519 signature), without a network.
#include "Upgrade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>

#include <memory>

namespace {

// An Ed25519 key pair made for one test; signs like the release script.
class TestKey
{
public:
    // Each instance makes a new random key, so a signature from one does not verify under
    // another's public key.
    TestKey()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TestKey() { EVP_PKEY_free(m_key); }

    QByteArray publicKey() const
    {
        // Raw Ed25519 public keys are 32 bytes.
        QByteArray raw(32, 0);
        size_t len = size_t(raw.size());
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<uchar *>(raw.data()), &len);
        return raw;
    }
    // Ed25519 signs the message itself with no separate digest, hence the null digest and the
    // one-shot EVP_DigestSign; the signature is 64 bytes.
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray sig(64, 0);
        size_t len = size_t(sig.size());
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, reinterpret_cast<uchar *>(sig.data()), &len,
                       reinterpret_cast<const uchar *>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    EVP_PKEY *m_key = nullptr;
};

void writeFile(const QString &path, const QByteArray &data)
{
    // Truncate makes each write replace the whole previous content, so reused file names never
    // keep stale lines.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), qint64(data.size()));
}

QByteArray md5Hex(const QByteArray &data)
{
    // Lowercase hex, as toHex gives it; the checksum test relies on that case.
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// What a release's signature covers, as sim/release writes it.
QByteArray statement(const QString &version, const QByteArray &installer)
{
    // The signature covers the version and the SHA-256 of the installer together, e.g. "Orvane
    // release\nVERSION=1.04\nSHA256=" followed by 64 hex digits and a newline, so neither can be
    // swapped alone.
    return "Orvane release\nVERSION=" + version.toUtf8() + "\nSHA256="
        + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + "\n";
}

} // namespace

class tst_Upgrade : public QObject
{
    Q_OBJECT

private slots:
    void descriptor_data();
    void descriptor();
    void missingDescriptor();
    void secondReadSeesTheNewDescriptor();
    void leftOverInstallerGoesButNothingOutside();
    void versionOrder_data();
    void versionOrder();
    void checksum();
    void signature_data();
    void signature();
    void installerChecks();
    void signatureBindsTheVersion_data();
    void signatureBindsTheVersion();
    void addresses_data();
    void addresses();

private:
    // One temporary directory for all slots; files in it are overwritten by name from test to
    // test.
    QTemporaryDir m_dir;
};

void tst_Upgrade::descriptor_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("checksum");
    QTest::addColumn<bool>("forced");

    // The descriptor is read as four lines in fixed order: version, location, checksum, force
    // flag.
    const QByteArray tail = "LOCATION=setup.sh\nCHECKSUM=0123abcd\n";
    // Against the running version, 1.1 and 1.04 give 0, while 1.03 and 1.02 give 1; 2 is given for
    // malformed descriptors.
    QTest::newRow("newer, forced") << "VERSION=1.1\n" + tail + "FORCE_UPGRADE=1\n" << 0 << "1.1" << "setup.sh"
                                   << "0123abcd" << true;
    // A first line without the VERSION= prefix is taken as the version.
    QTest::newRow("bare version line") << "1.1\n" + tail + "FORCE_UPGRADE=0\n" << 0 << "1.1" << "setup.sh"
                                       << "0123abcd" << false;
    QTest::newRow("CRLF line ends") << QByteArray("VERSION=1.04\r\nLOCATION=setup.sh\r\nCHECKSUM=0123abcd\r\n"
                                                  "FORCE_UPGRADE=1\r\n")
                                    << 0 << "1.04" << "setup.sh" << "0123abcd" << true;
    // Only exactly "1" forces; a trailing blank makes it not forced.
    QTest::newRow("force with a blank") << "VERSION=1.1\n" + tail + "FORCE_UPGRADE=1 \n" << 0 << "1.1" << "setup.sh"
                                        << "0123abcd" << false;
    QTest::newRow("force zero, no final newline") << "VERSION=1.1\n" + tail + "FORCE_UPGRADE=0" << 0 << "1.1"
                                                  << "setup.sh" << "0123abcd" << false;
    QTest::newRow("same version") << "VERSION=1.03\n" + tail + "FORCE_UPGRADE=1\n" << 1 << "1.03" << "setup.sh"
                                  << "0123abcd" << true;
    // Lines after the fourth are ignored, so the second VERSION never counts.
    QTest::newRow("further lines ignored") << "VERSION=1.02\n" + tail + "x\nVERSION=9\n" << 1 << "1.02"
                                           << "setup.sh" << "0123abcd" << false;
    QTest::newRow("three lines") << "VERSION=1.1\n" + tail << 2 << "" << "" << "" << false;
    // An empty version makes the descriptor unusable, yet the other fields are still parsed.
    QTest::newRow("empty version") << "VERSION=\n" + tail + "FORCE_UPGRADE=0\n" << 2 << "" << "setup.sh"
                                   << "0123abcd" << false;
    // The name becomes a path in the download folder.
    for (const char *name : {"../x", "a/b", "a\\b", "..", ".", ""}) {
        QTest::addRow("location \"%s\"", name)
            << "VERSION=1.1\nLOCATION=" + QByteArray(name) + "\nCHECKSUM=0123abcd\nFORCE_UPGRADE=0\n" << 2 << "1.1"
            << QString::fromLatin1(name) << "0123abcd" << false;
    }
}

void tst_Upgrade::descriptor()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("version.txt"));
    writeFile(path, content);
    Upgrade upgrade;
    upgrade.setDescriptorPath(path);
    QTEST(upgrade.readDescriptor(), "result");
    QTEST(upgrade.newVersion(), "version");
    QTEST(upgrade.installLocation(), "location");
    QTEST(upgrade.installChecksum(), "checksum");
    QTEST(upgrade.isForceUpgrade(), "forced");
    QFETCH(int, result);
    // A non-empty error string goes with Unusable, and only with it.
    QCOMPARE(upgrade.errorString().isEmpty(), result != Upgrade::Unusable);
}

void tst_Upgrade::missingDescriptor()
{
    Upgrade upgrade;
    upgrade.setDescriptorPath(m_dir.filePath(QStringLiteral("none.txt")));
    // A file that cannot be read counts as unusable.
    QCOMPARE(upgrade.readDescriptor(), int(Upgrade::Unusable));
}

void tst_Upgrade::secondReadSeesTheNewDescriptor()
{
    // Fetched anew for each check: the second descriptor must not be read
    // through the lines of the first.
    const QString path = m_dir.filePath(QStringLiteral("reread.txt"));
    Upgrade upgrade;
    upgrade.setDescriptorPath(path);
    writeFile(path, "VERSION=1.02\nLOCATION=old.sh\nCHECKSUM=aa\nFORCE_UPGRADE=0\n");
    QCOMPARE(upgrade.readDescriptor(), int(Upgrade::UpToDate));
    writeFile(path, "VERSION=1.04\nLOCATION=new.sh\nCHECKSUM=bb\nFORCE_UPGRADE=1\n");
    QCOMPARE(upgrade.readDescriptor(), int(Upgrade::NewerVersion));
    QCOMPARE(upgrade.newVersion(), QStringLiteral("1.04"));
    QCOMPARE(upgrade.installLocation(), QStringLiteral("new.sh"));
    QVERIFY(upgrade.isForceUpgrade());
}

// A newer descriptor removes an installer left from before at its location in the private folder,
// and a location that leaves the folder is refused before anything is deleted.
void tst_Upgrade::leftOverInstallerGoesButNothingOutside()
{
    Upgrade upgrade;
    const QString path = m_dir.filePath(QStringLiteral("leftover.txt"));
    upgrade.setDescriptorPath(path);

    writeFile(upgrade.tempDir() + QStringLiteral("/setup.sh"), "old");
    writeFile(path, "VERSION=1.04\nLOCATION=setup.sh\nCHECKSUM=aa\nFORCE_UPGRADE=0\n");
    QCOMPARE(upgrade.readDescriptor(), int(Upgrade::NewerVersion));
    QVERIFY(!QFile::exists(upgrade.tempDir() + QStringLiteral("/setup.sh")));

    // A file beside the private folder, named through "..".
    const QString victimName = QFileInfo(upgrade.tempDir()).fileName() + QStringLiteral("-victim");
    // A sibling of the private folder, so "../<name>" from inside it would name exactly this file.
    const QString victim = QFileInfo(upgrade.tempDir()).dir().filePath(victimName);
    writeFile(victim, "keep");
    writeFile(path, "VERSION=1.04\nLOCATION=../" + victimName.toUtf8() + "\nCHECKSUM=aa\nFORCE_UPGRADE=0\n");
    QCOMPARE(upgrade.readDescriptor(), int(Upgrade::Unusable));
    QVERIFY(QFile::exists(victim));
    QFile::remove(victim);
}

void tst_Upgrade::versionOrder_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("available");
    QTest::addColumn<bool>("newer");
    // Compared as text: "1.1" beats "1.03" because '1' > '0' at the third character.
    QTest::newRow("1.1") << "1.03" << "1.1" << true;
    QTest::newRow("1.04") << "1.03" << "1.04" << true;
    // A longer version with the same start counts as newer.
    QTest::newRow("longer with the same start") << "1.03" << "1.03.1" << true;
    QTest::newRow("1.02") << "1.03" << "1.02" << false;
    QTest::newRow("same") << "1.03" << "1.03" << false;
    QTest::newRow("0.99") << "1.03" << "0.99" << false;
    // Text order, not numbers: a release 1.10 after 1.9 is not newer.
    QTest::newRow("1.10 after 1.9") << "1.9" << "1.10" << false;
}

void tst_Upgrade::versionOrder()
{
    QFETCH(QString, current);
    QFETCH(QString, available);
    QTEST(Upgrade::isNewer(current, available), "newer");
}

void tst_Upgrade::checksum()
{
    const QByteArray data = "#!/bin/sh\necho hi\n";
    const QString file = m_dir.filePath(QStringLiteral("installer.sh"));
    writeFile(file, data);
    const QString path = m_dir.filePath(QStringLiteral("sum.txt"));
    Upgrade upgrade;
    upgrade.setDescriptorPath(path);

    writeFile(path, "VERSION=1.04\nLOCATION=installer.sh\nCHECKSUM=" + md5Hex(data) + "\nFORCE_UPGRADE=0\n");
    // Its result is not checked here; the run is only needed to load the checksum.
    upgrade.readDescriptor();
    QVERIFY(upgrade.checkInstallFile(file));
    // A missing installer fails the check.
    QVERIFY(!upgrade.checkInstallFile(m_dir.filePath(QStringLiteral("absent.sh"))));

    writeFile(path, "VERSION=1.04\nLOCATION=installer.sh\nCHECKSUM=" + md5Hex(data).toUpper() + "\nFORCE_UPGRADE=0\n");
    upgrade.readDescriptor();
    // The comparison is case-sensitive against the lowercase digest, so an uppercase checksum
    // fails.
    QVERIFY(!upgrade.checkInstallFile(file));
}

void tst_Upgrade::signature_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("valid");
    const QByteArray installer = "#!/bin/sh\necho installing\n";
    QTest::newRow("valid") << installer << "" << true;
    // An empty installer still has a valid signature over zero bytes.
    QTest::newRow("valid, empty file") << QByteArray() << "" << true;
    QTest::newRow("file changed") << installer << "file" << false;
    QTest::newRow("signature changed") << installer << "signature" << false;
    QTest::newRow("signature cut short") << installer << "short" << false;
    QTest::newRow("other key") << installer << "key" << false;
    QTest::newRow("key cut short") << installer << "short key" << false;
}

void tst_Upgrade::signature()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, change);
    TestKey key;
    TestKey other;
    QByteArray signature = key.sign(message);
    QByteArray publicKey = key.publicKey();
    QByteArray content = message;
    // Each change breaks one input: a newline added to the file, one bit of byte 10 flipped, the
    // signature cut to 63 bytes, another key, or a key of 31 bytes.
    if (change == QLatin1String("file"))
        content += '\n';
    else if (change == QLatin1String("signature"))
        signature[10] = char(signature[10] ^ 1);
    else if (change == QLatin1String("short"))
        signature.chop(1);
    else if (change == QLatin1String("key"))
        publicKey = other.publicKey();
    else if (change == QLatin1String("short key"))
        publicKey.chop(1);
    const QString file = m_dir.filePath(QStringLiteral("signed.sh"));
    writeFile(file, content);
    // The raw signature and the raw 32-byte key are checked against the file's bytes.
    QTEST(Upgrade::verifySignature(file, signature, publicKey), "valid");
}

void tst_Upgrade::installerChecks()
{
    // Both checks, with the key of the setting; the answer names the check
    // that failed.
    TestKey key;
    // The public key is given in base64 through this variable, and it replaces the built-in one.
    qputenv("ORVANE_UPGRADE_KEY", key.publicKey().toBase64());
    const QByteArray data = "#!/bin/sh\necho installing\n";
    const QString file = m_dir.filePath(QStringLiteral("checked.sh"));
    writeFile(file, data);
    const QString path = m_dir.filePath(QStringLiteral("checked.txt"));
    writeFile(path, "VERSION=1.04\nLOCATION=checked.sh\nCHECKSUM=" + md5Hex(data) + "\nFORCE_UPGRADE=0\n");
    Upgrade upgrade;
    upgrade.setDescriptorPath(path);
    QCOMPARE(upgrade.readDescriptor(), int(Upgrade::NewerVersion));

    // An empty answer means both checks passed and the installer may run.
    QCOMPARE(upgrade.verifyInstaller(file, key.sign(statement(QStringLiteral("1.04"), data))), QString());
    QVERIFY(upgrade.verifyInstaller(file, QByteArray()).contains(QLatin1String("no signature")));
    QVERIFY(upgrade.verifyInstaller(file, TestKey().sign(data)).contains(QLatin1String("signature is not valid")));
    writeFile(file, data + "rm -rf ~\n");
    // The file changed after the checksum was taken, and the answer names the checksum.
    QVERIFY(upgrade.verifyInstaller(file, key.sign(data)).contains(QLatin1String("checksum")));

    // Without the setting, the built-in release key decides.
    qunsetenv("ORVANE_UPGRADE_KEY");
    writeFile(file, data);
    // The test key is not the built-in release key, so its signature is refused.
    QVERIFY(upgrade.verifyInstaller(file, key.sign(data)).contains(QLatin1String("signature is not valid")));
}

void tst_Upgrade::signatureBindsTheVersion_data()
{
    QTest::addColumn<QString>("signedVersion");   // the version the release was signed as
    QTest::addColumn<QString>("claimed");         // the descriptor's VERSION
    QTest::addColumn<bool>("rawSignature");       // signed the installer's bytes only
    QTest::addColumn<QString>("told");            // empty: installs
    // The running version is 1.03: a correctly signed release at or below it is refused as "not
    // newer".
    QTest::newRow("newer release as signed") << "1.05" << "1.05" << false << "";
    QTest::newRow("older signed release claimed newer") << "1.02" << "1.05" << false << "signature is not valid";
    // The statement is rebuilt with the claimed 1.04, and the signature over 1.03 does not match
    // it.
    QTest::newRow("this version claimed newer") << "1.03" << "1.04" << false << "signature is not valid";
    // A signature over the raw bytes alone does not match the statement and is refused.
    QTest::newRow("signature of the bytes alone") << "1.05" << "1.05" << true << "signature is not valid";
    QTest::newRow("signed as older, claimed as such") << "1.02" << "1.02" << false << "not newer";
    QTest::newRow("signed as this version") << "1.03" << "1.03" << false << "not newer";
}

// An older, correctly signed installer offered under a newer version in
// the (unsigned) descriptor must not install, nor any release that is not
// newer than the running viewer.
void tst_Upgrade::signatureBindsTheVersion()
{
    QFETCH(QString, signedVersion);
    QFETCH(QString, claimed);
    QFETCH(bool, rawSignature);
    QFETCH(QString, told);
    TestKey key;
    qputenv("ORVANE_UPGRADE_KEY", key.publicKey().toBase64());
    // The version is part of the bytes, so each row's installer differs and so does its checksum.
    const QByteArray data = "#!/bin/sh\necho installing " + signedVersion.toUtf8() + "\n";
    const QString file = m_dir.filePath(QStringLiteral("bound.sh"));
    writeFile(file, data);
    const QString path = m_dir.filePath(QStringLiteral("bound.txt"));
    // The checksum always matches, so only the signature and the version decide; the force flag is
    // set and does not get around either.
    writeFile(path, "VERSION=" + claimed.toUtf8() + "\nLOCATION=bound.sh\nCHECKSUM=" + md5Hex(data) + "\nFORCE_UPGRADE=1\n");
    Upgrade upgrade;
    upgrade.setDescriptorPath(path);
    // For claimed versions at or below 1.03 this reports no newer version, yet verifyInstaller
    // still runs and gives its own reason.
    upgrade.readDescriptor();
    const QByteArray signature = key.sign(rawSignature ? data : statement(signedVersion, data));
    const QString why = upgrade.verifyInstaller(file, signature);
    if (told.isEmpty())
        QCOMPARE(why, QString());
    else
        QVERIFY2(why.contains(told), qPrintable(why));
    // Cleared so that later slots fall back to the built-in key.
    qunsetenv("ORVANE_UPGRADE_KEY");
}

void tst_Upgrade::addresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://download.orvane.net/dl/tolvex/x.sh" << true;
    // Loopback over https is allowed, with the same rule as any other host.
    QTest::newRow("https loopback") << "https://127.0.0.1:4443/dl/tolvex/x.sh" << true;
    // Code comes only over a verified channel, not even from loopback.
    QTest::newRow("http") << "http://download.orvane.net/dl/tolvex/x.sh" << false;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/dl/tolvex/x.sh" << false;
    QTest::newRow("file") << "file:///tmp/x.sh" << false;
    QTest::newRow("ftp") << "ftp://download.orvane.net/x.sh" << false;
    // https with an empty host is refused.
    QTest::newRow("no host") << "https:///x.sh" << false;
}

void tst_Upgrade::addresses()
{
    QFETCH(QString, url);
    QTEST(Upgrade::addressAllowed(QUrl(url)), "allowed");
}

// The tests use no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_Upgrade)
#include "tst_upgrade.moc"
