// Parsers of the camera's answers, one per command class. Every document
// here has already passed the receive path's well-formedness check (no DTD),
// and is read as a stream of tags only: a hostile document costs at most one
// pass over its own bytes.
#include "BCP.h"

#include <QDebug>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

// Text of the current element, children's text included; leaves the reader
// on its end tag.
QString elementText(QXmlStreamReader &x)
{
    // IncludeChildElements flattens nested text, so <a>x<b>y</b></a> gives "xy". Because the end
    // tag is consumed, callers that count depth must adjust for it themselves.
    return x.readElementText(QXmlStreamReader::IncludeChildElements);
}

// "OK" exactly is success; any other text, "ok" and "" included, is not.
int resultCode(const QString &text)
{
    return text == QLatin1String("OK") ? 0 : -1;
}

bool isFlag(const QXmlStreamAttributes &a, const char *name)
{
    // Only the exact text "1" is true; "true", "01" and an absent attribute are all false.
    return a.value(QLatin1String(name)) == QLatin1String("1");
}

// A decimal attribute; anything that is not a number reads as 0.
qint32 intOf(const QXmlStreamAttributes &a, const char *name)
{
    return a.value(QLatin1String(name)).toInt();
}

void setFlag(bool &field, const QXmlStreamAttributes &a, const char *name)
{
    // An absent attribute leaves the field as it was, so a partial element updates only what it
    // carries; the two helpers below follow the same rule.
    if (a.hasAttribute(QLatin1String(name)))
        field = isFlag(a, name);
}

void setInt(qint32 &field, const QXmlStreamAttributes &a, const char *name)
{
    if (a.hasAttribute(QLatin1String(name)))
        field = intOf(a, name);
}

void setNonZero(bool &field, const QXmlStreamAttributes &a, const char *name)
{
    // Any nonzero number counts as set: "2" and "-1" give true, while "0" and non-numeric text
    // give false.
    if (a.hasAttribute(QLatin1String(name)))
        field = intOf(a, name) != 0;
}

int wirelessStateCode(const QString &text)
{
    static const QStringList k_states = {
        QStringLiteral("NETWORK_STATE_INIT"),
        QStringLiteral("NETWORK_STATE_WIRELESS_CONNECTING"),
        QStringLiteral("NETWORK_STATE_WIRELESS_TIMEOUT"),
        QStringLiteral("NETWORK_STATE_REQUESTING_IP"),
        QStringLiteral("NETWORK_STATE_DONE"),
        QStringLiteral("NETWORK_STATE_INVALID_IP"),
        QStringLiteral("NETWORK_STATE_INTEFACE_DOWN"),
        QStringLiteral("NETWORK_STATE_CABLE_PLUGOFF"),
        QStringLiteral("NETWORK_STATE_WIRELESS_CONNECTED"),
        QStringLiteral("unknown"),
    };
    // The code is the position in this list: "NETWORK_STATE_INIT" gives 0 and "unknown" gives 9.
    // Any text not listed, including a difference in case, gives -1.
    return int(k_states.indexOf(text));
}

// The string fields of the record, by element name.
QString *stringField(DeviceRecord &r, const QStringRef &name)
{
    // Member pointers map element names onto record fields; the lookup is a linear scan in table
    // order.
    struct Field { const char *name; QString DeviceRecord::*member; };
    static const Field k_fields[] = {
        {"ip", &DeviceRecord::ip}, {"mask", &DeviceRecord::mask}, {"gateway", &DeviceRecord::gateway},
        {"dns", &DeviceRecord::dns}, {"dns2", &DeviceRecord::dns2}, {"mac", &DeviceRecord::mac},
        {"con_type", &DeviceRecord::con_type}, {"ssid", &DeviceRecord::ssid},
        {"signal", &DeviceRecord::signal}, {"pppoe", &DeviceRecord::pppoe},
        {"pppoe_username", &DeviceRecord::pppoe_username}, {"sn", &DeviceRecord::sn},
        {"name", &DeviceRecord::name}, {"model", &DeviceRecord::model}, {"group", &DeviceRecord::group},
        {"fw_version", &DeviceRecord::fw_version}, {"new_fw_version", &DeviceRecord::new_fw_version},
        {"hw_version", &DeviceRecord::hw_version}, {"dev_systime", &DeviceRecord::dev_systime},
        {"email", &DeviceRecord::email},
    };
    for (const Field &f : k_fields) {
        // Matching is case-sensitive. A name that is not listed returns nullptr, and the caller
        // then skips the element.
        if (name == QLatin1String(f.name))
            return &(r.*f.member);
    }
    return nullptr;
}

