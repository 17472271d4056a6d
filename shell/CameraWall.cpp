/*
 * Keeps a paged grid of camera tiles in the window's scene. gather() lists the candidate cameras,
 * and rebuild() matches the stored choice against them: a camera that stays keeps its tile
 * untouched, and each new one gets a CameraView on a channel of its own. layout() places the tiles
 * of the current page and hides the rest, and runPage() then starts or stops views to match what
 * is visible. A view lent to the single view (m_lent) is skipped by runPage() and kept through
 * rebuilds until takeBack(). Presence from the window's session and from each tile's own session
 * goes through onPresence(), matched by session and JID.
 */
#include "CameraWall.h"

#include "CameraTile.h"
#include "CameraView.h"
#include "OxaClient.h"
#include "StreamChannel.h"
#include "accountsCache.h"
#include "vShowImage.h"

#include <QGraphicsScene>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The only presence resource whose status counts as the camera's own.
const QString k_useragent = QStringLiteral("useragent");

// Everything before the first '@'; a string without '@' comes back whole.
QString serialOf(const QString &jidOrName)
{
    return jidOrName.section(QLatin1Char('@'), 0, 0);
}

// Only the start is anchored, so any name whose serial begins with six digits passes, e.g.
// "123456abc".
bool isCameraName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}"));
    return pattern.match(name).hasMatch();
}

} // namespace

// One shown camera. The wall owns it through a unique_ptr, so its address stays fixed while it
// moves between vectors in rebuild(), and the lambdas that capture it rely on that.
struct CameraWall::Tile
{
    Candidate candidate;
    OxaClient *session = nullptr;            // the wall's own session, or the window's
    std::unique_ptr<OxaClient> ownSession;   // a saved camera account's
    StreamChannel *channel = nullptr;        // owned by its session
    std::unique_ptr<CameraView> view;
    std::unique_ptr<CameraTile> item;        // in the scene
    QString refusal;                         // why its own session was refused
    bool wentOffline = false;                // seen online, then offline: its return is news
};

CameraWall::CameraWall(OxaClient *session, UpnpControl *upnp, accountsCache *store, QGraphicsScene *scene,
                       QObject *parent)
    : QObject(parent), m_session(session), m_upnp(upnp), m_store(store), m_scene(scene)
{
    // Presence from the window's session; a tile with a session of its own connects that session's
    // presence in rebuild().
    connect(m_session, &OxaClient::OnPresenceChanged, this,
            [this](const QString &jid, const QString &resource) { onPresence(m_session, jid, resource); });
    // An alarm is passed on only while the wall is open, and only for a camera tiled through the
    // window's session.
    connect(m_session, &OxaClient::OnZwaveResponse, this,
            [this](const QString &jid, const QString &type, const QString &parameter) {
                if (m_open && type == QLatin1String("device") && parameter == QLatin1String("alarm:alarm_happened")
                    && tileOf(jid, m_session))
                    emit alarm(jid);
            });
    // A roster change rebuilds only when the ordered serial list differs; otherwise the tiles,
    // layout and changed() are left alone.
    connect(m_session, &OxaClient::OnRosterChanged, this, [this](const QString &) {
        if (!m_open)
            return;
        const auto serials = [this] {
            QStringList all;
            for (const Candidate &candidate : qAsConst(m_candidates))
                all << candidate.serial;
            return all;
        };
        const QStringList before = serials();
        gather();
        if (serials() != before)
            rebuild();
    });
}

// With signals blocked, close() emits no changed().
CameraWall::~CameraWall()
{
    // Nobody hears of the tiles going now: the window goes too.
    blockSignals(true);
    close();
}

// --- Which cameras ---------------------------------------------------------------

