// The store of remembered accounts over accounts.xml, with its passwords in
// a real secret store (run under tests/support/with-keyring).
#include "SecretStore.h"
#include "accountsCache.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Waits on the secret store (a D-Bus service): generous, for a loaded
// machine and the sanitizer build.
constexpr int k_waitMs = 30000;

// Returns an empty array both for a missing file and for an empty one. firstRun therefore checks
// existence separately before comparing with QByteArray().
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A failed open is recorded as a test failure and returns from this helper only; the calling
    // test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Every form a password could take in the file.
QList<QByteArray> passwordForms(const QString &name, const QString &password)
{
    // The plain UTF-8 text, its Base64, and the scrambled form keyed by the account name. The
    // tests check that none of these appears in accounts.xml.
    return {password.toUtf8(), password.toUtf8().toBase64(), accountsCache::scramble(password, name).toLatin1()};
}

} // namespace

// init() gives each test a fresh temporary directory with no accounts.xml. Holders are children of
// the test object, so they outlive the test that made them and are deleted only with the object.
class TestAccountStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRun();
    void replaceMovesToEnd();
    void shortNameReplacesLongForm_data();
    void shortNameReplacesLongForm();
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void weiboRemovalLeavesAccounts();
    void boundCameraPasswordKeptApart();
    void corruptFileKeptAside();
    void twoHoldersLoseNothing();
    void fileIsPrivate();
    void oldScrambledFileMigrated();
    void scramblingIsItsOwnInverse_data();
    void scramblingIsItsOwnInverse();
    void oldBackslashFoldersReadNative();
    void secretStoreProbe();
    void captureDirsStayWithTheirRecord_data();
    void captureDirsStayWithTheirRecord();
    void captureDirsOfUnknownRecordAddNothing();
    void weiboRecordKeepsItsCaptureDirs();

private:
    // Always the same name inside the current test's directory, so every holder made during one
    // test shares this file.
    QString path() const { return m_dir->filePath(QStringLiteral("accounts.xml")); }
    // A fresh holder over the test's file, as a new process would have.
    accountsCache *holder() { return new accountsCache(path(), new SecretStore, this); }
    static QString passwordOf(accountsCache *store, const QString &name);
    // The answer under the key `name` to what `request` asks.
    static QString passwordOf(accountsCache *store, const QString &name, const std::function<void()> &request);
    // The remembered password of the camera bound to a Weibo record.
    static QString cameraPasswordOf(accountsCache *store, const QString &uid);
    // The no-keyring run sets ORVANE_TEST_NO_KEYRING to a non-empty value; unset or empty means a
    // keyring run.
    bool keyringRun() const { return qEnvironmentVariableIsEmpty("ORVANE_TEST_NO_KEYRING"); }

    // Owned here: made in init() and deleted in cleanup().
    QTemporaryDir *m_dir = nullptr;
};

// The camera's answer arrives under the key weiboCameraKey(uid), not under uid itself, so the wait
// below matches on that key.
QString TestAccountStore::cameraPasswordOf(accountsCache *store, const QString &uid)
{
    return passwordOf(store, accountsCache::weiboCameraKey(uid), [store, uid] { store->requestWeiboCameraPassword(uid); });
}

QString TestAccountStore::passwordOf(accountsCache *store, const QString &name)
{
    return passwordOf(store, name, [store, name] { store->requestPassword(name); });
}

// The spy is connected before request() runs, so an answer emitted during the call is still
// caught. Answers for other keys are skipped; the first answer whose first argument equals name is
// returned.
QString TestAccountStore::passwordOf(accountsCache *store, const QString &name, const std::function<void()> &request)
{
    QSignalSpy ready(store, &accountsCache::passwordReady);
    request();
    // If no answer comes within k_waitMs, this text is returned. It equals no password a test
    // expects, so a timeout shows up as a failed comparison.
    QString password = QStringLiteral("<no answer>");
    QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &answer : qAsConst(ready)) {
                if (answer.at(0).toString() == name) {
                    password = answer.at(1).toString();
                    return true;
                }
            }
            return false;
        },
        k_waitMs);
    return password;
}