void readStatus(DeviceRecord &r, const QXmlStreamAttributes &a)
{
    // Flags turn true only for "1"; the state attributes that follow are stored as raw integers.
    setFlag(r.live, a, "live");
    setFlag(r.recording, a, "recording");
    setFlag(r.playback, a, "playback");
    setFlag(r.mjpgrelay, a, "mjpgrelay");
    setFlag(r.rebooting, a, "rebooting");
    setFlag(r.new_fw_found, a, "new_fw_found");
    setFlag(r.storage, a, "storage");
    setFlag(r.osd_state, a, "osd_state");
    setFlag(r.priv_mode, a, "priv_mode");
    setInt(r.wired_state, a, "wired_state");
    setInt(r.wireless_state, a, "wireless_state");
    setInt(r.light_state, a, "light_state");
    setInt(r.sd_state, a, "sd_state");
    setInt(r.freq, a, "freq");
    setInt(r.mirror_flip, a, "mirror_flip");
}

void readRecordConfig(DeviceRecord &r, const QXmlStreamAttributes &a)
{
    // The two modes become booleans by a nonzero test, while enable_osd and muxaudio need exactly
    // "1".
    setNonZero(r.trigger_mode, a, "trigger_mode");
    setNonZero(r.recording_mode, a, "recording_mode");
    setFlag(r.enable_osd, a, "enable_osd");
    setFlag(r.muxaudio, a, "muxaudio");
}

void readEncoder(DeviceRecord &r, const QXmlStreamAttributes &a)
{
    setInt(r.bitsrate, a, "bitsrate");
    setInt(r.resolution, a, "resolution");
    // The encoder's muxaudio is stored in enc_muxaudio, kept apart from the record_config muxaudio
    // flag.
    setInt(r.enc_muxaudio, a, "muxaudio");
}

// The capability document <HardwareConfigure>: read to the end, tracking
// the open elements so that a name counts only under its section.
void readCapabilities(DeviceRecord &r, QXmlStreamReader &x)
{
    // cap_state is set to "online" before any field is read, whatever the document holds.
    r.cap_state = QStringLiteral("online");
    // The caller has already consumed the <HardwareConfigure> start tag, so its name is seeded
    // here and its end tag pops it like any other.
    QStringList open{QStringLiteral("HardwareConfigure")};
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // This guard keeps a stray end tag from popping an empty stack.
            if (!open.isEmpty())
                open.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = x.name().toString();
        const QString parent = open.isEmpty() ? QString() : open.constLast();
        // Sections are tested with contains, so a name matches at any depth below its section, not
        // only as a direct child.
        const bool inCap = open.contains(QLatin1String("Capbility"));
        QString *field = nullptr;
        // Version is tested first and wins over all other sections: major or minor anywhere under
        // Version is read, even inside Capbility.
        if (open.contains(QLatin1String("Version"))) {
            if (name == QLatin1String("major"))
                field = &r.cap_major;
            else if (name == QLatin1String("minor"))
                field = &r.cap_minor;
        } else if (open.contains(QLatin1String("DeviceInfo")) && name == QLatin1String("model")) {
            field = &r.cap_model;
        } else if (inCap && open.contains(QLatin1String("Network"))) {
            if (name == QLatin1String("Wired"))
                field = &r.cap_wired;
            else if (name == QLatin1String("Wireless"))
                field = &r.cap_wireless;
        } else if (inCap && open.contains(QLatin1String("IO"))) {
            // Under KEY only PIN is read. LED, PTZ, SERIAL and WDT count only outside KEY.
            if (open.contains(QLatin1String("KEY"))) {
                if (name == QLatin1String("PIN"))
                    field = &r.cap_pin;
            } else if (name == QLatin1String("LED")) {
                field = &r.cap_led;
            } else if (name == QLatin1String("PTZ")) {
                field = &r.cap_ptz;
            } else if (name == QLatin1String("SERIAL")) {
                field = &r.cap_serial;
            } else if (name == QLatin1String("WDT")) {
                field = &r.cap_wdt;
            }
        } else if (parent == QLatin1String("Capbility")) {
            if (name == QLatin1String("ZWave"))
                field = &r.cap_zwave;
            else if (name == QLatin1String("Alarm"))
                field = &r.cap_alarm;
        }
        // A matched element is read together with its end tag and never pushed. Every unmatched
        // start is pushed and later popped by its end, which keeps the stack balanced. Example:
        // Wired under stack [HardwareConfigure, Capbility, Network] stores its text in cap_wired.
        if (field)
            *field = elementText(x);   // consumes the end tag
        else
            open.append(name);
    }
}

} // namespace