void CameraWall::gather()
{
    // Order matters for duplicates, because the first entry wins: the camera login, then roster
    // contacts, then saved accounts. A camera that is also a contact therefore goes through the
    // window's session rather than a session of its own.
    m_candidates.clear();
    QStringList serials;
    const auto add = [&](const Candidate &candidate) {
        // A camera listed twice (a contact, and a saved account) shows once,
        // through the session already signed in.
        if (candidate.serial.isEmpty() || serials.contains(candidate.serial))
            return;
        serials.append(candidate.serial);
        m_candidates.append(candidate);
    };
    // A camera login: the session is the camera itself.
    if (isCameraName(serialOf(m_session->jid())))
        add({m_session->jid(), serialOf(m_session->jid()), QString()});
    for (const QString &jid : m_session->rosterJids())
        add({jid, serialOf(jid), QString()});
    // A saved camera account starts with an empty JID, which startOwnSession() fills in once its
    // session connects.
    for (const QString &name : m_store->accounts()) {
        if (isCameraName(serialOf(name)))
            add({QString(), serialOf(name), name});
    }
}

QStringList CameraWall::shown() const
{
    QStringList serials;
    for (const auto &tile : m_tiles)
        serials.append(tile->candidate.serial);
    return serials;
}

void CameraWall::setShown(const QStringList &serials)
{
    // The choice is stored first because rebuild() reads it back from the store.
    m_store->setWallCameras(m_account, serials);
    rebuild();
}

// --- Opening and closing ---------------------------------------------------------

void CameraWall::open(const QString &account)
{
    // close() does nothing when the wall is not open; when it is, a reopen starts from no tiles at
    // all.
    close();
    m_account = account;
    m_open = true;
    m_paused = false;
    m_page = 0;
    m_selected = 0;
    gather();
    rebuild();
}

void CameraWall::close()
{
    if (!m_open)
        return;
    m_open = false;
    // Every tile goes below, the lent view's one included.
    m_lent = nullptr;
    // Views first (their players and stream requests), then the channels
    // and sessions that carried them.
    for (auto &tile : m_tiles) {
        tile->view.reset();
        if (tile->session)
            tile->session->closeChannel(tile->channel);
        if (tile->ownSession)
            tile->ownSession->logout();
    }
    m_tiles.clear();
    emit changed();
}

