// The command catalogue: one line per camera command, each naming its
// class, action and parameters in document order.
#include "BCP.h"

#include <QDebug>

#include "LogRedactor.h"

namespace {

// Command class names; each travels in the outgoing subject and content extension, and each
// matches a dispatch name in messageReceived.
const QString k_settings = QStringLiteral("settings");
const QString k_streamings = QStringLiteral("streamings");
const QString k_weibo = QStringLiteral("sina_weibo");
const QString k_zwave = QStringLiteral("zwave");

// Integers travel as plain decimal text, and negative values keep their leading minus.
QString num(int value)
{
    return QString::number(value);
}

// Element names are Latin-1 literals written exactly as given, case included, so "SSID" and "ssid"
// would be different elements.
BcpParam p(const char *name, const QString &value)
{
    return {QString::fromLatin1(name), value};
}

} // namespace

// --- settings -------------------------------------------------------------

void BCP::sendDeviceInfo(const QString &jid) { send(jid, k_settings, QStringLiteral("device_info")); }
// Commands without parameters send a request that holds only the action element.
void BCP::sendGetDeviceCap(const QString &jid) { send(jid, k_settings, QStringLiteral("get_device_cap")); }
void BCP::sendSdFormat(const QString &jid) { send(jid, k_settings, QStringLiteral("sd_format")); }
void BCP::sendDeviceReboot(const QString &jid) { send(jid, k_settings, QStringLiteral("device_reboot")); }

void BCP::sendSetTimezone(const QString &jid, int offsetHours)
{
    // QString::number already puts a minus before negative values, so only non-negative offsets
    // get an explicit plus: 8 gives "GMT+8", 0 gives "GMT+0", -5 gives "GMT-5".
    const QString zone = QStringLiteral("GMT%1%2").arg(offsetHours >= 0 ? QStringLiteral("+") : QString()).arg(offsetHours);
    send(jid, k_settings, QStringLiteral("set_timezone"), {p("timezone", zone)});
}

void BCP::sendChangePassword(const QString &jid, const QString &user, const QString &password,
                             const QString &new_password, const QString &email)
{
    // Old and new passwords go into the body as plain element text, in this order; nothing is
    // logged on this path.
    send(jid, k_settings, QStringLiteral("change_password"),
         {p("user", user), p("password", password), p("new_password", new_password), p("email", email)});
}

void BCP::sendSetDeviceServer(const QString &jid, const QString &device_server)
{
    send(jid, k_settings, QStringLiteral("set_device_server"), {p("device_server", device_server)});
}

void BCP::sendFwChecking(const QString &jid) { send(jid, k_settings, QStringLiteral("device_do_fwchecking")); }
void BCP::sendFwUpdate(const QString &jid) { send(jid, k_settings, QStringLiteral("device_do_fwupdate")); }

void BCP::sendSetRecordingFtp(const QString &jid, const QString &ftp_ip, const QString &ftp_user_name,
                              const QString &ftp_passwd, const QString &ftp_flag)
{
    // All four FTP values, the flag included, are passed through as text without checks.
    send(jid, k_settings, QStringLiteral("set_recording_ftp"),
         {p("ftp_ip", ftp_ip), p("ftp_user_name", ftp_user_name), p("ftp_passwd", ftp_passwd),
          p("ftp_flag", ftp_flag)});
}

void BCP::sendFtpInfoRequest(const QString &jid) { send(jid, k_settings, QStringLiteral("ftp_info_request")); }

void BCP::sendGetWirelessSitelist(const QString &jid)
{
    send(jid, k_settings, QStringLiteral("get_wireless_sitelist"));
}

void BCP::sendAddWirelessProfile(const QString &jid, const QString &ssid, const QString &password)
{
    // The network name and password are written under the capitalised names "SSID" and "Password".
    send(jid, k_settings, QStringLiteral("add_wireless_profile"), {p("SSID", ssid), p("Password", password)});
}

void BCP::sendSetPrivMode(const QString &jid, const QString &priv_mode)
{
    // The cached flag is set before the request is sent, and only for a camera already in the
    // table; no record is created. Any text other than "1" stores false. A later status answer
    // overwrites the flag through readStatus.
    if (DeviceRecord *record = deviceRecord(jid))
        record->priv_mode = priv_mode == QLatin1String("1");
    send(jid, k_settings, QStringLiteral("set_priv_mode"), {p("priv_mode", priv_mode)});
}

// --- streamings -----------------------------------------------------------

void BCP::sendStreamStart(const QString &jid, const QString &url, const QString &to_jid)
{
    // to_jid names the stream's destination; both values are passed through unchanged.
    send(jid, k_streamings, QStringLiteral("stream_start"), {p("url", url), p("to_jid", to_jid)});
}

void BCP::sendStreamStop(const QString &jid, const QString &url)
{
    send(jid, k_streamings, QStringLiteral("stream_stop"), {p("url", url)});
}

void BCP::sendStreamSeek(const QString &jid, const QString &seek_time)
{
    send(jid, k_streamings, QStringLiteral("stream_seek"), {p("seek_time", seek_time)});
}

void BCP::sendStreamRecordStart(const QString &jid) { send(jid, k_streamings, QStringLiteral("stream_record_start")); }
void BCP::sendStreamRecordStop(const QString &jid) { send(jid, k_streamings, QStringLiteral("stream_record_stop")); }

