/*
 * Keeps the accounts that signed in as an XML document read from and written back to one file,
 * with passwords held in a SecretStore rather than in the file. Each changing method first calls
 * load() to re-read the file, then edits the DOM, and save() writes it whole through QSaveFile.
 * When load() finds scrambled passwords from an older file, it keeps them in m_oldPasswords and
 * starts writing them to the secret store. Once such a write succeeds, the handler set up in the
 * constructor reloads and saves. Password requests go through request(), and the answer always
 * arrives later through passwordReady.
 */
#include "accountsCache.h"

#include "AppPaths.h"
#include "SecretStore.h"
#include "ServiceConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

namespace {

const QString k_root = QStringLiteral("accounts");
const QString k_account = QStringLiteral("account");
const QString k_sina = QStringLiteral("sina_account");
const QString k_bareJid = QStringLiteral("bareJid");
const QString k_password = QStringLiteral("password");
const QString k_localDir = QStringLiteral("Local_Dir");
const QString k_snapDir = QStringLiteral("Snap_Dir");
const QString k_wallCameras = QStringLiteral("Wall_Cameras");
const QString k_uid = QStringLiteral("UID");
const QString k_name = QStringLiteral("name");
const QString k_server = QStringLiteral("server");
const QString k_boundJid = QStringLiteral("boundJid");

// Reads the first child element of that name; a record without that child gives empty text, so a
// missing element and an empty one read the same.
QString textOf(const QDomElement &record, const QString &child)
{
    return record.firstChildElement(child).text();
}

// The names one user of the service may be stored under: as typed, or
// with either service domain behind it (older files).
QStringList sameUserNames(const QString &name)
{
    // For "alice" this gives "alice", "alice@" plus serviceDomain(), and "alice@" plus
    // defaultServer(), in that order.
    return {name, name + QLatin1Char('@') + ServiceConfig::serviceDomain(),
            name + QLatin1Char('@') + ServiceConfig::defaultServer()};
}

// Replaces the text of a record's child, appending the child when the
// record has none (a Weibo record before its folders were chosen).
void setChildText(QDomDocument &doc, QDomElement &record, const QString &child, const QString &text)
{
    // Every existing child node is removed before the new text goes in, so the element holds at
    // most one text node. Empty text leaves the element in place but empty.
    QDomElement element = record.firstChildElement(child);
    if (element.isNull())
        element = record.appendChild(doc.createElement(child)).toElement();
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    if (!text.isEmpty())
        element.appendChild(doc.createTextNode(text));
}

// Each byte is XORed with the key byte at i modulo the key length: 5 bytes with a 2-byte key use
// key bytes 0,1,0,1,0. An empty key returns the bytes unchanged and never divides by zero. XOR
// undoes itself, so scramble and unscramble share this.
QByteArray xorWithKey(QByteArray bytes, const QByteArray &key)
{
    if (key.isEmpty())
        return bytes;
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes.at(i) ^ key.at(i % key.size()));
    return bytes;
}

} // namespace

// Passes a null store, so the other constructor creates and owns one.
accountsCache::accountsCache(QObject *parent)
    : accountsCache(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("accounts.xml")), nullptr, parent)
{
}

accountsCache::accountsCache(const QString &filePath, SecretStore *secrets, QObject *parent)
    : QObject(parent), m_path(filePath), m_secrets(secrets)
{
    // A store that has no parent is adopted and deleted with the cache; a store that already has a
    // parent stays with it.
    if (!m_secrets)
        m_secrets = new SecretStore(this);
    else if (!m_secrets->parent())
        m_secrets->setParent(this);
    connect(m_secrets, &SecretStore::passwordRead, this, &accountsCache::onPasswordRead);
    connect(m_secrets, &SecretStore::written, this, [this](const QString &key, bool ok) {
        // Acts only on successful writes of keys that takeOldPasswords began moving in this run
        // and still holds. Writes from addAccount and similar calls fail this test, because those
        // methods drop the key from m_oldPasswords first.
        if (!ok || !m_moving.contains(key) || !m_oldPasswords.contains(key))
            return;
        m_oldPasswords.remove(key);
        // The secret store holds it now: take it out of the file at once
        // rather than at the next change.
        if (load())
            save();
    });
}

// Adds the prefix only once: "123" becomes "sina_123", and "sina_123" stays as it is.
QString accountsCache::weiboKey(const QString &uid)
{
    return uid.startsWith(QLatin1String("sina_")) ? uid : QStringLiteral("sina_") + uid;
}

QString accountsCache::weiboCameraKey(const QString &uid)
{
    // For example, "123" gives "sina_123/camera".
    return weiboKey(uid) + QStringLiteral("/camera");
}

QString accountsCache::scramble(const QString &password, const QString &key)
{
    // The Base64 output is plain ASCII, so Latin-1 holds it without loss.
    return QString::fromLatin1(xorWithKey(password.toUtf8(), key.toUtf8()).toBase64());
}