void CameraWall::rebuild()
{
    // Tiles of cameras that stay are kept as they are, streams and all.
    const std::optional<QStringList> chosen = m_store->wallCameras(m_account);
    // No stored choice (nullopt) shows every candidate; a stored empty list shows none.
    std::vector<std::unique_ptr<Tile>> old;
    old.swap(m_tiles);
    for (const Candidate &candidate : m_candidates) {
        if (chosen && !chosen->contains(candidate.serial))
            continue;
        // Entries already moved out of old are null, hence the t check.
        auto kept = std::find_if(old.begin(), old.end(),
                                 [&](const auto &t) { return t && t->candidate.serial == candidate.serial; });
        if (kept != old.end()) {
            m_tiles.push_back(std::move(*kept));
            continue;
        }
        auto tile = std::make_unique<Tile>();
        tile->candidate = candidate;
        tile->item = std::make_unique<CameraTile>(candidate.serial);
        m_scene->addItem(tile->item.get());
        tile->item->setZValue(1);
        // A roster camera shares the window's session; a saved account gets its own OxaClient,
        // whose presence signals are routed here tagged with that session.
        if (candidate.account.isEmpty()) {
            tile->session = m_session;
        } else {
            tile->ownSession = std::make_unique<OxaClient>();
            tile->session = tile->ownSession.get();
            connect(tile->session, &OxaClient::OnPresenceChanged, this,
                    [this, session = tile->session](const QString &jid, const QString &resource) {
                        onPresence(session, jid, resource);
                    });
        }
        tile->channel = tile->session->openChannel();
        tile->view = std::make_unique<CameraView>(tile->session, tile->channel, m_upnp, tile->item->surface());
        // Tiles are silent and ask for the lowest quality; takeBack() restores small mode after
        // the single view.
        tile->view->setAudioEnabled(false);
        tile->view->setSmall(true);
        Tile *raw = tile.get();
        connect(tile->view.get(), &CameraView::stateChanged, this, [this, raw] { updateState(raw); });
        // A camera that comes back starts only on a visible tile of a running wall, so hidden
        // pages stay idle.
        connect(tile->view.get(), &CameraView::arrived, this, [this, raw] {
            if (m_open && !m_paused && raw->item->isVisible())
                raw->view->startLive();
        });
        // A tile off the current page gives index -1, which select() clamps to 0.
        connect(tile->item.get(), &CameraTile::clicked, this, [this, raw] {
            const QList<CameraTile *> tiles = pageTiles();
            select(int(tiles.indexOf(raw->item.get())));
        });
        connect(tile->item.get(), &CameraTile::doubleClicked, this, [this, raw] {
            const QList<CameraTile *> tiles = pageTiles();
            select(int(tiles.indexOf(raw->item.get())));
            openSelected();
        });
        // A tile with its own session has no JID yet; signIn() and supervision wait for its
        // OnConnected in startOwnSession().
        if (tile->ownSession) {
            startOwnSession(raw);
        } else {
            tile->view->setCameraJid(candidate.jid);
            tile->view->signIn();
            tile->view->startSupervision();
        }
        m_tiles.push_back(std::move(tile));
    }
    // Cameras no longer chosen: stopped with their helpers and sessions.
    // The one in the single view stays until it is given back.
    for (auto &tile : old) {
        if (!tile)
            continue;
        // The lent view stays, appended at the end, even when it is no longer chosen, so the
        // single view keeps a live object.
        if (tile->view.get() == m_lent) {
            m_tiles.push_back(std::move(tile));
            continue;
        }
        tile->view.reset();
        tile->session->closeChannel(tile->channel);
        if (tile->ownSession)
            tile->ownSession->logout();
    }
    old.clear();
    // Removing tiles can leave the page past the end; pageCount() is at least 1, so the clamp
    // range is never empty. For example, page 1 of 5 tiles in a 2x2 grid drops to page 0 when 3
    // tiles remain.
    m_page = std::clamp(m_page, 0, pageCount() - 1);
    layout();
    // A camera already online when its tile came is looked at now.
    for (auto &tile : m_tiles) {
        const QString jid = tile->view->cameraJid();
        // statusType 1 is what this code treats as online, the same test onPresence() uses.
        if (!jid.isEmpty() && tile->session->presences(jid).value(k_useragent).statusType == 1
            && !tile->view->cameraOnline())
            tile->view->presenceChanged(true);
        updateState(tile.get());
    }
    // runPage() comes after layout() because it reads each item's visibility.
    runPage();
    emit changed();
}

// The handlers are connected before the password request, so a reply that arrives at once still
// reaches them.
void CameraWall::startOwnSession(Tile *tile)
{
    OxaClient *session = tile->session;
    const QString account = tile->candidate.account;
    // On sign-in, the tile learns its JID and the view starts; a camera already online is reported
    // at once.
    connect(session, &OxaClient::OnConnected, this, [this, tile, session] {
        const QString jid = session->jid();
        tile->candidate.jid = jid;
        tile->refusal.clear();
        tile->view->setCameraJid(jid);
        tile->view->signIn();
        tile->view->startSupervision();
        if (session->presences(jid).value(k_useragent).statusType == 1)
            tile->view->presenceChanged(true);
        updateState(tile);
    });
    connect(session, &OxaClient::OnError, this, [this, tile](ERROR_TYPE_CODE code) {
        // Only ERROR_NOT_AUTHORIZED reads as a refused password; any other error reads as an
        // unreachable server.
        tile->refusal = code == ERROR_NOT_AUTHORIZED ? tr("The camera refused its saved password.")
                                                      : tr("The camera's server could not be reached.");
        updateState(tile);
    });
    // With the session as the context object, Qt drops this connection when the session is
    // destroyed.
    connect(m_store, &accountsCache::passwordReady, session,
            [this, tile, session, account](const QString &key, const QString &password) {
                // The store answers for every account. A reply for another key, or one arriving
                // after this session already has a JID, is ignored.
                if (key != account || !session->jid().isEmpty())
                    return;
                if (password.isEmpty()) {
                    tile->refusal = tr("No password is saved for this camera.");
                    updateState(tile);
                    return;
                }
                // A random resource in [0, 2^30) keeps this sign-in apart from the camera's other
                // logins.
                const QString resource = QStringLiteral("wall_%1").arg(QRandomGenerator::global()->bounded(1u << 30));
                session->login(account, password, resource);
            });
    m_store->requestPassword(account);
}

