// GLib first: its headers use "signals" as a name, which Qt defines as a keyword.
#include <nice/agent.h>

#include "IceLink.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QTimer>

namespace {

constexpr guint k_component = 1;
// The answerer's checks start before the offerer has its answer: without a
// long idle time a slow signalling path fails the answerer after 5 s.
constexpr guint k_idleTimeoutMs = 30000;
// Once the stream is up that wait only keeps libnice's check timer ticking
// every 20 ms with nothing to check (it waits for late candidates, and all
// of ours came in the description): cut it short then.
constexpr guint k_connectedIdleTimeoutMs = 100;
// Largest piece handed to the transport at once (bytes).
constexpr qint64 k_sendPiece = 64 * 1024;
// Sent bytes are cut off the front of the queue once this many pile up.
constexpr qint64 k_compactAfter = 1024 * 1024;

QString candidateType(const NiceCandidate *candidate)
{
    switch (candidate->type) {
    case NICE_CANDIDATE_TYPE_HOST:
        return QStringLiteral("host");
    case NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE:
        return QStringLiteral("srflx");
    case NICE_CANDIDATE_TYPE_PEER_REFLEXIVE:
        return QStringLiteral("prflx");
    case NICE_CANDIDATE_TYPE_RELAYED:
        return QStringLiteral("relay");
    }
    return QStringLiteral("unknown");
}

} // namespace

TurnServer TurnServer::fromEnvironment(QString *error)
{
    TurnServer turn;
    const QString address = qEnvironmentVariable("ORVANE_TURN_SERVER");
    if (address.isEmpty())
        return turn;
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = address.mid(colon + 1).toInt(&ok);
    if (colon <= 0 || !ok || port <= 0 || port > 65535) {
        *error = QStringLiteral("ORVANE_TURN_SERVER is not HOST:PORT");
        return turn;
    }
    QFile file(qEnvironmentVariable("ORVANE_TURN_CREDENTIALS"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the TURN credentials file: %1").arg(file.errorString());
        return turn;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2 || lines[0].isEmpty() || lines[1].isEmpty()) {
        *error = QStringLiteral("the TURN credentials file needs a user and a password line");
        return turn;
    }
    turn.host = address.left(colon);
    turn.port = quint16(port);
    turn.user = QString::fromUtf8(lines[0].trimmed());
    turn.password = QString::fromUtf8(lines[1].trimmed());
    return turn;
}

IceLink::IceLink(const IceSettings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
}

IceLink::~IceLink()
{
    release();
}

bool IceLink::start(QString *error)
{
    // libnice's callbacks come from GLib's default context, which only the
    // GLib-based Qt event loop runs.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
        *error = QStringLiteral("the Qt event loop does not run GLib (is QT_NO_GLIB set?)");
        return false;
    }
    if (m_settings.relayOnly && !m_settings.turn.isSet()) {
        *error = QStringLiteral("a relay-only stream needs a TURN server");
        return false;
    }
    m_agent = nice_agent_new_full(g_main_context_default(), NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_RELIABLE);
    // UDP pseudo-TCP only: TCP candidates and UPnP mappings only slow the checks here.
    g_object_set(m_agent, "ice-tcp", FALSE, "ice-udp", TRUE, "upnp", FALSE, "controlling-mode",
                 gboolean(m_settings.controlling), "idle-timeout", k_idleTimeoutMs, "force-relay",
                 gboolean(m_settings.relayOnly), nullptr);

    NiceAddress address;
    nice_address_init(&address);
    if (!nice_address_set_from_string(&address, m_settings.localAddress.toLatin1().constData())) {
        *error = QStringLiteral("bad local address %1").arg(m_settings.localAddress);
        return false;
    }
    nice_agent_add_local_address(m_agent, &address);

    g_signal_connect(m_agent, "candidate-gathering-done", G_CALLBACK(onGatheringDone), this);
    g_signal_connect(m_agent, "component-state-changed", G_CALLBACK(onStateChanged), this);
    g_signal_connect(m_agent, "new-selected-pair-full", G_CALLBACK(onSelectedPair), this);
    g_signal_connect(m_agent, "reliable-transport-writable", G_CALLBACK(onWritable), this);

    m_stream = nice_agent_add_stream(m_agent, 1);
    if (m_stream == 0) {
        *error = QStringLiteral("cannot add an ICE stream");
        return false;
    }
    nice_agent_set_stream_name(m_agent, m_stream, "application");
    if (m_settings.turn.isSet()) {
        const TurnServer &t = m_settings.turn;
        if (!nice_agent_set_relay_info(m_agent, m_stream, k_component, t.host.toLatin1().constData(), t.port,
                                       t.user.toUtf8().constData(), t.password.toUtf8().constData(),
                                       NICE_RELAY_TYPE_TURN_UDP)) {
            *error = QStringLiteral("bad TURN server %1:%2").arg(t.host).arg(t.port);
            return false;
        }
    }
    nice_agent_attach_recv(m_agent, m_stream, k_component, g_main_context_default(),
                           reinterpret_cast<NiceAgentRecvFunc>(onReceive), this);
    if (!nice_agent_gather_candidates(m_agent, m_stream)) {
        *error = QStringLiteral("cannot gather ICE candidates");
        return false;
    }
    return true;
}

