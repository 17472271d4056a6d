#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CameraTile;
class CameraView;
class OxaClient;
class QGraphicsScene;
class StreamChannel;
class UpnpControl;
class accountsCache;

// Several cameras side by side in the window's scene: a grid of tiles
// (1, 2x2 or 3x3) in pages, each tile a CameraView of its own with its own
// stream channel, so that a camera going away, refusing or restarting
// touches no other tile. Small tiles ask their camera for the lowest
// quality; a camera opened in the single view gets its chosen one.
//
// The cameras are the signed-in session's roster contacts and the camera
// accounts saved in the account store, each of those signed in with a
// session of its own (as the camera, as a camera login does); a camera
// listed both ways shows once. Which of them the wall shows is chosen by
// the person and remembered per account in the store.
//
// Lives on the GUI thread.
class CameraWall : public QObject
{
    Q_OBJECT

public:
    // A camera the wall may show.
    struct Candidate
    {
        QString jid;       // bare JID; empty until its own session is up
        QString serial;    // the JID's user part, unique on the wall
        QString account;   // the saved camera account it signs in as; empty for a roster camera
    };

    CameraWall(OxaClient *session, UpnpControl *upnp, accountsCache *store, QGraphicsScene *scene,
               QObject *parent = nullptr);
    ~CameraWall() override;

    // Shows the wall of the signed-in account (its name in the store):
    // the candidates are gathered, the chosen ones get tiles, and the
    // cameras of the current page start.
    void open(const QString &account);
    // Stops every view, helper and session the wall started; no tile stays.
    void close();
    bool isOpen() const { return m_open; }
    // Hides the wall for a while (the single view is on top): the tiles
    // stop, and start again with resume().
    void pause();
    void resume();

    void setArea(const QRectF &area);
    // Tiles across (1, 2 or 3); as many down.
    void setColumns(int columns);
    int columns() const { return m_columns; }
    int page() const { return m_page; }
    int pageCount() const;
    void nextPage();
    void previousPage();

    QList<Candidate> candidates() const { return m_candidates; }
    // The serials shown, in order.
    QStringList shown() const;
    // The person's choice from the candidates (serials), remembered.
    void setShown(const QStringList &serials);

    // The tiles of the current page, and their views, in order.
    QList<CameraTile *> pageTiles() const;
    CameraView *viewOf(const CameraTile *tile) const;
    CameraView *viewOf(const QString &serial) const;
    int selected() const { return m_selected; }
    void select(int index);
    // Asks for the selected tile, or the camera of a serial, in the single
    // view (openRequested()); false when there is no such camera.
    void openSelected();
    bool openCamera(const QString &serial);
    // The single view is done with a view lent to it: back on its tile.
    void takeBack(CameraView *view);

signals:
    // The person asked to see this camera in the single view.
    void openRequested(CameraView *view);
    // One of the wall's cameras raised an alarm.
    void alarm(const QString &cameraJid);
    // One of them went offline, or came back after that.
    void presence(const QString &cameraJid, bool online);
    // Tiles, page or layout changed.
    void changed();

private:
    struct Tile;
    void gather();
    void rebuild();
    void layout();
    // Starts the views of the current page's cameras and stops the rest.
    void runPage();
    void updateState(Tile *tile);
    Tile *tileOf(const QString &jid, OxaClient *session) const;
    void startOwnSession(Tile *tile);
    void onPresence(OxaClient *session, const QString &bareJid, const QString &resource);

    OxaClient *m_session;
    UpnpControl *m_upnp;
    accountsCache *m_store;
    QGraphicsScene *m_scene;
    QString m_account;
    QList<Candidate> m_candidates;
    std::vector<std::unique_ptr<Tile>> m_tiles;   // the shown cameras, in order
    QRectF m_area;
    int m_columns = 2;
    int m_page = 0;
    int m_selected = 0;   // on the current page
    bool m_open = false;
    bool m_paused = false;
    CameraView *m_lent = nullptr;   // in the single view now
};