void CameraWall::onPresence(OxaClient *session, const QString &bareJid, const QString &resource)
{
    if (!m_open || resource != k_useragent)
        return;
    Tile *tile = tileOf(bareJid, session);
    if (!tile)
        return;
    const bool online = session->presences(bareJid).value(resource).statusType == 1;
    const bool wasOnline = tile->view->cameraOnline();
    // Online again and again is news (the camera's record is asked for);
    // offline only once.
    if (online || wasOnline)
        tile->view->presenceChanged(online);
    // What the person is told: a camera that went away, and its return;
    // not the first presence of each when the wall opens.
    if (wasOnline && !online) {
        tile->wentOffline = true;
        emit presence(bareJid, false);
    } else if (online && tile->wentOffline) {
        tile->wentOffline = false;
        emit presence(bareJid, true);
    }
}

CameraWall::Tile *CameraWall::tileOf(const QString &jid, OxaClient *session) const
{
    for (const auto &tile : m_tiles) {
        // The JID compare ignores case, but the session must be the very one, so the same JID
        // under two sessions stays two tiles.
        if (tile->session == session && tile->view->cameraJid().compare(jid, Qt::CaseInsensitive) == 0)
            return tile.get();
    }
    return nullptr;
}

// --- Layout and pages -----------------------------------------------------------

void CameraWall::setArea(const QRectF &area)
{
    m_area = area;
    layout();
}

void CameraWall::setColumns(int columns)
{
    columns = std::clamp(columns, 1, 3);
    if (columns == m_columns)
        return;
    // The selected camera stays in sight.
    const int index = m_page * m_columns * m_columns + m_selected;
    m_columns = columns;
    const int perPage = m_columns * m_columns;
    m_page = index / perPage;
    m_selected = index % perPage;
    layout();
    runPage();
    emit changed();
}

int CameraWall::pageCount() const
{
    const int perPage = m_columns * m_columns;
    // Rounds up, e.g. 5 tiles at 2x2 give (5+3)/4 = 2 pages; no tiles still count as one page.
    return std::max(1, int((m_tiles.size() + perPage - 1) / perPage));
}

void CameraWall::nextPage()
{
    if (m_page + 1 >= pageCount())
        return;
    ++m_page;
    m_selected = 0;
    layout();
    runPage();
    emit changed();
}

void CameraWall::previousPage()
{
    if (m_page == 0)
        return;
    --m_page;
    m_selected = 0;
    layout();
    runPage();
    emit changed();
}

QList<CameraTile *> CameraWall::pageTiles() const
{
    QList<CameraTile *> tiles;
    const int perPage = m_columns * m_columns;
    for (int i = m_page * perPage; i < int(m_tiles.size()) && i < (m_page + 1) * perPage; ++i)
        tiles.append(m_tiles[size_t(i)]->item.get());
    return tiles;
}

CameraView *CameraWall::viewOf(const CameraTile *tile) const
{
    for (const auto &t : m_tiles) {
        if (t->item.get() == tile)
            return t->view.get();
    }
    return nullptr;
}

CameraView *CameraWall::viewOf(const QString &serial) const
{
    for (const auto &t : m_tiles) {
        if (t->candidate.serial == serial)
            return t->view.get();
    }
    return nullptr;
}

