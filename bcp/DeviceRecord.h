#pragma once

#include <QString>

// What the viewer knows of one camera, filled by the settings answers the
// camera sends. Owned by BCP's device table; read by the windows on demand.
struct DeviceRecord
{
    // Network and identity: texts of the elements of the same name.
    QString ip, mask, gateway, dns, dns2, mac, con_type, ssid, signal, pppoe, pppoe_username;
    QString sn, name, model, group, fw_version, new_fw_version, hw_version, dev_systime, email;

    // Attributes of <status>; a flag is true only for the value "1".
    bool live = false;
    bool recording = false;
    bool playback = false;
    bool mjpgrelay = false;
    bool rebooting = false;
    bool new_fw_found = false;
    bool storage = false;
    bool osd_state = false;
    bool priv_mode = false;
    qint32 wired_state = 0;
    qint32 wireless_state = 0;
    qint32 light_state = 0;
    qint32 sd_state = 0;
    qint32 freq = 0;
    qint32 mirror_flip = 0;

    // Attributes of <record_config>.
    bool trigger_mode = false;     // any non-zero integer
    bool recording_mode = false;   // any non-zero integer
    bool enable_osd = false;       // "1"
    bool muxaudio = false;         // "1"

    // Attributes of <lsh264enc_config>.
    qint32 bitsrate = 0;
    qint32 resolution = 0;
    qint32 enc_muxaudio = 0;

    // The capability document.
    QString cap_state;   // "online" once one arrived
    QString cap_major, cap_minor, cap_model;
    QString cap_wired, cap_wireless;
    QString cap_led, cap_ptz, cap_pin, cap_serial, cap_wdt;
    QString cap_zwave, cap_alarm;
};
