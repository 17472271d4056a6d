/*
 * Sets up the simulated camera's face on the local network. When built with stream support,
 * start() creates a live and, if the state has recordings, a playback StreamCamServer on their
 * default ports at the configured address. It then starts the UPnP device unless disabled. Each
 * action the UPnP device reports reaches onAction through its signal, which logs it and lets Seek
 * move the playback server.
 */
#include "CamSimLan.h"

#include "CamSim.h"
#include "UpnpCamera.h"
#ifdef ORVANE_CAMSIM_STREAMCAM
#include "StreamCamServer.h"
#endif

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDebug>

CamSimLan::CamSimLan(const Options &options, const CamSim *sim, QObject *parent)
    : QObject(parent), m_options(options), m_sim(sim)
{
}

CamSimLan::~CamSimLan() = default;

// Stops at the first failure with *error set; servers already made stay children of this object.
// The log is opened for append, so it can share a file with the camera's command log.
bool CamSimLan::start(QString *error)
{
    if (!m_options.logPath.isEmpty()) {
        m_log.setFileName(m_options.logPath);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            *error = QStringLiteral("%1: %2").arg(m_options.logPath, m_log.errorString());
            return false;
        }
    }
#ifdef ORVANE_CAMSIM_STREAMCAM
    // The viewer reaches these ports directly on the camera's LAN address.
    for (bool playback : {false, true}) {
        StreamCamOptions o = m_sim->streamOptions(playback);
        o.mode = playback ? StreamCamOptions::Mode::LanPlayback : StreamCamOptions::Mode::LanLive;
        o.address = m_options.address;
        o.port = StreamCamOptions::defaultPort(o.mode);
        // With no recordings, m_playback stays null, and a later Seek does nothing.
        if (playback && !o.rangeStart.isValid())
            continue; // no recordings: nothing to play back
        auto *server = new StreamCamServer(o, this);
        if (!server->start(error))
            return false;
        (playback ? m_playback : m_live) = server;
    }
#endif
    // With upnp off, only the stream ports are started.
    if (!m_options.upnp)
        return true;
    UpnpCamera::Options u;
    u.address = m_options.address;
    u.serial = m_options.serial;
    u.password = m_options.password;
    u.friendlyName = m_options.friendlyName;
    m_upnp = new UpnpCamera(u, this);
    connect(m_upnp, &UpnpCamera::actionInvoked, this, &CamSimLan::onAction);
    return m_upnp->start(error);
}

void CamSimLan::onAction(const QString &name, const QStringList &arguments)
{
    // Arguments are named by position. For example, "Reset" with two arguments logs only
    // InstanceID, and any extras are dropped.
    const QStringList names = name == QLatin1String("Seek") ? QStringList{"InstanceID", "Target"}
                                                             : QStringList{"InstanceID"};
    QJsonObject params;
    for (int i = 0; i < arguments.size() && i < names.size(); ++i)
        params.insert(names.at(i), arguments.at(i));
    const QJsonObject line{{QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("class"), QStringLiteral("upnp")},
                           {QStringLiteral("action"), name},
                           {QStringLiteral("params"), params},
                           {QStringLiteral("outcome"), QStringLiteral("ok")}};
    const QByteArray json = QJsonDocument(line).toJson(QJsonDocument::Compact);
    qInfo().noquote() << "camsim:" << QString::fromUtf8(json);
    if (m_log.isOpen()) {
        m_log.write(json + '\n');
        // Flushed per line so a reader sees each action at once.
        m_log.flush();
    }
#ifdef ORVANE_CAMSIM_STREAMCAM
    if (name == QLatin1String("Seek") && m_playback && arguments.size() > 1) {
        // A Target not in this exact format gives an invalid time and is ignored.
        const QDateTime to = QDateTime::fromString(arguments.at(1), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        if (to.isValid())
            m_playback->seek(to);
    }
#endif
}
