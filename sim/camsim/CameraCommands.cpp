// What the simulated camera does for each command: one row per action in
// handlers(), one member function per row.
#include "CamSim.h"

#include "ResponseDoc.h"

#include <QDateTime>
#include <QXmlStreamWriter>

#include <QXmppRegistrationManager.h>

#ifdef ORVANE_CAMSIM_STREAMCAM
#include "StreamCamServer.h"
#endif

namespace {

// Command classes passed to send(), so each answer goes back under the class its request belongs
// to.
const QString k_streamings = QStringLiteral("streamings");
const QString k_weibo = QStringLiteral("sina_weibo");

// Builds one name/status entry, the shape used both for the stored device list and for the extra
// scene_current row in get_all_devices.
QJsonObject pair(const QString &name, const QString &status)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("status"), status}};
}

// Linear search by name: returns the index of the first match, or -1 when no entry has that name,
// which the zwave branches read as absent. Duplicate names are not rejected here.
int indexOfDevice(const QJsonArray &devices, const QString &name)
{
    for (int i = 0; i < devices.size(); ++i) {
        if (devices[i].toObject().value(QStringLiteral("name")).toString() == name)
            return i;
    }
    return -1;
}

// Stream address of the preview relay through the service.
bool isPreviewUrl(const QString &url)
{
    // Only the scheme prefix is checked, so any URL beginning with it takes the preview path in
    // onStreamStart and onStreamStop, and everything else takes the live stream path.
    return url.startsWith(QLatin1String("mob://"));
}

// Builds the wireless answer sent at each timed step of onAddWirelessProfile, with ssid and state
// as text elements under one wireless element.
QString wirelessDocument(const QString &ssid, const QString &state)
{
    ResponseDoc d;
    d.w().writeStartElement(QStringLiteral("wireless"));
    d.w().writeTextElement(QStringLiteral("ssid"), ssid);
    d.w().writeTextElement(QStringLiteral("state"), state);
    return d.text();
}

} // namespace

// Maps "class/action" keys to member handlers. The table is a function-local static, built on
// first call and shared by every CamSim. Several keys may point at one handler, as the four
// encoder actions do, so that handler must tell them apart by r.action.
const QHash<QString, CamSim::Handler> &CamSim::handlers()
{
    static const QHash<QString, Handler> k_handlers = {
        {"settings/device_info", &CamSim::onDeviceInfo},
        {"settings/get_device_cap", &CamSim::onGetDeviceCap},
        {"settings/sd_format", &CamSim::onSdFormat},
        {"settings/device_reboot", &CamSim::onDeviceReboot},
        {"settings/set_timezone", &CamSim::onSetTimezone},
        {"settings/change_password", &CamSim::onChangePassword},
        {"settings/set_device_server", &CamSim::onSetDeviceServer},
        {"settings/device_do_fwchecking", &CamSim::onFwChecking},
        {"settings/device_do_fwupdate", &CamSim::onFwUpdate},
        {"settings/set_recording_ftp", &CamSim::onSetRecordingFtp},
        {"settings/ftp_info_request", &CamSim::onFtpInfoRequest},
        {"settings/get_wireless_sitelist", &CamSim::onGetWirelessSitelist},
        {"settings/add_wireless_profile", &CamSim::onAddWirelessProfile},
        {"settings/set_priv_mode", &CamSim::onSetPrivMode},
        {"streamings/stream_start", &CamSim::onStreamStart},
        {"streamings/stream_stop", &CamSim::onStreamStop},
        {"streamings/stream_seek", &CamSim::onStreamSeek},
        {"streamings/stream_record_start", &CamSim::onRecordStart},
        {"streamings/stream_record_stop", &CamSim::onRecordStop},
        {"streamings/stream_record_setup", &CamSim::onRecordSetup},
        {"streamings/stream_recording_dl_start", &CamSim::onRecordingDlStart},
        {"streamings/stream_recording_dl_stop", &CamSim::onRecordingDlStop},
        {"streamings/stream_record_search_valid_times", &CamSim::onRecordSearch},
        {"streamings/stream_video_fps", &CamSim::onEncoder},
        {"streamings/stream_video_bitsrate", &CamSim::onEncoder},
        {"streamings/stream_video_resolution", &CamSim::onEncoder},
        {"streamings/stream_muxaudio", &CamSim::onEncoder},
        {"streamings/stream_ptz", &CamSim::onPtz},
        {"streamings/stream_light_led", &CamSim::onLightLed},
        {"streamings/stream_set_osd_state", &CamSim::onOsdState},
        {"streamings/stream_vedio_mirror_flip", &CamSim::onMirrorFlip},
        {"streamings/stream_vedio_freq", &CamSim::onFreq},
        {"sina_weibo/start_weibo", &CamSim::onStartWeibo},
        {"sina_weibo/stop_weibo", &CamSim::onStopWeibo},
        {"sina_weibo/status_weibo", &CamSim::onStatusWeibo},
    };
    return k_handlers;
}