void TestAccountStore::init()
{
    qputenv("ORVANE_SERVICE_DOMAIN", "orvane.test");
    qputenv("ORVANE_DEFAULT_SERVER", "xmpp.orvane.test");
    m_dir = new QTemporaryDir;
}

void TestAccountStore::cleanup()
{
    // Deleting the QTemporaryDir removes the directory with its file. Holders from the finished
    // test stay alive but point at a removed path.
    delete m_dir;
    m_dir = nullptr;
}

void TestAccountStore::firstRun()
{
    accountsCache *store = holder();
    QVERIFY(!QFile::exists(path()));
    // load() on a missing file succeeds and creates it empty.
    QVERIFY(store->load());
    QVERIFY(QFile::exists(path()));
    QCOMPARE(readFile(path()), QByteArray());
    QVERIFY(store->accounts().isEmpty());
    QCOMPARE(store->lastKind(), QString());

    // The first save writes the indented form, and "/data/dl" gains a trailing slash.
    store->addAccount(QStringLiteral("123456"), QString(), QStringLiteral("/data/dl"), QStringLiteral("/data/snap/"));
    QCOMPARE(readFile(path()), QByteArray("<accounts>\n"
                                          "  <account>\n"
                                          "    <bareJid>123456</bareJid>\n"
                                          "    <password/>\n"
                                          "    <Local_Dir>/data/dl/</Local_Dir>\n"
                                          "    <Snap_Dir>/data/snap/</Snap_Dir>\n"
                                          "  </account>\n"
                                          "</accounts>\n"));
    QCOMPARE(store->lastKind(), QStringLiteral("account"));
    QCOMPARE(store->downloadDir(QStringLiteral("123456")), QStringLiteral("/data/dl/"));
    QCOMPARE(store->snapshotDir(QStringLiteral("123456")), QStringLiteral("/data/snap/"));
    QCOMPARE(store->downloadDir(QStringLiteral("654321")), QString());
}

void TestAccountStore::replaceMovesToEnd()
{
    accountsCache *store = holder();
    store->addAccount(QStringLiteral("111111"), QString(), QStringLiteral("/a/"), QStringLiteral("/a/"));
    store->addWeiboAccount(QStringLiteral("sina_77"), QStringLiteral("Bo"), QString(), QStringLiteral("srv"),
                           QStringLiteral("222222@orvane.test"));
    store->addAccount(QStringLiteral("333333"), QString(), QStringLiteral("/c/"), QStringLiteral("/c/"));
    QCOMPARE(store->lastKind(), QStringLiteral("account"));
    // Adding an existing name drops the old record and appends the new one. The order becomes
    // 333333 then 111111, with exactly two <account> elements, and the Weibo record is not listed
    // by accounts().
    store->addAccount(QStringLiteral("111111"), QString(), QStringLiteral("/new/"), QStringLiteral("/new/"));
    QCOMPARE(store->accounts(), (QStringList{QStringLiteral("333333"), QStringLiteral("111111")}));
    QCOMPARE(store->downloadDir(QStringLiteral("111111")), QStringLiteral("/new/"));
    QCOMPARE(readFile(path()).count("<account>"), 2);

    // Re-adding the same uid replaces the name, server and bound JID, and makes the Weibo record
    // the last one written.
    store->addWeiboAccount(QStringLiteral("sina_77"), QStringLiteral("Bo2"), QString(), QStringLiteral("srv2"),
                           QStringLiteral("222222@orvane.test"));
    QCOMPARE(store->lastKind(), QStringLiteral("sina_account"));
    QCOMPARE(store->weiboNames(), QStringList{QStringLiteral("Bo2")});
    QCOMPARE(store->weiboUid(QStringLiteral("Bo2")), QStringLiteral("sina_77"));
    QCOMPARE(store->weiboServer(QStringLiteral("sina_77")), QStringLiteral("srv2"));
    QCOMPARE(store->weiboBoundJid(QStringLiteral("sina_77")), QStringLiteral("222222@orvane.test"));
}