bool IceLink::setRemoteDescription(const QString &sdp, QString *error)
{
    if (!m_agent) {
        *error = QStringLiteral("the ICE stream is not started");
        return false;
    }
    const int added = nice_agent_parse_remote_sdp(m_agent, sdp.toUtf8().constData());
    if (added <= 0) {
        *error = QStringLiteral("the peer's description has no usable candidate");
        return false;
    }
    return true;
}

void IceLink::send(const QByteArray &bytes)
{
    m_out.append(bytes);
    flush();
}

void IceLink::flush()
{
    // Tried before READY too: a pair may carry data before the checks
    // settle, and a refused send (-1) only means "not yet".
    if (!m_agent)
        return;
    const qint64 before = pendingBytes();
    while (pendingBytes() > 0) {
        const qint64 piece = qMin(pendingBytes(), k_sendPiece);
        const gint sent = nice_agent_send(m_agent, m_stream, k_component, guint(piece), m_out.constData() + m_outOffset);
        if (sent <= 0)
            break; // not yet, or the transport's buffer is full: reliable-transport-writable follows
        m_outOffset += sent;
    }
    if (m_outOffset == m_out.size()) {
        m_out.clear();
        m_outOffset = 0;
    } else if (m_outOffset > k_compactAfter) {
        m_out.remove(0, int(m_outOffset));
        m_outOffset = 0;
    }
    if (before > 0 && pendingBytes() == 0)
        emit drained();
}

void IceLink::close()
{
    release();
    // Queued, so that a caller may delete the link from the slot.
    QTimer::singleShot(0, this, &IceLink::closed);
}

void IceLink::release()
{
    if (!m_agent)
        return;
    NiceAgent *agent = m_agent;
    m_agent = nullptr;
    g_signal_handlers_disconnect_by_data(agent, this);
    if (m_stream)
        nice_agent_attach_recv(agent, m_stream, k_component, g_main_context_default(), nullptr, nullptr);
    // The agent lives on until GLib has released its sockets and TURN allocation.
    nice_agent_close_async(
        agent, [](GObject *source, GAsyncResult *, gpointer) { g_object_unref(source); }, nullptr);
}

void IceLink::onGatheringDone(NiceAgent *agent, unsigned stream, void *self)
{
    auto *link = static_cast<IceLink *>(self);
    GSList *candidates = nice_agent_get_local_candidates(agent, stream, k_component);
    const bool none = candidates == nullptr;
    g_slist_free_full(candidates, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
    if (none) {
        // A refused TURN allocation leaves a relay-only agent without any candidate and never fails it.
        link->m_failed = true;
        emit link->failed(QStringLiteral("no ICE candidates (TURN allocation refused?)"));
        return;
    }
    gchar *sdp = nice_agent_generate_local_sdp(agent);
    link->m_localSdp = QString::fromUtf8(sdp);
    g_free(sdp);
    emit link->gatheringDone(link->m_localSdp);
}

void IceLink::onStateChanged(NiceAgent *agent, unsigned, unsigned, unsigned state, void *self)
{
    auto *link = static_cast<IceLink *>(self);
    if (state == NICE_COMPONENT_STATE_READY && !link->m_connected) {
        link->m_connected = true;
        g_object_set(agent, "idle-timeout", k_connectedIdleTimeoutMs, nullptr);
        emit link->connected();
        link->flush();
    } else if (state == NICE_COMPONENT_STATE_FAILED && !link->m_failed) {
        link->m_failed = true;
        link->m_connected = false;
        emit link->failed(QStringLiteral("ICE connectivity checks failed"));
    }
}

void IceLink::onSelectedPair(NiceAgent *, unsigned, unsigned, void *local, void *remote, void *self)
{
    auto *link = static_cast<IceLink *>(self);
    link->m_localType = candidateType(static_cast<NiceCandidate *>(local));
    link->m_remoteType = candidateType(static_cast<NiceCandidate *>(remote));
    link->flush();
}

void IceLink::onWritable(NiceAgent *, unsigned, unsigned, void *self)
{
    static_cast<IceLink *>(self)->flush();
}

void IceLink::onReceive(NiceAgent *, unsigned, unsigned, unsigned length, char *bytes, void *self)
{
    emit static_cast<IceLink *>(self)->received(QByteArray(bytes, int(length)));
}