// Answers under the request's own command class, with the action echoed in the result document;
// the one-argument calls below rely on a default result in the member's declaration.
void CamSim::replyResult(const Request &r, const QString &result)
{
    send(r.from, r.commandClass, resultDocument(result, r.action));
}

// --- settings ----------------------------------------------------------------

void CamSim::onDeviceInfo(const Request &r)
{
    // The action is passed through so the answer names the request it replies to.
    send(r.from, k_settings, deviceInfoDocument(r.action));
}

void CamSim::onGetDeviceCap(const Request &r)
{
    send(r.from, k_settings, capabilityDocument());
}

void CamSim::onSdFormat(const Request &)
{
    // Without storage the request is dropped with no answer and no reboot.
    if (!m_state->number(QStringLiteral("status"), QStringLiteral("storage")))
        return;
    // Formatting empties the card, then the camera restarts.
    setStatus(QStringLiteral("sd_state"), 0);
    // sd_state, recording and the recordings list are all reset before reboot(), so the camera
    // comes back reporting an empty card.
    setStatus(QStringLiteral("recording"), 0);
    m_state->setList(QStringLiteral("recordings"), {});
    reboot();
}

void CamSim::onDeviceReboot(const Request &)
{
    reboot();
}

void CamSim::onSetTimezone(const Request &r)
{
    int hours = 0;
    // parseTimezone only validates here: the parsed hour offset is discarded and the raw parameter
    // text is what gets stored. An unparseable zone is ignored with no answer and no status
    // change.
    if (!CameraState::parseTimezone(r.param("timezone"), &hours))
        return;
    m_state->set(QStringLiteral("clock"), QStringLiteral("timezone"), r.param("timezone"));
    statusChanged();
}

void CamSim::onChangePassword(const Request &r)
{
    const QString newPassword = r.param("new_password");
    // A wrong current password, compared with m_options.password, or an empty new one fails at
    // once with nothing changed.
    if (r.param("password") != m_options.password || newPassword.isEmpty()) {
        send(r.from, k_settings, resultDocument(QStringLiteral("FAILED")));
        return;
    }
    // Both answers go out before the change: the server closes every other
    // session of the account when its password changes, the viewer's
    // included. "FAILED" follows if the server refuses the change.
    send(r.from, k_settings, resultDocument(QStringLiteral("OK")));
    send(r.from, k_settings, resultDocument(QStringLiteral("OK")));
    // Remembered so that a later outcome of the change, such as the FAILED noted above, can reach
    // this viewer.
    m_passwordPeer = r.from;
    // The 300 ms delay lets both OK answers leave before the server is asked for the change;
    // newPassword is captured by value rather than read from r later.
    after(300, [this, newPassword] { m_registration->changePassword(newPassword); });
}

void CamSim::onSetDeviceServer(const Request &r)
{
    // Stored as given, with no check and no answer.
    m_state->set(QStringLiteral("identity"), QStringLiteral("device_server"), r.param("device_server"));
}