void TestAccountStore::shortNameReplacesLongForm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("replaced");
    // A stored full JID under the test's domain or server, or the same short name, is replaced by
    // "123456". A foreign domain, or a name that merely starts with it, is kept beside the new
    // one.
    QTest::newRow("name@domain") << QStringLiteral("123456@orvane.test") << true;
    QTest::newRow("name@server") << QStringLiteral("123456@xmpp.orvane.test") << true;
    QTest::newRow("same name") << QStringLiteral("123456") << true;
    QTest::newRow("other domain") << QStringLiteral("123456@elsewhere.test") << false;
    QTest::newRow("longer name") << QStringLiteral("1234567") << false;
}

void TestAccountStore::shortNameReplacesLongForm()
{
    QFETCH(QString, stored);
    QFETCH(bool, replaced);
    // Written before the holder exists, and load() is never called: addAccount works against the
    // file as it stands on disk, as the kept rows show.
    writeFile(path(), QStringLiteral("<accounts><account><bareJid>%1</bareJid><password/><Local_Dir>/o/</Local_Dir>"
                                     "<Snap_Dir>/o/</Snap_Dir></account></accounts>")
                          .arg(stored)
                          .toUtf8());
    accountsCache *store = holder();
    store->addAccount(QStringLiteral("123456"), QString(), QStringLiteral("/n/"), QStringLiteral("/n/"));
    const QStringList expected = replaced ? QStringList{QStringLiteral("123456")}
                                          : QStringList{stored, QStringLiteral("123456")};
    QCOMPARE(store->accounts(), expected);
}

void TestAccountStore::passwordRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << QStringLiteral("Secr3t-pw");
    QTest::newRow("non-ascii") << QString::fromUtf8("pässwört-密码");
}

void TestAccountStore::passwordRoundTrip()
{
    QFETCH(QString, password);
    const QString name = QStringLiteral("123456");
    {
        accountsCache *store = holder();
        // The first password is replaced by the second. The loop below checks that the older one
        // left no trace in the file.
        store->addAccount(name, QStringLiteral("an-older-one"), QStringLiteral("/d/"), QStringLiteral("/s/"));
        store->addAccount(name, password, QStringLiteral("/d/"), QStringLiteral("/s/"));
        QCOMPARE(passwordOf(store, name), password);
    }
    // Another holder, as the next start would be.
    accountsCache *next = holder();
    // A new holder reads the password back from the secret store, since the file holds only
    // <password/>.
    QVERIFY(next->load());
    QCOMPARE(passwordOf(next, name), password);
    // A name never stored still gets an answer, an empty string, rather than no signal.
    QCOMPARE(passwordOf(next, QStringLiteral("999999")), QString());
    const QByteArray file = readFile(path());
    QVERIFY(file.contains("<password/>"));
    for (const QString &secret : {password, QStringLiteral("an-older-one")}) {
        // An empty password is skipped because every byte array contains the empty array.
        if (secret.isEmpty())
            continue;
        for (const QByteArray &form : passwordForms(name, secret))
            QVERIFY2(!file.contains(form), form.constData());
    }
}