void BCP::sendStreamRecordSetup(const QString &jid, int trigger_mode, int recording_mode, int enable_osd,
                                int muxaudio)
{
    // The four settings are sent as decimal text in this fixed order.
    send(jid, k_streamings, QStringLiteral("stream_record_setup"),
         {p("trigger_mode", num(trigger_mode)), p("recording_mode", num(recording_mode)),
          p("enable_osd", num(enable_osd)), p("muxaudio", num(muxaudio))});
}

void BCP::sendRecordingDlStart(const QString &jid, const QString &to_jid, int dl_all, const QString &start_time,
                               const QString &end_time)
{
    // dl_all travels as decimal text; the start and end times are sent as given.
    send(jid, k_streamings, QStringLiteral("stream_recording_dl_start"),
         {p("to_jid", to_jid), p("dl_all", num(dl_all)), p("start_time", start_time), p("end_time", end_time)});
}

void BCP::sendRecordingDlStop(const QString &jid, const QString &to_jid)
{
    send(jid, k_streamings, QStringLiteral("stream_recording_dl_stop"), {p("to_jid", to_jid)});
}

void BCP::sendRecordSearchValidTimes(const QString &jid)
{
    // parseStreamings forwards the answer to this action whole through
    // streamRecordSearchValidTimesResponse.
    send(jid, k_streamings, QStringLiteral("stream_record_search_valid_times"));
}

void BCP::sendVideoFps(const QString &jid, const QString &fps)
{
    send(jid, k_streamings, QStringLiteral("stream_video_fps"), {p("fps", fps)});
}

void BCP::sendVideoBitsrate(const QString &jid, int bitsrate)
{
    send(jid, k_streamings, QStringLiteral("stream_video_bitsrate"), {p("bitsrate", num(bitsrate))});
}

void BCP::sendVideoResolution(const QString &jid, int resolution)
{
    send(jid, k_streamings, QStringLiteral("stream_video_resolution"), {p("resolution", num(resolution))});
}

void BCP::sendPtz(const QString &jid, int direction)
{
    // The direction code is sent as a decimal number, as received.
    send(jid, k_streamings, QStringLiteral("stream_ptz"), {p("direction", num(direction))});
}

void BCP::sendMuxAudio(const QString &jid, int muxaudio)
{
    send(jid, k_streamings, QStringLiteral("stream_muxaudio"), {p("muxaudio", num(muxaudio))});
}

void BCP::sendLightLed(const QString &jid, const QString &state)
{
    send(jid, k_streamings, QStringLiteral("stream_light_led"), {p("state", state)});
}

void BCP::sendSetOsdState(const QString &jid, const QString &osd_state)
{
    // Same caching rule as priv_mode: the flag is set only for a known camera, and only "1" means
    // true.
    if (DeviceRecord *record = deviceRecord(jid))
        record->osd_state = osd_state == QLatin1String("1");
    send(jid, k_streamings, QStringLiteral("stream_set_osd_state"), {p("osd_state", osd_state)});
}

void BCP::sendMirrorFlip(const QString &jid, int mirror_flip)
{
    // The integer is cached as given, with no range check, before the request goes out.
    if (DeviceRecord *record = deviceRecord(jid))
        record->mirror_flip = mirror_flip;
    // Action names are sent exactly as written, "vedio" included.
    send(jid, k_streamings, QStringLiteral("stream_vedio_mirror_flip"), {p("mirror_flip", num(mirror_flip))});
}

void BCP::sendVideoFreq(const QString &jid, const QString &freq)
{
    // toInt yields 0 for non-numeric text, so "abc" caches freq 0 while the raw text still goes to
    // the camera.
    if (DeviceRecord *record = deviceRecord(jid))
        record->freq = freq.toInt();
    send(jid, k_streamings, QStringLiteral("stream_vedio_freq"), {p("freq", freq)});
}

// --- sina_weibo -----------------------------------------------------------

void BCP::sendStartWeibo(const QString &jid, const QString &access_token, const QString &name,
                         const QString &token_time, const QString &frequecy_seconds,
                         const QString &length_seconds, const QString &string)
{
    // Built with requestDocument and sent through sendBody rather than send, so that the body
    // exists as a value that can be logged first.
    const QString body = requestDocument(QStringLiteral("start_weibo"),
                                         {p("access_token", access_token), p("name", name),
                                          p("token_time", token_time), p("frequecy_seconds", frequecy_seconds),
                                          p("length_seconds", length_seconds), p("string", string)});
    // The access token is a credential: the debug copy is redacted.
    qDebug().noquote() << QStringLiteral("Message:%1").arg(LogRedactor::redact(body));
    // The camera receives the unredacted body, token included.
    sendBody(jid, k_weibo, body);
}

void BCP::sendStopWeibo(const QString &jid)
{
    const QString body = requestDocument(QStringLiteral("stop_weibo"), {});
    // Stop and status requests carry no parameters and are logged unredacted.
    qDebug().noquote() << QStringLiteral("Message:%1").arg(body);
    sendBody(jid, k_weibo, body);
}

void BCP::sendStatusWeibo(const QString &jid)
{
    const QString body = requestDocument(QStringLiteral("status_weibo"), {});
    qDebug().noquote() << QStringLiteral("Message:%1").arg(body);
    sendBody(jid, k_weibo, body);
}

// --- zwave ----------------------------------------------------------------

void BCP::sendZwave(const QString &jid, const QString &toJid, const QString &kind, const QString &data)
{
    // The body comes from zwaveDocument rather than requestDocument; answers return through
    // bcpZwaveResponse as raw documents.
    sendBody(jid, k_zwave, zwaveDocument(toJid, kind, data));
}