void BCP::parseSettings(const QString &jid, const QString &text)
{
    // A record is created for any settings answer from a trusted sender, even one with no known
    // element.
    DeviceRecord &r = *ensureDeviceRecord(jid);
    QXmlStreamReader x(text);
    // depth counts open elements, so that a capability document is accepted only as the root.
    int depth = 0;
    bool inResponse = false;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (x.name() == QLatin1String("response"))
                inResponse = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringRef name = x.name();
        // Outside <response> only two things matter: the response start tag and a root
        // HardwareConfigure. For the latter, readCapabilities reads to the end of the document.
        if (!inResponse) {
            if (name == QLatin1String("response"))
                inResponse = true;
            else if (depth == 1 && name == QLatin1String("HardwareConfigure"))
                readCapabilities(r, x);
            continue;
        }

        if (name == QLatin1String("ftp_info")) {
            // The FTP profile: everything after it belongs to it.
            QString ip, user, passwd, flag;
            // This inner loop runs to the end of the document, so the outer loop ends after this
            // branch. ftp_* elements anywhere after this point fill the four values, and any that
            // are missing stay empty.
            while (!x.atEnd()) {
                if (x.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (x.name() == QLatin1String("ftp_ip"))
                    ip = elementText(x);
                else if (x.name() == QLatin1String("ftp_user_name"))
                    user = elementText(x);
                else if (x.name() == QLatin1String("ftp_passwd"))
                    passwd = elementText(x);
                else if (x.name() == QLatin1String("ftp_flag"))
                    flag = elementText(x);
            }
            // Emitted once, even when none of the four values was found.
            emit ftpinfoResponse(jid, ip, user, passwd, flag);
        } else if (name == QLatin1String("wireless")) {
            // Wireless progress or the access point list, to the end.
            while (!x.atEnd()) {
                // This loop also reads to the end. Each ssid or state element raises its own
                // signal, and each wirelessinfo element forwards the whole document.
                if (x.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (x.name() == QLatin1String("ssid"))
                    emit wirelessSettingSetSsidResponse(jid, elementText(x));
                else if (x.name() == QLatin1String("state"))
                    emit wirelessSettingSetResponse(jid, wirelessStateCode(elementText(x)));
                else if (x.name() == QLatin1String("wirelessinfo"))
                    emit wirelessSettingInfoResponse(jid, text);
            }
        } else if (name == QLatin1String("status")) {
            readStatus(r, x.attributes());
        } else if (name == QLatin1String("record_config")) {
            readRecordConfig(r, x.attributes());
        } else if (name == QLatin1String("lsh264enc_config")) {
            readEncoder(r, x.attributes());
        } else if (name == QLatin1String("result")) {
            // elementText consumes the end tag that would otherwise decrement depth, so depth is
            // decremented here in advance; the same holds for string fields below.
            --depth;
            // Any result element inside a settings response is reported through this signal as its
            // raw text.
            emit bcp_passwd_change_result(jid, elementText(x));
        } else if (QString *field = stringField(r, name)) {
            --depth;
            *field = elementText(x);
        }
    }
    // Raised once per settings answer, after all reading, whatever the document contained.
    emit deviceStatusChanged(jid);
}

void BCP::parseStreamings(const QString &jid, const QString &text)
{
    QXmlStreamReader x(text);
    bool inResponse = false;
    QString action;   // the command this answer names, if it names one
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!inResponse) {
            // Until a response appears, every start tag re-runs this test; once one is seen,
            // inResponse stays true to the end of the document.
            inResponse = x.name() == QLatin1String("response");
            continue;
        }
        if (x.name() == QLatin1String("result")) {
            // Each result raises both signals with the same code. action is the last one read
            // before this result, and it is empty if none has been read yet.
            const QString result = elementText(x);
            const int code = resultCode(result);
            if (code != 0)
                qDebug().noquote() << QStringLiteral("bcp streamings response is error, error=%1\n").arg(result);
            emit deviceStreamControlResponse(jid, code);
            emit streamCommandAnswered(jid, action, code);
        } else if (x.name() == QLatin1String("action")) {
            // The search answer is forwarded whole as soon as its action is read; a result after
            // it still raises the two result signals.
            action = elementText(x);
            if (action == QLatin1String("stream_record_search_valid_times"))
                emit streamRecordSearchValidTimesResponse(jid, text);
        }
    }
}