void TestAccountStore::weiboRemovalLeavesAccounts()
{
    // Written by hand, without indentation: a save rewrites it in the
    // store's own form.
    writeFile(path(), "<accounts><account><bareJid>sina_5</bareJid><password/><Local_Dir/><Snap_Dir/></account>"
                      "<account><bareJid>123456</bareJid><password/><Local_Dir/><Snap_Dir/></account></accounts>");
    accountsCache *store = holder();
    // remove() of a name that only an <account> record has leaves that record alone. The file is
    // still saved, now in the indented form.
    store->remove(QStringLiteral("sina_5"));
    QCOMPARE(store->accounts(), (QStringList{QStringLiteral("sina_5"), QStringLiteral("123456")}));
    QVERIFY(readFile(path()).startsWith("<accounts>\n  <account>\n"));

    store->remove(QStringLiteral("123456"));
    QCOMPARE(store->accounts(), QStringList{QStringLiteral("sina_5")});
    store->addWeiboAccount(QStringLiteral("sina_5"), QStringLiteral("Wei"), QString(), QStringLiteral("s"),
                           QString());
    // Removing the uid drops only the Weibo record; the <account> record of the same name stays.
    store->remove(QStringLiteral("sina_5"));
    QVERIFY(store->weiboNames().isEmpty());
    QCOMPARE(store->accounts(), QStringList{QStringLiteral("sina_5")});
}

// The password of the camera a Weibo account bound is remembered with the
// record, never in the file; forgetting the camera or removing the record
// forgets it, and the account's own password stays as it was.
void TestAccountStore::boundCameraPasswordKeptApart()
{
    const QString uid = QStringLiteral("sina_9");
    const QString camera = QStringLiteral("222222@orvane.test");
    accountsCache *store = holder();
    // Binding a camera fails while no Weibo record of that uid exists.
    QVERIFY(!store->setWeiboCamera(uid, camera, QStringLiteral("cam-secret")));
    store->addWeiboAccount(uid, QStringLiteral("Wei"), QStringLiteral("acct-pw"), QStringLiteral("srv"), QString());
    // A new record has no camera password, and the answer is an empty string.
    QCOMPARE(cameraPasswordOf(store, uid), QString());
    QVERIFY(store->setWeiboCamera(uid, camera, QStringLiteral("cam-secret")));
    // Read back through the same holder: after the write, in its order.
    QCOMPARE(cameraPasswordOf(store, uid), QStringLiteral("cam-secret"));
    // The camera password is kept in the secret store only, never in the file.
    QVERIFY(!readFile(path()).contains("cam-secret"));

    accountsCache *next = holder();
    QVERIFY(next->load());
    QCOMPARE(next->weiboBoundJid(uid), camera);
    QCOMPARE(cameraPasswordOf(next, uid), QStringLiteral("cam-secret"));
    // The account's own password lives under weiboKey(uid), apart from the camera's key, and
    // binding a camera leaves it as it was.
    QCOMPARE(passwordOf(next, accountsCache::weiboKey(uid), [next, uid] { next->requestWeiboPassword(uid); }),
             QStringLiteral("acct-pw"));

    // Empty JID and password unbind the camera and forget its password.
    QVERIFY(next->setWeiboCamera(uid, QString(), QString()));
    QCOMPARE(next->weiboBoundJid(uid), QString());
    QCOMPARE(cameraPasswordOf(next, uid), QString());
    QVERIFY(next->setWeiboCamera(uid, camera, QStringLiteral("cam-secret-2")));
    // remove() forgets the camera password too, so re-adding the same uid starts without one.
    next->remove(uid);
    // A record of the same uid made again has no camera password left over.
    next->addWeiboAccount(uid, QStringLiteral("Wei"), QStringLiteral("acct-pw"), QStringLiteral("srv"), camera);
    QCOMPARE(cameraPasswordOf(next, uid), QString());
}