QString accountsCache::unscramble(const QString &text, const QString &key)
{
    return QString::fromUtf8(xorWithKey(QByteArray::fromBase64(text.toLatin1()), key.toUtf8()));
}

bool accountsCache::load()
{
    const QFileInfo info(m_path);
    // Without the folder, nothing is read or created and the current document stays as it was;
    // this still counts as success.
    if (!info.dir().exists())
        return true;
    // The status is reset before each attempt, so damagedFile() describes only this load.
    m_damaged.clear();
    m_blocked = false;
    // A missing file is written out: save() of a null document creates an empty file. The result
    // is save()'s.
    if (!info.exists()) {
        m_doc.clear();
        return save();
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An existing file that cannot be opened blocks every save, so it is never replaced.
        m_blocked = true;
        m_damaged = m_path;
        return false;
    }
    const QByteArray content = file.readAll();
    file.close();
    m_doc.clear();
    // A file that is empty or holds only whitespace counts as an empty store, not as a damaged
    // one.
    if (content.trimmed().isEmpty())
        return true;
    if (!m_doc.setContent(content, true)) {
        // Keep what the user had; the next save starts a fresh file.
        m_doc.clear();
        const QString aside = m_path + QStringLiteral(".bad");
        // Any earlier .bad file is removed first, because QFile::rename does not overwrite an
        // existing target.
        QFile::remove(aside);
        if (!QFile::rename(m_path, aside)) {
            m_blocked = true;
            m_damaged = m_path;
            return false;
        }
        // m_blocked stays false here, but the load still returns false so the caller can report
        // the damaged file.
        m_damaged = aside;
        return false;
    }
    // Runs only after a successful parse, so the scrambled texts come from this file's contents.
    takeOldPasswords();
    return true;
}

bool accountsCache::save()
{
    if (m_blocked)
        return false;
    // Creates the folder, so a save works before the folder exists.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so readers
    // never see a half-written file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A null document produces an empty file.
    if (!m_doc.isNull())
        file.write(m_doc.toByteArray(2));
    return file.commit();
}

void accountsCache::takeOldPasswords()
{
    struct Kind
    {
        // These are references to the namespace constants, which outlive the loop.
        const QString &tag;
        const QString &keyChild;
        bool weibo;
    };
    // Each record kind pairs the key child with how the secret key is formed.
    for (const Kind &kind : {Kind{k_account, k_bareJid, false}, Kind{k_sina, k_uid, true}}) {
        for (QDomElement r = root().firstChildElement(kind.tag); !r.isNull(); r = r.nextSiblingElement(kind.tag)) {
            QDomElement element = r.firstChildElement(k_password);
            const QString scrambled = element.text();
            if (scrambled.isEmpty())
                continue;
            const QString id = textOf(r, kind.keyChild);
            const QString key = kind.weibo ? weiboKey(id) : id;
            // Unscrambling uses the raw id text, while the secret key differs for Weibo: UID "123"
            // is unscrambled with "123" and stored as "sina_123".
            const QString password = unscramble(scrambled, id);
            // Empties the element in memory, so the next save() leaves the scrambled text out.
            while (element.hasChildNodes())
                element.removeChild(element.firstChild());
            m_oldPasswords.insert(key, password);
            // Each key is written at most once per run, even though every load() finds it again
            // until the file is saved.
            if (!m_moving.contains(key)) {
                m_moving.insert(key);
                m_secrets->write(key, password);
            }
        }
    }
}

QDomElement accountsCache::root() const
{
    const QDomElement r = m_doc.documentElement();
    // When the document element is not <accounts>, every lookup through root() finds nothing.
    return r.tagName() == k_root ? r : QDomElement();
}

QDomElement accountsCache::ensureRoot()
{
    // Any existing document element is returned whatever its tag; <accounts> is created only on an
    // empty document.
    QDomElement r = m_doc.documentElement();
    if (r.isNull()) {
        r = m_doc.createElement(k_root);
        m_doc.appendChild(r);
    }
    return r;
}

QDomElement accountsCache::find(const QString &kind, const QString &keyChild, const QString &value) const
{
    // A linear scan in document order that returns the first record whose key child matches
    // exactly.
    for (QDomElement r = root().firstChildElement(kind); !r.isNull(); r = r.nextSiblingElement(kind)) {
        if (textOf(r, keyChild) == value)
            return r;
    }
    return QDomElement();
}

QDomElement accountsCache::findAccount(const QString &name) const
{
    const QDomElement exact = find(k_account, k_bareJid, name);
    // An empty name skips the domain variants, which would otherwise look for "@domain" names.
    if (!exact.isNull() || name.isEmpty())
        return exact;
    const QStringList names = sameUserNames(name);
    // Returns the first record in file order whose bareJid is any variant of the name.
    for (QDomElement r = root().firstChildElement(k_account); !r.isNull(); r = r.nextSiblingElement(k_account)) {
        if (names.contains(textOf(r, k_bareJid)))
            return r;
    }
    return QDomElement();
}

