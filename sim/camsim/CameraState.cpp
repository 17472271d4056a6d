/*
 * Keeps the simulated camera's whole memory as one JSON object built from defaults(), optionally
 * overlaid by a state file in load(), and read back through text(), number(), section() and
 * list(). Every setter replaces a value in that object and at once rewrites the file through
 * save(). save() writes nothing until load() has given it a path, so load() must run before the
 * first change for changes to be kept. A file that does not exist yet is created by the first
 * save. The clock helpers turn the stored timezone into the time the camera reports.
 */
#include "CameraState.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Builds one entry of the "devices" list: a name with its status text, which may be a state such
// as "off" or a reading such as "21".
QJsonObject device(const char *name, const char *status)
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("status"), QString::fromUtf8(status)}};
}

// Builds one access point of the "sites" list. Encryption and signal stay a JSON bool and number,
// unlike the network section's strings.
QJsonObject site(const char *ssid, bool encrypted, int signal, const char *key)
{
    return {{QStringLiteral("ssid"), QString::fromUtf8(ssid)},
            {QStringLiteral("encryption"), encrypted},
            {QStringLiteral("signal"), signal},
            {QStringLiteral("key"), QString::fromUtf8(key)}};
}

// Builds one entry of the "defence" list, with every field kept as a string.
QJsonObject range(const char *week, const char *begin, const char *end, const char *situation, const char *id)
{
    return {{QStringLiteral("week"), QString::fromUtf8(week)}, {QStringLiteral("begin"), QString::fromUtf8(begin)},
            {QStringLiteral("end"), QString::fromUtf8(end)}, {QStringLiteral("situation"), QString::fromUtf8(situation)},
            {QStringLiteral("id"), QString::fromUtf8(id)}};
}

// Builds one entry of the "scenes" list: an id string and the device settings it applies, as
// given.
QJsonObject scene(const char *id, const QJsonArray &members)
{
    return {{QStringLiteral("id"), QString::fromUtf8(id)}, {QStringLiteral("members"), members}};
}

} // namespace

CameraState::CameraState() : m_root(defaults()) {}

QJsonObject CameraState::defaults()
{
    // Today's UTC date is put in front of the recording times below, so the default card holds
    // recordings from the day the defaults were built.
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy/MM/dd"));
    return QJsonObject{
        {"identity", QJsonObject{{"sn", "OC1000123456"}, {"name", "Camera"}, {"model", "OC-100"}, {"group", "Home"},
                                 {"fw_version", "1.2.0"}, {"new_fw_version", "1.3.0"}, {"hw_version", "2.0"},
                                 {"email", ""}, {"device_server", ""}}},
        {"network", QJsonObject{{"con_type", "wireless"}, {"ip", "192.168.1.64"}, {"mask", "255.255.255.0"},
                                {"gateway", "192.168.1.1"}, {"dns", "192.168.1.1"}, {"dns2", "8.8.8.8"},
                                {"mac", "00:1A:2B:3C:4D:5E"}, {"ssid", "HomeNet"}, {"signal", "78"},
                                {"pppoe", "0"}, {"pppoe_username", ""}}},
        // The access points the camera sees; "key" is the simulated
        // network's own key, checked by add_wireless_profile.
        {"sites", QJsonArray{site("HomeNet", true, 78, "homenet-key"), site("Cafe", false, 40, ""),
                             site("Neighbour", true, 15, "neighbour-key")}},
        {"status", QJsonObject{{"live", 0}, {"recording", 0}, {"playback", 0}, {"mjpgrelay", 0}, {"rebooting", 0},
                               {"new_fw_found", 0}, {"storage", 1}, {"osd_state", 1}, {"priv_mode", 0},
                               {"wired_state", 0}, {"wireless_state", 8}, {"light_state", 0}, {"sd_state", 0},
                               {"freq", 50}, {"mirror_flip", 0}}},
        // Another viewer of the camera: while it views live or plays back,
        // the camera reports that as busy ("live"/"playback" 1) to everyone.
        {"other_viewer", QJsonObject{{"live", 0}, {"playback", 0}}},
        {"record_config", QJsonObject{{"trigger_mode", 0}, {"recording_mode", 1}, {"enable_osd", 1}, {"muxaudio", 1}}},
        {"encoder", QJsonObject{{"bitsrate", 2}, {"resolution", 3}, {"muxaudio", 1}, {"fps", "15"}}},
        {"capabilities", QJsonObject{{"major", "1"}, {"minor", "2"}, {"model", "OC-100"}, {"Wired", "1"},
                                     {"Wireless", "1"}, {"LED", "1"}, {"PTZ", "1"}, {"PIN", "0"}, {"SERIAL", "0"},
                                     {"WDT", "1"}, {"ZWave", "1"}, {"Alarm", "1"}}},
        {"ftp", QJsonObject{{"ftp_ip", ""}, {"ftp_user_name", ""}, {"ftp_passwd", ""}, {"ftp_flag", "0"}}},
        // What the storage card holds, "yyyy/MM/dd hh:mm:ss".
        {"recordings", QJsonArray{QJsonObject{{"start", now + " 08:00:00"}, {"end", now + " 09:30:00"}},
                                  QJsonObject{{"start", now + " 12:15:00"}, {"end", now + " 12:45:00"}}}},
        {"clock", QJsonObject{{"timezone", "GMT+0"}}},
        {"devices", QJsonArray{device("SensorD1", "off"), device("SensorIR1", "off"), device("Temperature", "21"),
                               device("Humidity", "45"), device("Light1", "off"), device("Light2", "on"),
                               device("Curtain1", "off"), device("Gas Valve", "off")}},
        {"zwave", QJsonObject{{"scene_current", "1"}, {"add_delay_ms", 1500}}},
        {"scenes", QJsonArray{scene("0", {QJsonObject{{"name", "SensorD1"}, {"status", "enable"}},
                                          QJsonObject{{"name", "Light1"}, {"status", "off"}}}),
                              scene("1", {QJsonObject{{"name", "SensorD1"}, {"status", "disable"}},
                                          QJsonObject{{"name", "Light1"}, {"status", "on"}}})}},
        {"defence", QJsonArray{range("12345", "08:00", "18:00", "4", "0"), range("06", "22:00", "23:59", "2", "4")}},
        // Bare JIDs of the accounts bound to the camera: only they may
        // subscribe to it and command it (plus its own account).
        {"owners", QJsonArray{}},
        // Raised alarms, newest last; "interval_s" > 0 raises one that often.
        {"alarm", QJsonObject{{"interval_s", 0}, {"device", "SensorIR1"}}},
        {"alarms", QJsonArray{}},
        {"weibo", QJsonObject{{"token", ""}, {"name", ""}, {"token_time", ""}, {"enable", "0"}, {"interval", ""},
                              {"cycle", ""}, {"text", ""}}},
    };
}