void TestAccountStore::corruptFileKeptAside()
{
    const QByteArray damaged = "<accounts><account><bareJid>123456</bareJid><passw";
    writeFile(path(), damaged);
    accountsCache *store = holder();
    // A parse failure returns false and moves the damaged file to accounts.xml.bad. damagedFile()
    // names where the bytes now are.
    QVERIFY(!store->load());
    QCOMPARE(store->damagedFile(), path() + QStringLiteral(".bad"));
    QCOMPARE(readFile(path() + QStringLiteral(".bad")), damaged);
    QVERIFY(store->accounts().isEmpty());

    // The next save writes a fresh accounts.xml and leaves the .bad copy untouched.
    store->addAccount(QStringLiteral("654321"), QString(), QStringLiteral("/d/"), QStringLiteral("/s/"));
    QCOMPARE(readFile(path() + QStringLiteral(".bad")), damaged);
    QCOMPARE(store->accounts(), QStringList{QStringLiteral("654321")});
    // A later successful load clears damagedFile().
    QVERIFY(store->load());
    QVERIFY(store->damagedFile().isEmpty());

    // A file that cannot even be set aside is never overwritten.
    QFile::remove(path() + QStringLiteral(".bad"));
    writeFile(path(), damaged);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("accounts.xml.bad")));
    // The "x" inside makes accounts.xml.bad a non-empty directory, so the damaged file cannot be
    // renamed onto it.
    QDir(path() + QStringLiteral(".bad")).mkdir(QStringLiteral("x"));
    accountsCache *other = holder();
    QVERIFY(!other->load());
    // When setting the file aside fails, damagedFile() names the file itself, and later saves
    // leave it byte for byte as it was.
    QCOMPARE(other->damagedFile(), path());
    other->addAccount(QStringLiteral("777777"), QString(), QStringLiteral("/d/"), QStringLiteral("/s/"));
    QCOMPARE(readFile(path()), damaged);
}

// Two holders write the same file in turn. Each save must merge with what is on disk, or the other
// holder's records would be lost.
void TestAccountStore::twoHoldersLoseNothing()
{
    accountsCache *dialog = holder();
    accountsCache *window = holder();
    QVERIFY(dialog->load());
    QVERIFY(window->load());
    dialog->addAccount(QStringLiteral("111111"), QStringLiteral("pw-1"), QStringLiteral("/1/"), QStringLiteral("/1/"));
    window->addAccount(QStringLiteral("222222"), QString(), QStringLiteral("/2/"), QStringLiteral("/2/"));
    dialog->addAccount(QStringLiteral("333333"), QString(), QStringLiteral("/3/"), QStringLiteral("/3/"));
    // This removes a record that only the other holder added, so window must see it on disk. Its
    // password goes with it, which is why reader's answer is empty.
    window->remove(QStringLiteral("111111"));
    dialog->addWeiboAccount(QStringLiteral("sina_9"), QStringLiteral("Nine"), QString(), QStringLiteral("s"),
                            QString());
    window->addAccount(QStringLiteral("444444"), QString(), QStringLiteral("/4/"), QStringLiteral("/4/"));

    accountsCache *reader = holder();
    QVERIFY(reader->load());
    // The expected list is 222222, 333333 and 444444; 111111 was added and then removed.
    QCOMPARE(reader->accounts(),
             (QStringList{QStringLiteral("222222"), QStringLiteral("333333"), QStringLiteral("444444")}));
    QCOMPARE(reader->weiboNames(), QStringList{QStringLiteral("Nine")});
    QCOMPARE(passwordOf(reader, QStringLiteral("111111")), QString());
}

void TestAccountStore::fileIsPrivate()
{
    writeFile(path(), "<accounts/>");
    // The file starts readable by group and others, so the check below shows that a save narrows
    // it.
    QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther));
    accountsCache *store = holder();
    store->addAccount(QStringLiteral("123456"), QString(), QStringLiteral("/d/"), QStringLiteral("/s/"));
    // The User bits appear because QFile::permissions reports them for the current user, who owns
    // the file. Group and other bits must be gone.
    const QFileDevice::Permissions expected = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadUser | QFileDevice::WriteUser;
    QCOMPARE(QFile::permissions(path()), expected);
    // A first run's empty file too.
    QFile::remove(path());
    // A file created by a first-run load gets the same owner-only mode.
    QVERIFY(holder()->load());
    QCOMPARE(QFile::permissions(path()), expected);
}