void CamSim::onFwChecking(const Request &)
{
    const QString current = m_state->text(QStringLiteral("identity"), QStringLiteral("fw_version"));
    const QString available = m_state->text(QStringLiteral("identity"), QStringLiteral("new_fw_version"));
    // An update is offered only when new_fw_version is non-empty and differs from fw_version:
    // current 1.2 with available 1.3 sets new_fw_found to 1, while both at 1.3 sets it to 0. The
    // outcome is reported through statusChanged, not a direct answer.
    setStatus(QStringLiteral("new_fw_found"), !available.isEmpty() && available != current);
    statusChanged();
}

void CamSim::onFwUpdate(const Request &)
{
    // Needs an earlier onFwChecking that found a newer version; otherwise nothing happens.
    if (!m_state->number(QStringLiteral("status"), QStringLiteral("new_fw_found")))
        return;
    // The new version becomes current and new_fw_found is cleared before reboot, so a check after
    // the restart reports no update.
    m_state->set(QStringLiteral("identity"), QStringLiteral("fw_version"),
                 m_state->text(QStringLiteral("identity"), QStringLiteral("new_fw_version")));
    setStatus(QStringLiteral("new_fw_found"), 0);
    reboot();
}

void CamSim::onSetRecordingFtp(const Request &r)
{
    // All four FTP fields are overwritten, so a field absent from the request is stored as
    // whatever r.param gives for it.
    for (const char *key : {"ftp_ip", "ftp_user_name", "ftp_passwd", "ftp_flag"})
        m_state->set(QStringLiteral("ftp"), QString::fromLatin1(key), r.param(key));
    // This answer goes out under the ftp_response class, not settings.
    send(r.from, QStringLiteral("ftp_response"), resultDocument(QStringLiteral("OK")));
}

void CamSim::onFtpInfoRequest(const Request &r)
{
    ResponseDoc d;
    QXmlStreamWriter &w = d.w();
    w.writeStartElement(QStringLiteral("ftp_info"));
    // Reads back the same four keys that onSetRecordingFtp stores.
    for (const char *key : {"ftp_ip", "ftp_user_name", "ftp_passwd", "ftp_flag"})
        w.writeTextElement(QString::fromLatin1(key), m_state->text(QStringLiteral("ftp"), QString::fromLatin1(key)));
    send(r.from, k_settings, d.text());
}

void CamSim::onGetWirelessSitelist(const Request &r)
{
    // Each access point: name, then "on" for an encrypted network, then the
    // signal quality 0..100.
    ResponseDoc d;
    QXmlStreamWriter &w = d.w();
    w.writeStartElement(QStringLiteral("wireless"));
    w.writeStartElement(QStringLiteral("wirelessinfo"));
    // A site lacking encryption reads as off and one lacking signal as 0, by QJsonValue's defaults
    // for missing values.
    for (const QJsonValue &v : m_state->list(QStringLiteral("sites"))) {
        const QJsonObject site = v.toObject();
        w.writeStartElement(QStringLiteral("ap"));
        w.writeTextElement(QStringLiteral("ssid"), site.value(QStringLiteral("ssid")).toString());
        w.writeTextElement(QStringLiteral("encryption"),
                           site.value(QStringLiteral("encryption")).toBool() ? QStringLiteral("on") : QStringLiteral("off"));
        w.writeTextElement(QStringLiteral("signal"), QString::number(site.value(QStringLiteral("signal")).toInt()));
        w.writeEndElement();
    }
    send(r.from, k_settings, d.text());
}

