// The viewer's wall of cameras without the sessions around it, for
// bench_wall: four OxaPlayers on stream helper ports, each picture shown
// by the wall's own tile item (CameraTile) in a 2x2 grid of a 900x640
// QGraphicsView, at the size it is shown at, as the wall does. Sound is
// off (no sound device here; the peers play none either).
//
// Usage: bench_wall_viewer SECONDS CUT_SECONDS PORT...
// Prints, at the end, one line per tile:
//   "tile I pictures N gap_ms G gap_after_ms H"
// N pictures shown; G the longest time between two of its pictures that
// ended before CUT_SECONDS (from start), H the longest that ended after
// (the benchmark cuts the first camera's stream then); -1 when none.
#include "CameraTile.h"
#include "OxaPlayer.h"
#include "vShowImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int k_width = 900;
constexpr int k_height = 640;

struct Tile
{
    CameraTile *item = nullptr;   // owned by the scene
    std::unique_ptr<OxaPlayer> player;
    int pictures = 0;
    qint64 lastMs = -1;
    qint64 gapMs = -1;
    qint64 gapAfterMs = -1;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double seconds = argc > 3 ? std::atof(argv[1]) : 0;
    const qint64 cutMs = argc > 3 ? qint64(std::atof(argv[2]) * 1000) : 0;
    if (seconds <= 0 || cutMs <= 0) {
        std::fprintf(stderr, "usage: bench_wall_viewer SECONDS CUT_SECONDS PORT...\n");
        return 2;
    }

    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(k_width, k_height);
    scene.setSceneRect(0, 0, k_width, k_height);
    view.show();

    QElapsedTimer clock;
    clock.start();
    std::vector<Tile> tiles(size_t(argc - 3));
    const int columns = tiles.size() > 4 ? 3 : tiles.size() > 1 ? 2 : 1;
    for (size_t i = 0; i < tiles.size(); ++i) {
        Tile &tile = tiles[i];
        tile.item = new CameraTile(QStringLiteral("camera %1").arg(i + 1));
        scene.addItem(tile.item);
        tile.item->setPos(int(i) % columns * k_width / columns, int(i) / columns * k_height / columns);
        tile.item->resize(k_width / columns, k_height / columns);
        tile.item->setState(QStringLiteral("live"), Qt::green);
        tile.player = std::make_unique<OxaPlayer>();
        tile.player->setAudioEnabled(false);
        tile.player->setDisplaySize(tile.item->surface()->boundingRect().size().toSize());
        QObject::connect(tile.player.get(), &OxaPlayer::update_display, &app, [&, i](const QImage &image) {
            Tile &t = tiles[i];
            t.item->surface()->setPicture(image);
            const qint64 now = clock.elapsed();
            if (t.lastMs >= 0) {
                qint64 &gap = now >= cutMs ? t.gapAfterMs : t.gapMs;
                gap = std::max(gap, now - t.lastMs);
            }
            t.lastMs = now;
            ++t.pictures;
        });
        tile.player->connectHelper(QStringLiteral("127.0.0.1"), std::atoi(argv[i + 3]), QStringLiteral("xxx.mkv"));
        tile.player->startDecoding();
    }
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    const int status = app.exec();
    for (size_t i = 0; i < tiles.size(); ++i) {
        tiles[i].player->stop();
        std::printf("tile %d pictures %d gap_ms %lld gap_after_ms %lld\n", int(i), tiles[i].pictures,
                    (long long)tiles[i].gapMs, (long long)tiles[i].gapAfterMs);
    }
    std::fflush(stdout);
    return status;
}