// An old file keeps its password scrambled in <password>. load() still serves it, then moves it to
// the secret store and rewrites the file with <password/>. That happens asynchronously, hence the
// timed retry.
void TestAccountStore::oldScrambledFileMigrated()
{
    // "abc" under the key "123456": each byte XOR the key's, then Base64.
    QCOMPARE(accountsCache::scramble(QStringLiteral("abc"), QStringLiteral("123456")), QStringLiteral("UFBQ"));
    writeFile(path(), "<accounts><account><bareJid>123456</bareJid><password>UFBQ</password>"
                      "<Local_Dir>C:\\Orvane\\download\\</Local_Dir><Snap_Dir>C:\\Orvane\\snapshot\\</Snap_Dir>"
                      "</account></accounts>");
    accountsCache *store = holder();
    // The Windows-style folders in this file do not stop the migration.
    QVERIFY(store->load());
    QCOMPARE(passwordOf(store, QStringLiteral("123456")), QStringLiteral("abc"));
    // Once the secret store has it, the file no longer does.
    QTRY_VERIFY_WITH_TIMEOUT(!readFile(path()).contains("UFBQ"), k_waitMs);
    // The scrambled text is replaced by an empty element, not dropped, matching the form every
    // save writes.
    QVERIFY(readFile(path()).contains("<password/>"));

    accountsCache *next = holder();
    QVERIFY(next->load());
    QCOMPARE(passwordOf(next, QStringLiteral("123456")), QStringLiteral("abc"));
}

void TestAccountStore::scramblingIsItsOwnInverse_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("key");
    QTest::newRow("ascii") << QStringLiteral("Secr3t-pw") << QStringLiteral("123456");
    QTest::newRow("non-ascii") << QString::fromUtf8("密码-ß") << QStringLiteral("123456");
    // Covers a key longer than the password and an empty key; both must survive the round trip.
    QTest::newRow("key longer") << QStringLiteral("ab") << QStringLiteral("sina_1234567");
    QTest::newRow("empty key") << QStringLiteral("plain") << QString();
}

void TestAccountStore::scramblingIsItsOwnInverse()
{
    QFETCH(QString, password);
    QFETCH(QString, key);
    QCOMPARE(accountsCache::unscramble(accountsCache::scramble(password, key), key), password);
}

void TestAccountStore::oldBackslashFoldersReadNative()
{
    writeFile(path(), "<accounts><account><bareJid>123456</bareJid><password/>"
                      "<Local_Dir>D:\\Videos\\cam</Local_Dir><Snap_Dir>/home/u/snap</Snap_Dir>"
                      "</account></accounts>");
    accountsCache *store = holder();
    QVERIFY(store->load());
    // Backslashes read as forward slashes, and both folders gain a trailing slash.
    QCOMPARE(store->downloadDir(QStringLiteral("123456")), QStringLiteral("D:/Videos/cam/"));
    QCOMPARE(store->snapshotDir(QStringLiteral("123456")), QStringLiteral("/home/u/snap/"));
}