void CamSim::onAddWirelessProfile(const Request &r)
{
    const QString ssid = r.param("SSID");
    const QString key = r.param("Password");
    bool accepted = false;
    // If several sites share the SSID, the last one decides, since each match overwrites accepted;
    // an SSID not in the list leaves it false.
    for (const QJsonValue &v : m_state->list(QStringLiteral("sites"))) {
        const QJsonObject site = v.toObject();
        if (site.value(QStringLiteral("ssid")).toString() != ssid)
            continue;
        // Open networks accept any key; encrypted ones need the stored key to equal the given
        // Password.
        accepted = !site.value(QStringLiteral("encryption")).toBool()
            || site.value(QStringLiteral("key")).toString() == key;
    }
    // Read now, before any timer can switch networks, so the failure path reports the network the
    // camera had when the request arrived.
    const QString previous = m_state->text(QStringLiteral("network"), QStringLiteral("ssid"));
    const QString from = r.from;
    const auto report = [this, from](const QString &name, const char *state) {
        send(from, k_settings, wirelessDocument(name, QString::fromLatin1(state)));
    };
    // Timeline: CONNECTING at 200 ms; on success REQUESTING_IP at 600 ms and DONE at 1000 ms; on
    // failure WIRELESS_TIMEOUT at 1000 ms and DONE for the previous SSID at 1400 ms.
    after(200, [report, ssid] { report(ssid, "NETWORK_STATE_WIRELESS_CONNECTING"); });
    if (accepted) {
        after(600, [report, ssid] { report(ssid, "NETWORK_STATE_REQUESTING_IP"); });
        // The network fields change only in this last step, so until DONE is sent the state still
        // holds the old network.
        after(1000, [this, report, ssid] {
            m_state->set(QStringLiteral("network"), QStringLiteral("ssid"), ssid);
            m_state->set(QStringLiteral("network"), QStringLiteral("con_type"), QStringLiteral("wireless"));
            setStatus(QStringLiteral("wireless_state"), 8);
            report(ssid, "NETWORK_STATE_DONE");
            statusChanged();
        });
    } else {
        // Wrong key or unknown network: the camera gives up and goes back
        // to the network it had.
        after(1000, [report, ssid] { report(ssid, "NETWORK_STATE_WIRELESS_TIMEOUT"); });
        after(1400, [report, previous] { report(previous, "NETWORK_STATE_DONE"); });
    }
}

void CamSim::onSetPrivMode(const Request &r)
{
    // Only the exact text "1" turns privacy on; any other value, "true" included, turns it off.
    setStatus(QStringLiteral("priv_mode"), r.param("priv_mode") == QLatin1String("1"));
    statusChanged();
}

// --- streamings --------------------------------------------------------------

void CamSim::onStreamStart(const Request &r)
{
    // Privacy mode refuses both the preview relay and the live stream and leaves every status as
    // it was.
    if (m_state->number(QStringLiteral("status"), QStringLiteral("priv_mode"))) {
        replyResult(r, QStringLiteral("privacy"));   // no pictures in privacy mode
        return;
    }
    // The preview relay and the live stream run independently: a viewer of
    // a busy camera gets the pictures while another one views live.
    if (isPreviewUrl(r.param("url"))) {
        // The preview path returns before startStream, so the helpers are not given this stream.
        startPreview();
        changeStatus(r, "mjpgrelay", 1);
        return;
    }
    // false selects the live stream, true in onRecordingDlStart the recorded one; the helpers get
    // the stream before live is reported.
    startStream(false);
    provideToHelpers(r, false);
    changeStatus(r, "live", 1);
}

void CamSim::onStreamStop(const Request &r)
{
    // Stops are routed by the same URL test as starts, so a viewer stops the kind of stream its
    // URL names.
    if (isPreviewUrl(r.param("url"))) {
        stopPreview();
        changeStatus(r, "mjpgrelay", 0);
        return;
    }
    stopStream();
    changeStatus(r, "live", 0);
}