void CameraWall::layout()
{
    const int perPage = m_columns * m_columns;
    // The area is split evenly into as many rows as columns.
    const qreal width = m_area.width() / m_columns;
    const qreal height = m_area.height() / m_columns;
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        Tile *tile = m_tiles[size_t(i)].get();
        const int onPage = i - m_page * perPage;
        // Tiles are shown only while the wall is open, not paused, and on the current page.
        const bool visible = m_open && !m_paused && onPage >= 0 && onPage < perPage;
        tile->item->setVisible(visible);
        tile->item->setSelected(visible && onPage == m_selected);
        if (!visible)
            continue;
        // Row-major order: with 2 columns, onPage 3 sits at column 1, row 1.
        tile->item->setPos(m_area.left() + (onPage % m_columns) * width, m_area.top() + (onPage / m_columns) * height);
        tile->item->resize(int(width), int(height));
        // The view is told after the resize so its pictures come at the new size.
        tile->view->surfaceResized();
    }
}

void CameraWall::runPage()
{
    for (auto &tile : m_tiles) {
        CameraView *view = tile->view.get();
        // The single view owns the lent view's running state.
        if (view == m_lent)
            continue;
        const bool visible = tile->item->isVisible();
        // An offline camera is not started here; its arrived() signal starts it later.
        if (visible && !view->viewing() && view->cameraOnline())
            view->startLive();
        else if (!visible && view->viewing())
            view->stop();
    }
}

void CameraWall::pause()
{
    // Unlike resume(), pausing emits no changed().
    m_paused = true;
    layout();
    runPage();
}

void CameraWall::resume()
{
    m_paused = false;
    layout();
    runPage();
    emit changed();
}

// --- Selection and the single view ------------------------------------------------

void CameraWall::select(int index)
{
    const int count = int(pageTiles().size());
    // With an empty page the old selection stands.
    if (count == 0)
        return;
    m_selected = std::clamp(index, 0, count - 1);
    layout();
}

void CameraWall::openSelected()
{
    const QList<CameraTile *> tiles = pageTiles();
    if (m_selected < 0 || m_selected >= tiles.size())
        return;
    const CameraView *view = viewOf(tiles.at(m_selected));
    if (view)
        openCamera(view->cameraId());
}

bool CameraWall::openCamera(const QString &serial)
{
    CameraView *view = viewOf(serial);
    // This fails with no such view, with a JID still unknown (its own session not up yet), or
    // while another view is lent.
    if (!view || view->cameraJid().isEmpty() || m_lent)
        return false;
    m_lent = view;
    emit openRequested(view);
    return true;
}

void CameraWall::takeBack(CameraView *view)
{
    if (view != m_lent)
        return;
    m_lent = nullptr;
    for (auto &tile : m_tiles) {
        if (tile->view.get() != view)
            continue;
        // The view paints on its tile again and asks for the lowest quality.
        view->setSurface(tile->item->surface());
        view->setSmall(true);
        updateState(tile.get());
    }
}

void CameraWall::updateState(Tile *tile)
{
    // A session of its own that was refused is the camera's refusal too,
    // with the reason over the picture.
    const CameraView::State state = tile->refusal.isEmpty() ? tile->view->state() : CameraView::State::Refused;
    if (!tile->refusal.isEmpty())
        tile->item->surface()->setStatusText(tile->refusal, 11);
    struct Look
    {
        CameraView::State state;
        const char *text;
        QColor colour;
    };
    // The texts are marked for translation only; tr() in the loop translates them in this class's
    // context at each update.
    static const Look looks[] = {
        {CameraView::State::Offline, QT_TR_NOOP("offline"), QColor(0x90, 0x90, 0x90)},
        {CameraView::State::Connecting, QT_TR_NOOP("connecting"), QColor(0xe0, 0xb0, 0x30)},
        {CameraView::State::Live, QT_TR_NOOP("live"), QColor(0x40, 0xc0, 0x60)},
        {CameraView::State::Refused, QT_TR_NOOP("refused"), QColor(0xe0, 0x40, 0x40)},
        {CameraView::State::Reconnecting, QT_TR_NOOP("reconnecting"), QColor(0xe0, 0x80, 0x30)},
    };
    for (const Look &look : looks) {
        if (look.state == state)
            tile->item->setState(tr(look.text), look.colour);
    }
}