// Run twice: with the keyring, and as tst_accountstore_nokeyring without
// any secret store, where nothing new is remembered and the store says so.
void TestAccountStore::secretStoreProbe()
{
    // The same test body expects opposite results in the two runs, depending only on the
    // environment variable.
    const bool keyring = keyringRun();
    writeFile(path(), "<accounts><account><bareJid>123456</bareJid><password>UFBQ</password>"
                      "<Local_Dir/><Snap_Dir/></account></accounts>");
    accountsCache *store = holder();
    QSignalSpy unavailable(store->secrets(), &SecretStore::unavailable);
    QSignalSpy probed(store->secrets(), &SecretStore::probed);
    // probe() reports through probed(bool), whose argument says whether a secret store answered.
    store->secrets()->probe();
    QVERIFY(probed.wait(k_waitMs));
    QCOMPARE(probed.at(0).at(0).toBool(), keyring);
    QCOMPARE(store->secrets()->isAvailable(), keyring);
    // The old file's password serves this run either way.
    QVERIFY(store->load());
    // A password read from an old scrambled file is served in both runs, with or without a secret
    // store.
    QCOMPARE(passwordOf(store, QStringLiteral("123456")), QStringLiteral("abc"));
    // A new one is remembered only in the secret store; without one it is
    // remembered nowhere, and the store said so once.
    store->addAccount(QStringLiteral("654321"), QStringLiteral("Secr3t-pw"), QString(), QString());
    // Without a secret store the new password is kept nowhere, so reading it back gives an empty
    // string.
    QCOMPARE(passwordOf(store, QStringLiteral("654321")), keyring ? QStringLiteral("Secr3t-pw") : QString());
    // unavailable is emitted once for this unsaved password, and never in the keyring run.
    QCOMPARE(unavailable.count(), keyring ? 0 : 1);
    for (const QByteArray &form : passwordForms(QStringLiteral("654321"), QStringLiteral("Secr3t-pw")))
        QVERIFY(!readFile(path()).contains(form));
}

// An older file: two accounts (one under its full JID) and a Weibo record
// without folders of its own.
static const QByteArray k_threeRecords =
    "<accounts>"
    "<account><bareJid>111111</bareJid><password>UFBQ</password>"
    "<Local_Dir>/a/dl/</Local_Dir><Snap_Dir>/a/snap/</Snap_Dir></account>"
    "<sina_account><UID>sina_77</UID><name>Bo</name><password/><server>srv</server>"
    "<boundJid>222222@orvane.test</boundJid></sina_account>"
    "<account><bareJid>333333@orvane.test</bareJid><password/>"
    "<Local_Dir>/c/dl/</Local_Dir><Snap_Dir>/c/snap/</Snap_Dir></account>"
    "</accounts>";

// kind is the record element that lastKind() must report after the write: "account" or
// "sina_account".
void TestAccountStore::captureDirsStayWithTheirRecord_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("oldDownload");
    QTest::addColumn<QString>("kind");
    QTest::newRow("account") << QStringLiteral("111111") << QStringLiteral("/a/dl/") << QStringLiteral("account");
    QTest::newRow("account stored with its domain")
        << QStringLiteral("333333") << QStringLiteral("/c/dl/") << QStringLiteral("account");
    // The Weibo record has no folders yet, so its old download folder is empty.
    QTest::newRow("weibo account") << QStringLiteral("sina_77") << QString() << QStringLiteral("sina_account");
}

// setCaptureDirs changes only the folders of the one record it finds. It keeps the record's stored
// name, other fields and password, and adds no record.
void TestAccountStore::captureDirsStayWithTheirRecord()
{
    QFETCH(QString, identifier);
    QFETCH(QString, oldDownload);
    QFETCH(QString, kind);
    writeFile(path(), k_threeRecords);
    accountsCache *store = holder();
    QVERIFY(store->load());
    QCOMPARE(store->downloadDir(identifier), oldDownload);

    // "/new//dl" is stored as "/new/dl/": the doubled slash is collapsed and a trailing slash
    // added.
    QVERIFY(store->setCaptureDirs(identifier, QStringLiteral("/new//dl"), QStringLiteral("/new/snap/")));
    QCOMPARE(store->lastKind(), kind);
    // Read back by another holder, as the next start does.
    accountsCache *next = holder();
    QVERIFY(next->load());
    QCOMPARE(next->downloadDir(identifier), QStringLiteral("/new/dl/"));
    QCOMPARE(next->snapshotDir(identifier), QStringLiteral("/new/snap/"));
    // Every other record keeps its own, and no record was added.
    const QStringList others{QStringLiteral("111111"), QStringLiteral("333333"), QStringLiteral("sina_77")};
    // Listed in the same order as the identifiers above, so index i gives each record's own
    // folder.
    const QStringList ownDownloads{QStringLiteral("/a/dl/"), QStringLiteral("/c/dl/"), QString()};
    for (int i = 0; i < others.size(); ++i) {
        if (others.at(i) != identifier)
            QCOMPARE(next->downloadDir(others.at(i)), ownDownloads.at(i));
    }
    QStringList names = next->accounts();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("111111"), QStringLiteral("333333@orvane.test")}));
    QCOMPARE(next->weiboNames(), QStringList{QStringLiteral("Bo")});
    QCOMPARE(next->weiboBoundJid(QStringLiteral("sina_77")), QStringLiteral("222222@orvane.test"));
    // The remembered password is left as it was.
    QCOMPARE(passwordOf(store, QStringLiteral("111111")),
             accountsCache::unscramble(QStringLiteral("UFBQ"), QStringLiteral("111111")));
}