void CamSim::onStreamSeek(const Request &r)
{
    // The text must match this pattern exactly, a slash-separated date and a 24-hour time; any
    // other shape gives an invalid QDateTime and a bad_time answer.
    const QDateTime position = QDateTime::fromString(r.param("seek_time"), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    if (!position.isValid()) {
        replyResult(r, QStringLiteral("bad_time"));
        return;
    }
#ifdef ORVANE_CAMSIM_STREAMCAM
    // Without the streaming build, or with no stream running, only the helpers' playback is moved.
    if (m_stream)
        m_stream->seek(position);
#endif
    seekForHelpers(position);
    replyResult(r);
}

void CamSim::onRecordStart(const Request &r)
{
    // Recording needs storage; with none the viewer gets no_storage and the status stays
    // unchanged.
    if (!m_state->number(QStringLiteral("status"), QStringLiteral("storage"))) {
        replyResult(r, QStringLiteral("no_storage"));
        return;
    }
    changeStatus(r, "recording", 1);
}

void CamSim::onRecordStop(const Request &r)
{
    changeStatus(r, "recording", 0);
}

void CamSim::onRecordSetup(const Request &r)
{
    // Each field is stored as an integer, so missing or non-numeric text becomes 0.
    for (const char *key : {"trigger_mode", "recording_mode", "enable_osd", "muxaudio"})
        m_state->set(QStringLiteral("record_config"), QString::fromLatin1(key), r.param(key).toInt());
    replyResult(r);
    statusChanged();
}

void CamSim::onRecordingDlStart(const Request &r)
{
    // Refused when a playback runs either for this viewer's status or for other_viewer.
    if (m_state->number(QStringLiteral("status"), QStringLiteral("playback"))
        || m_state->number(QStringLiteral("other_viewer"), QStringLiteral("playback"))) {
        replyResult(r, QStringLiteral("busy"));   // one playback at a time
        return;
    }
    startStream(true);
    provideToHelpers(r, true);
    changeStatus(r, "playback", 1);
}

void CamSim::onRecordingDlStop(const Request &r)
{
    // Stops without checking that a playback was running.
    stopStream();
    changeStatus(r, "playback", 0);
}

void CamSim::onRecordSearch(const Request &r)
{
    // The answer spans from the first entry's start to the last entry's end: entries 10:00-11:00
    // and 14:00-15:00 give 10:00 to 15:00, with the gap not reported.
    const QJsonArray recordings = m_state->list(QStringLiteral("recordings"));
    ResponseDoc d;
    QXmlStreamWriter &w = d.w();
    w.writeTextElement(QStringLiteral("action"), r.action);
    // An empty list answers no_record and leaves out both time elements.
    w.writeTextElement(QStringLiteral("result"), recordings.isEmpty() ? QStringLiteral("no_record") : QStringLiteral("OK"));
    if (!recordings.isEmpty()) {
        w.writeEmptyElement(QStringLiteral("start_time"));
        w.writeAttribute(QStringLiteral("value"), recordings.first().toObject().value(QStringLiteral("start")).toString());
        w.writeEmptyElement(QStringLiteral("end_time"));
        w.writeAttribute(QStringLiteral("value"), recordings.last().toObject().value(QStringLiteral("end")).toString());
    }
    send(r.from, k_streamings, d.text());
}

void CamSim::onEncoder(const Request &r)
{
    // The four encoder actions share this handler; fps is stored as text while bitsrate and
    // resolution are stored as integers.
    if (r.action == QLatin1String("stream_video_fps"))
        m_state->set(QStringLiteral("encoder"), QStringLiteral("fps"), r.param("fps"));
    else if (r.action == QLatin1String("stream_video_bitsrate"))
        m_state->set(QStringLiteral("encoder"), QStringLiteral("bitsrate"), r.param("bitsrate").toInt());
    else if (r.action == QLatin1String("stream_video_resolution"))
        m_state->set(QStringLiteral("encoder"), QStringLiteral("resolution"), r.param("resolution").toInt());
    else {
        // Any other action is taken as stream_muxaudio, the only remaining key in handlers() that
        // maps here.
        m_state->set(QStringLiteral("encoder"), QStringLiteral("muxaudio"), r.param("muxaudio").toInt());
        // Besides storing the value, the simulated sound follows it: nonzero turns it on.
        setSound(r.param("muxaudio").toInt() != 0);
    }
    replyResult(r);
}

void CamSim::onPtz(const Request &r)
{
    // No movement is simulated; the answer depends only on whether the stored PTZ capability is
    // the text "1".
    replyResult(r, m_state->text(QStringLiteral("capabilities"), QStringLiteral("PTZ")) == QLatin1String("1")
                       ? QStringLiteral("OK") : QStringLiteral("no_ptz"));
}

void CamSim::onLightLed(const Request &r)
{
    const QString state = r.param("state");
    // Takes both words and numbers: "on" and "2" give 1, while "off", "0" and "" give 0.
    const int on = state == QLatin1String("on") || state.toInt() != 0;
    changeStatus(r, "light_state", on);
}

void CamSim::onOsdState(const Request &r)
{
    // Only the exact text "1" turns the OSD on.
    changeStatus(r, "osd_state", r.param("osd_state") == QLatin1String("1"));
}

void CamSim::onMirrorFlip(const Request &r)
{
    // Passed through as an integer with no range check.
    changeStatus(r, "mirror_flip", r.param("mirror_flip").toInt());
}

void CamSim::onFreq(const Request &r)
{
    const int freq = r.param("freq").toInt();
    // Only 50 and 60 are accepted: "50" passes, while "55" or an empty value (read as 0) answers
    // FAILED.
    if (freq != 50 && freq != 60) {
        replyResult(r, QStringLiteral("FAILED"));
        return;
    }
    changeStatus(r, "freq", freq);
}

// --- sina_weibo --------------------------------------------------------------

void CamSim::onStartWeibo(const Request &r)
{
    // Parameters are stored under other names: frequecy_seconds becomes interval, length_seconds
    // becomes cycle, string becomes text.
    const QString weibo = QStringLiteral("weibo");
    m_state->set(weibo, QStringLiteral("token"), r.param("access_token"));
    m_state->set(weibo, QStringLiteral("name"), r.param("name"));
    m_state->set(weibo, QStringLiteral("token_time"), r.param("token_time"));
    m_state->set(weibo, QStringLiteral("interval"), r.param("frequecy_seconds"));
    m_state->set(weibo, QStringLiteral("cycle"), r.param("length_seconds"));
    m_state->set(weibo, QStringLiteral("text"), r.param("string"));
    m_state->set(weibo, QStringLiteral("enable"), QStringLiteral("1"));
    // Start, stop and status all answer with the same full weibo document.
    send(r.from, k_weibo, weiboDocument());
}

void CamSim::onStopWeibo(const Request &r)
{
    // Stop only clears enable; the token and the other fields stay stored.
    m_state->set(QStringLiteral("weibo"), QStringLiteral("enable"), QStringLiteral("0"));
    send(r.from, k_weibo, weiboDocument());
}

void CamSim::onStatusWeibo(const Request &r)
{
    send(r.from, k_weibo, weiboDocument());
}

// --- zwave -------------------------------------------------------------------

void CamSim::onZwave(const Request &r)
{
    // Every zwave action goes through this one handler; name and its index in the stored device
    // list are looked up once here, though only some branches use them.
    const QString action = r.action;
    const QString name = r.param("name");
    // devices is a copy; changes reach the state only through setList.
    QJsonArray devices = m_state->list(QStringLiteral("devices"));
    const int index = indexOfDevice(devices, name);
    const QString from = r.from;

    if (action == QLatin1String("get_all_devices")) {
        // scene_current is appended only to the copy sent out, never stored, so the answer carries
        // the devices plus one extra row.
        devices.append(pair(QStringLiteral("scene_current"),
                            m_state->text(QStringLiteral("zwave"), QStringLiteral("scene_current"))));
        send(from, k_zwave, devicesDocument(devices));
    } else if (action == QLatin1String("get_time_range")) {
        send(from, k_zwave, defenceDocument());
    } else if (action == QLatin1String("get_scene_devices")) {
        send(from, k_zwave, scenesDocument());
    } else if (action == QLatin1String("set_scene_current")) {
        m_state->set(QStringLiteral("zwave"), QStringLiteral("scene_current"), name);
        // A scene change is pushed to every peer, not just the requester.
        sendToPeers(k_zwave, pairDocument(QStringLiteral("scene_current"), name));
    } else if (action == QLatin1String("zwave_on") || action == QLatin1String("zwave_off")) {
        // Switching an unknown device is dropped with no answer.
        if (index < 0)
            return;
        const QString status = action == QLatin1String("zwave_on") ? QStringLiteral("on") : QStringLiteral("off");
        // The entry is replaced with a fresh pair, dropping any other fields it had.
        devices[index] = pair(name, status);
        m_state->setList(QStringLiteral("devices"), devices);
        sendToPeers(k_zwave, pairDocument(name, status));
    } else if (action == QLatin1String("add_device") || action == QLatin1String("del_device")) {
        const bool add = action == QLatin1String("add_device");
        // Adding a name that is already present answers at once; a delete has no early check and
        // is judged when the timer fires.
        if (add && index >= 0) {
            send(from, k_zwave, pairDocument(QStringLiteral("result"), QStringLiteral("device_already_added")));
            return;
        }
        // The in-process answer goes out now; the outcome follows after add_delay_ms.
        send(from, k_zwave, pairDocument(QStringLiteral("result"), QStringLiteral("add_or_del_in_process")));
        const int delay = m_state->number(QStringLiteral("zwave"), QStringLiteral("add_delay_ms"));
        after(delay, [this, from, add, name] {
            // The list is read again, since other requests may have changed it during the delay.
            QJsonArray now = m_state->list(QStringLiteral("devices"));
            const int at = indexOfDevice(now, name);
            // An empty name, or a delete of a device that is gone by now, ends as
            // add_or_del_timeout.
            if (name.isEmpty() || (!add && at < 0)) {
                send(from, k_zwave, pairDocument(QStringLiteral("result"), QStringLiteral("add_or_del_timeout")));
                return;
            }
            // An add of a name that appeared meanwhile changes nothing but still reports finish;
            // new devices start off.
            if (add && at < 0)
                now.append(pair(name, QStringLiteral("off")));
            else if (!add)
                now.removeAt(at);
            m_state->setList(QStringLiteral("devices"), now);
            send(from, k_zwave, pairDocument(QStringLiteral("result"), QStringLiteral("add_or_del_finish")));
        });
    } else if (action == QLatin1String("set_time_range")) {
        QJsonArray ranges;
        // Only timerange items are kept, each as five text fields, empty when missing; the result
        // replaces the whole stored defence list.
        for (const auto &item : r.items) {
            if (item.first != QLatin1String("timerange"))
                continue;
            QJsonObject o;
            for (const char *key : {"week", "begin", "end", "situation", "id"})
                o.insert(QString::fromLatin1(key), item.second.value(QLatin1String(key)).toString());
            ranges.append(o);
        }
        m_state->setList(QStringLiteral("defence"), ranges);
        send(from, k_zwave, defenceDocument());
    } else if (action == QLatin1String("set_scene_devices")) {
        QString id;
        QJsonArray members;
        for (const auto &item : r.items) {
            // The last im_situation item gives the scene id; device items become its members in
            // request order.
            if (item.first == QLatin1String("im_situation"))
                id = item.second.value(QLatin1String("id")).toString();
            else if (item.first == QLatin1String("device"))
                members.append(pair(item.second.value(QLatin1String("name")).toString(),
                                    item.second.value(QLatin1String("status")).toString()));
        }
        // Without an id nothing is stored or answered.
        if (id.isEmpty())
            return;
        QJsonArray scenes = m_state->list(QStringLiteral("scenes"));
        bool replaced = false;
        // Every scene with that id is replaced, not only the first; an id not yet present is
        // appended.
        for (int i = 0; i < scenes.size(); ++i) {
            if (scenes[i].toObject().value(QStringLiteral("id")).toString() == id) {
                scenes[i] = QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("members"), members}};
                replaced = true;
            }
        }
        if (!replaced)
            scenes.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("members"), members}});
        m_state->setList(QStringLiteral("scenes"), scenes);
        send(from, k_zwave, scenesDocument());
    }
}