QDomElement accountsCache::findRecord(const QString &identifier) const
{
    if (identifier.isEmpty())
        return QDomElement();
    // Any identifier containing "sina_" anywhere is looked up as a Weibo UID, by exact text.
    return identifier.contains(QLatin1String("sina_")) ? find(k_sina, k_uid, identifier) : findAccount(identifier);
}

QString accountsCache::childText(const QString &kind, const QString &keyChild, const QString &value,
                                 const QString &child) const
{
    const QDomElement r = find(kind, keyChild, value);
    return r.isNull() ? QString() : textOf(r, child);
}

QStringList accountsCache::texts(const QString &kind, const QString &child) const
{
    QStringList out;
    // Gives one entry per record in file order, including empty strings for records that lack the
    // child.
    for (QDomElement r = root().firstChildElement(kind); !r.isNull(); r = r.nextSiblingElement(kind))
        out << textOf(r, child);
    return out;
}

QDomElement accountsCache::record(const QString &kind, const QStringList &children, const QStringList &values)
{
    QDomElement r = m_doc.createElement(kind);
    // Children and values are paired by index, so values must have at least as many entries as
    // children.
    for (int i = 0; i < children.size(); ++i) {
        QDomElement c = m_doc.createElement(children.at(i));
        if (!values.at(i).isEmpty())
            c.appendChild(m_doc.createTextNode(values.at(i)));
        r.appendChild(c);
    }
    return r;
}

QStringList accountsCache::accounts() const { return texts(k_account, k_bareJid); }

QString accountsCache::captureDir(const QString &identifier, const QString &child) const
{
    const QDomElement r = findRecord(identifier);
    // Stored text goes through AppPaths::nativeDir; without a record the result is empty.
    return r.isNull() ? QString() : AppPaths::nativeDir(textOf(r, child));
}

QString accountsCache::downloadDir(const QString &identifier) const { return captureDir(identifier, k_localDir); }

QString accountsCache::snapshotDir(const QString &identifier) const { return captureDir(identifier, k_snapDir); }

bool accountsCache::setCaptureDirs(const QString &identifier, const QString &downloadDir,
                                   const QString &snapshotDir)
{
    // The result of load() is ignored here; a blocked file still makes save() return false.
    load();
    QDomElement r = findRecord(identifier);
    if (r.isNull())
        return false;
    setChildText(m_doc, r, k_localDir, AppPaths::nativeDir(downloadDir));
    setChildText(m_doc, r, k_snapDir, AppPaths::nativeDir(snapshotDir));
    // Updated records go last, as the store keeps them in that order.
    root().appendChild(r);
    return save();
}