// Names no record matches: the bound camera's JID user "222222", a Weibo uid not stored, and an
// empty string. Each must return false and write nothing.
void TestAccountStore::captureDirsOfUnknownRecordAddNothing()
{
    writeFile(path(), k_threeRecords);
    accountsCache *store = holder();
    QVERIFY(store->load());
    // The bound camera's name, a Weibo user not stored, and no name at all.
    for (const QString &identifier : {QStringLiteral("222222"), QStringLiteral("sina_78"), QString()}) {
        // The lookup does not fall back to a near match such as a bound JID.
        QVERIFY(!store->setCaptureDirs(identifier, QStringLiteral("/x/"), QStringLiteral("/y/")));
        QCOMPARE(store->downloadDir(identifier), QString());
    }
    accountsCache *next = holder();
    QVERIFY(next->load());
    QCOMPARE(next->accounts(), (QStringList{QStringLiteral("111111"), QStringLiteral("333333@orvane.test")}));
    // No attempt wrote its folders to the file.
    QVERIFY(!readFile(path()).contains("/x/"));
}

// A repeated sign-in rewrites the Weibo record but must carry over the folders set in between.
void TestAccountStore::weiboRecordKeepsItsCaptureDirs()
{
    accountsCache *store = holder();
    store->addWeiboAccount(QStringLiteral("sina_77"), QStringLiteral("Bo"), QString(), QStringLiteral("srv"),
                           QString());
    QVERIFY(store->setCaptureDirs(QStringLiteral("sina_77"), QStringLiteral("/w/dl/"), QStringLiteral("/w/snap/")));
    // Signing in again (and binding a camera) writes the record anew.
    store->addWeiboAccount(QStringLiteral("sina_77"), QStringLiteral("Bo"), QString(), QStringLiteral("srv2"),
                           QStringLiteral("222222@orvane.test"));
    // Folders set through setCaptureDirs survive addWeiboAccount, which passes no folders of its
    // own.
    QCOMPARE(store->downloadDir(QStringLiteral("sina_77")), QStringLiteral("/w/dl/"));
    QCOMPARE(store->snapshotDir(QStringLiteral("sina_77")), QStringLiteral("/w/snap/"));
    // In the saved record the folders follow boundJid, and the server is now srv2.
    QCOMPARE(readFile(path()), QByteArray("<accounts>\n"
                                          "  <sina_account>\n"
                                          "    <UID>sina_77</UID>\n"
                                          "    <name>Bo</name>\n"
                                          "    <password/>\n"
                                          "    <server>srv2</server>\n"
                                          "    <boundJid>222222@orvane.test</boundJid>\n"
                                          "    <Local_Dir>/w/dl/</Local_Dir>\n"
                                          "    <Snap_Dir>/w/snap/</Snap_Dir>\n"
                                          "  </sina_account>\n"
                                          "</accounts>\n"));
}

// A QCoreApplication without a GUI. Its event loop delivers the secret store's signals during the
// spy waits and timed retries.
QTEST_GUILESS_MAIN(TestAccountStore)
#include "tst_accountstore.moc"