void BCP::parseFtpResponse(const QString &jid, const QString &text)
{
    QXmlStreamReader x(text);
    // A count rather than a flag, so a result counts while any response is open, nested ones
    // included.
    int responses = 0;   // open <response> elements
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        // End tags are checked here, before the start-tag filter below discards them.
        if (token == QXmlStreamReader::EndElement && x.name() == QLatin1String("response"))
            --responses;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("response"))
            ++responses;
        else if (responses > 0 && x.name() == QLatin1String("result"))
            emit ftpRecordSetResponse(jid, resultCode(elementText(x)));
    }
}

void BCP::parseOxaeye(const QString &jid, const QString &text)
{
    QXmlStreamReader x(text);
    QString action;
    int depth = 0;
    // Only a document whose root is <request> yields an action.
    bool rootIsRequest = false;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth == 1)
            rootIsRequest = x.name() == QLatin1String("request");
        else if (rootIsRequest && x.name() == QLatin1String("action")) {
            // The last action under the root wins. Its end tag, consumed by elementText, is paid
            // back on depth on the next line.
            action = elementText(x);
            --depth;
        }
    }
    // Emitted once per document, with an empty action when the root is not request or holds no
    // action.
    emit oxaeye_received(jid, action);
}

void BCP::parseSinaWeibo(const QString &jid, const QString &text)
{
    QXmlStreamReader x(text);
    QString token, name, tokenTime, enable, interval, cycle, share;
    bool inResponse = false;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType type = x.readNext();
        // Closing a response stops field reading until another response opens.
        if (type == QXmlStreamReader::EndElement && x.name() == QLatin1String("response"))
            inResponse = false;
        if (type != QXmlStreamReader::StartElement)
            continue;
        if (!inResponse) {
            inResponse = x.name() == QLatin1String("response");
            continue;
        }
        const QStringRef tag = x.name();
        if (tag == QLatin1String("token"))
            token = elementText(x);
        else if (tag == QLatin1String("name"))
            name = elementText(x);
        else if (tag == QLatin1String("token_time"))
            tokenTime = elementText(x);
        else if (tag == QLatin1String("enable"))
            enable = elementText(x);
        else if (tag == QLatin1String("interval"))
            interval = elementText(x);
        else if (tag == QLatin1String("cycle"))
            cycle = elementText(x);
        else if (tag == QLatin1String("text"))
            share = elementText(x).remove(QLatin1Char('"'));
        // Raised after every tag once the binding is complete, so the last
        // raise carries everything the document held.
        if (!token.isEmpty() && !name.isEmpty() && !interval.isEmpty() && !cycle.isEmpty())
            emit weibo_received(jid, token, name, tokenTime, enable, interval, cycle, share);
    }
}