std::optional<QStringList> accountsCache::wallCameras(const QString &identifier) const
{
    const QDomElement r = findRecord(identifier);
    const QDomElement wall = r.isNull() ? QDomElement() : r.firstChildElement(k_wallCameras);
    // A missing element means the cameras were never chosen (nullopt); an empty element gives an
    // empty list.
    if (wall.isNull())
        return std::nullopt;
    return wall.text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool accountsCache::setWallCameras(const QString &identifier, const QStringList &cameras)
{
    load();
    QDomElement r = findRecord(identifier);
    if (r.isNull())
        return false;
    // An empty list leaves an empty element, which reads back as an empty list, not nullopt.
    // Unlike setCaptureDirs, the record keeps its place.
    setChildText(m_doc, r, k_wallCameras, cameras.join(QLatin1Char(' ')));
    return save();
}

void accountsCache::answer(const QString &key, const QString &password)
{
    // Always later, never inside the call: callers connect after asking.
    QTimer::singleShot(0, this, [this, key, password] { emit passwordReady(key, password); });
}

void accountsCache::requestPassword(const QString &name)
{
    // Only an exact bareJid counts as recorded here; the domain variants used by findAccount are
    // not tried.
    request(name, !find(k_account, k_bareJid, name).isNull());
}

void accountsCache::requestWeiboPassword(const QString &uid)
{
    request(weiboKey(uid), !find(k_sina, k_uid, uid).isNull());
}

void accountsCache::request(const QString &key, bool recorded)
{
    // An old password answers even when no record matches. A key already being read starts no
    // second read, because one passwordReady serves every ask.
    if (m_oldPasswords.contains(key)) {
        answer(key, m_oldPasswords.value(key));
    } else if (!recorded) {
        answer(key, QString());
    } else if (!m_reading.contains(key)) {
        m_reading.insert(key);
        m_secrets->read(key);
    }
}

void accountsCache::onPasswordRead(const QString &key, const QString &password, bool ok)
{
    // Ignores reads this object did not start. A failed read falls back to the old password, or to
    // empty.
    if (!m_reading.remove(key))
        return;
    emit passwordReady(key, ok ? password : m_oldPasswords.value(key));
}

void accountsCache::addAccount(const QString &name, const QString &password, const QString &downloadDir,
                               const QString &snapshotDir)
{
    load();
    QDomElement r = ensureRoot();
    const QStringList sameUser = sameUserNames(name);
    QDomElement wall;   // the wall's choice stays with the account
    // Replaces the first record of the same user under any name variant and keeps its Wall_Cameras
    // element.
    for (QDomElement old = r.firstChildElement(k_account); !old.isNull(); old = old.nextSiblingElement(k_account)) {
        const QString oldName = textOf(old, k_bareJid);
        if (!sameUser.contains(oldName))
            continue;
        wall = old.firstChildElement(k_wallCameras);
        r.removeChild(old);
        // When the old record used another variant, that name's secret is removed so no orphaned
        // entry stays behind.
        if (oldName != name) {
            m_oldPasswords.remove(oldName);
            m_secrets->remove(oldName);
        }
        break;
    }
    QDomElement added = record(k_account, {k_bareJid, k_password, k_localDir, k_snapDir},
                               {name, QString(), AppPaths::nativeDir(downloadDir), AppPaths::nativeDir(snapshotDir)});
    if (!wall.isNull())
        added.appendChild(wall);
    r.appendChild(added);
    // Dropping the old copy sends later requests to the secret store.
    m_oldPasswords.remove(name);
    m_secrets->write(name, password);
    save();
}

QStringList accountsCache::weiboNames() const { return texts(k_sina, k_name); }

QString accountsCache::weiboUid(const QString &name) const { return childText(k_sina, k_name, name, k_uid); }

QString accountsCache::weiboName(const QString &uid) const { return childText(k_sina, k_uid, uid, k_name); }

QString accountsCache::weiboServer(const QString &uid) const { return childText(k_sina, k_uid, uid, k_server); }

QString accountsCache::weiboBoundJid(const QString &uid) const
{
    return childText(k_sina, k_uid, uid, k_boundJid);
}

void accountsCache::addWeiboAccount(const QString &uid, const QString &name, const QString &password,
                                    const QString &server, const QString &boundJid)
{
    load();
    QDomElement r = ensureRoot();
    // Only an exact UID match is replaced, and the new record goes last.
    const QDomElement old = find(k_sina, k_uid, uid);
    QDomElement updated =
        record(k_sina, {k_uid, k_name, k_password, k_server, k_boundJid}, {uid, name, QString(), server, boundJid});
    if (!old.isNull()) {
        // The capture folders chosen for this account stay with it.
        for (const QString &dir : {k_localDir, k_snapDir}) {
            if (!old.firstChildElement(dir).isNull())
                setChildText(m_doc, updated, dir, textOf(old, dir));
        }
        r.removeChild(old);
    }
    r.appendChild(updated);
    m_oldPasswords.remove(weiboKey(uid));
    m_secrets->write(weiboKey(uid), password);
    save();
}

bool accountsCache::setWeiboCamera(const QString &uid, const QString &boundJid, const QString &cameraPassword)
{
    load();
    QDomElement r = find(k_sina, k_uid, uid);
    if (r.isNull())
        return false;
    setChildText(m_doc, r, k_boundJid, boundJid);
    // An empty boundJid writes an empty camera password.
    m_secrets->write(weiboCameraKey(uid), boundJid.isEmpty() ? QString() : cameraPassword);
    return save();
}

void accountsCache::requestWeiboCameraPassword(const QString &uid)
{
    // Counts as recorded only while a bound camera is stored, so a record without one is answered
    // empty.
    request(weiboCameraKey(uid), !weiboBoundJid(uid).isEmpty());
}

QString accountsCache::lastKind()
{
    load();
    const QDomElement r = root();
    // lastChildElement() takes any tag, so whatever record kind was stored last is named.
    return r.isNull() ? QString() : r.lastChildElement().tagName();
}

void accountsCache::remove(const QString &identifier)
{
    load();
    const bool weibo = identifier.contains(QLatin1String("sina_"));
    // Only exact matches are removed: an account stored under a domain variant of the name is not
    // found.
    const QDomElement old = weibo ? find(k_sina, k_uid, identifier) : find(k_account, k_bareJid, identifier);
    if (!old.isNull()) {
        root().removeChild(old);
        const QString key = weibo ? weiboKey(identifier) : identifier;
        m_oldPasswords.remove(key);
        m_secrets->remove(key);
        if (weibo)
            m_secrets->remove(weiboCameraKey(identifier));
    }
    // Saves even when nothing matched.
    save();
}