bool CameraState::load(const QString &path, QString *error)
{
    // The path is kept even when the file is missing, so the first later save() creates it.
    m_path = path;
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    // Anything but a top-level object is refused. When the text fails to parse, the parser's own
    // message is reported; a valid array gets the generic message.
    if (!doc.isObject()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                               : QStringLiteral("not a JSON object");
        return false;
    }
    // Sections of the file replace the defaults key by key, so a file may
    // name only what it changes.
    const QJsonObject file = doc.object();
    for (auto it = file.begin(); it != file.end(); ++it) {
        const QJsonValue base = m_root.value(it.key());
        if (base.isObject() && it.value().isObject()) {
            QJsonObject merged = base.toObject();
            const QJsonObject over = it.value().toObject();
            for (auto o = over.begin(); o != over.end(); ++o)
                merged.insert(o.key(), o.value());
            m_root.insert(it.key(), merged);
        } else {
            // This also adds sections the defaults do not have, which root() then exposes.
            m_root.insert(it.key(), it.value());
        }
    }
    return true;
}

bool CameraState::save(QString *error) const
{
    // Before load() there is no path: changes stay in memory and this reports success.
    if (m_path.isEmpty())
        return true;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an
    // interrupted write leaves the previous state file as it was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // It holds the FTP password and the Weibo token: for this user only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The whole root is written each time, indented, even when one key changed.
    f.write(QJsonDocument(m_root).toJson(QJsonDocument::Indented));
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString CameraState::text(const QString &section, const QString &key) const
{
    // A missing section or key yields an undefined value: "" here and 0 in number().
    const QJsonValue v = m_root.value(section).toObject().value(key);
    // Numbers are read as integers, so a stored 78 comes back as "78". Booleans and other
    // non-strings give an empty string.
    return v.isDouble() ? QString::number(v.toInt()) : v.toString();
}

int CameraState::number(const QString &section, const QString &key) const
{
    const QJsonValue v = m_root.value(section).toObject().value(key);
    // Strings are parsed, so "78" gives 78 and a non-numeric string gives 0. This lets sections
    // mix "signal": "78" with "freq": 50.
    return v.isString() ? v.toString().toInt() : v.toInt();
}

void CameraState::set(const QString &section, const QString &key, const QJsonValue &value)
{
    // toObject() returns a copy, empty if the section is absent or not an object, so the changed
    // copy must be stored back. A non-object section is thus replaced by an object holding only
    // this key.
    QJsonObject s = m_root.value(section).toObject();
    s.insert(key, value);
    m_root.insert(section, s);
    save();
}

void CameraState::setSection(const QString &section, const QJsonObject &values)
{
    // The old section is dropped entirely, so keys missing from values are gone, unlike with
    // set().
    m_root.insert(section, values);
    save();
}

void CameraState::setList(const QString &name, const QJsonArray &list)
{
    m_root.insert(name, list);
    save();
}

bool CameraState::parseTimezone(const QString &zone, int *hours)
{
    // Accepts only "GMT", a sign and one or two digits: "GMT+8" and "GMT-5" match, while "GMT8",
    // "UTC+1" and "GMT+100" do not.
    static const QRegularExpression k_zone(QStringLiteral("^GMT([+-])(\\d{1,2})$"));
    const QRegularExpressionMatch m = k_zone.match(zone);
    if (!m.hasMatch())
        return false;
    const int value = m.captured(2).toInt();
    // Offsets above 14 hours are refused, e.g. "GMT+15", and on failure *hours is left untouched.
    // Otherwise the sign is applied separately, so "GMT-5" sets -5 and "GMT+0" sets 0.
    if (value > 14)
        return false;
    *hours = m.captured(1) == QLatin1String("-") ? -value : value;
    return true;
}

QString CameraState::systemTime() const
{
    int hours = 0;
    // An unparsable timezone leaves hours at 0, so the camera then reports UTC instead of failing.
    parseTimezone(text(QStringLiteral("clock"), QStringLiteral("timezone")), &hours);
    // The offset shifts the UTC time itself: with "GMT+8", 28800 seconds are added before
    // formatting, so 01:30 UTC is reported as 09:30.
    return QDateTime::currentDateTimeUtc().addSecs(hours * 3600).toString(QStringLiteral("MMddhhmmyyyy.ss"));
}
