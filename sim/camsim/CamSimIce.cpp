// The camera simulator's side of the stream helpers: the ICE sessions that
// carry its stream to jv and the relay helpers.
#include "CamSim.h"

#ifdef ORVANE_CAMSIM_ICE
#include "CameraIce.h"
#include "StreamCamServer.h"

#include <QXmppUtils.h>
#endif

void CamSim::startHelperService()
{
#ifdef ORVANE_CAMSIM_ICE
    m_ice = new CameraIceService(
        m_client, [this](const QString &bareJid) { return isTrusted(bareJid); }, this);
#endif
}

void CamSim::provideToHelpers(const Request &r, bool playback)
{
#ifdef ORVANE_CAMSIM_ICE
    // Live view through the helpers names "jv://"; "mob://" is the preview relay.
    if (!playback && !r.param("url").startsWith(QLatin1String("jv://")))
        return;
    m_ice->provide(r.from, streamOptions(playback));
#else
    Q_UNUSED(r)
    Q_UNUSED(playback)
#endif
}

void CamSim::seekForHelpers(const QDateTime &position)
{
#ifdef ORVANE_CAMSIM_ICE
    if (m_ice)
        m_ice->seek(position);
#else
    Q_UNUSED(position)
#endif
}

void CamSim::withdrawFromHelpers()
{
#ifdef ORVANE_CAMSIM_ICE
    if (m_ice)
        m_ice->withdrawAll();
#endif
}
