// The simulated camera's sound switch: "stream_muxaudio" 0 leaves the
// audio out of every stream it sends (to the helpers and on --stream-port)
// until "stream_muxaudio" 1, and the state's "sent" section counts what
// the streams put on the wire, so that a test can tell.
#include "CamSim.h"

#ifdef ORVANE_CAMSIM_STREAMCAM
#include "StreamTally.h"
#endif

namespace {

constexpr int k_reportMs = 500;

} // namespace

void CamSim::setUpSound()
{
#ifdef ORVANE_CAMSIM_STREAMCAM
    m_tally = std::make_shared<StreamTally>();
    m_tally->setSound(m_state->number(QStringLiteral("encoder"), QStringLiteral("muxaudio")) != 0);
    m_sentTimer.setInterval(k_reportMs);
    connect(&m_sentTimer, &QTimer::timeout, this, [this] { reportSent(false); });
    m_sentTimer.start();
#endif
}

void CamSim::setSound(bool on)
{
#ifdef ORVANE_CAMSIM_STREAMCAM
    // Once this returns no stream sends sound any more (or again), and the
    // count reported below is the last one before the switch.
    m_tally->setSound(on);
    reportSent(true);
#else
    Q_UNUSED(on)
#endif
}

void CamSim::reportSent(bool always)
{
#ifdef ORVANE_CAMSIM_STREAMCAM
    const StreamTally::Counts counts = m_tally->counts();
    // Nothing streamed and nothing switched yet: the state stays as loaded.
    if (!always && counts.audioUnits == 0 && counts.videoUnits == 0 && m_state->section(QStringLiteral("sent")).isEmpty())
        return;
    const QJsonObject sent{{QStringLiteral("sound"), counts.sound ? 1 : 0},
                           {QStringLiteral("audio_units"), counts.audioUnits},
                           {QStringLiteral("video_units"), counts.videoUnits}};
    if (m_state->section(QStringLiteral("sent")) != sent)
        m_state->setSection(QStringLiteral("sent"), sent);
#else
    Q_UNUSED(always)
#endif
}
