// The viewer's live view without the session around it, for bench_liveview:
// OxaPlayer on the stream helper port (the route and path the main window
// uses), each picture shown by the main window's picture item in a
// QGraphicsView of the viewer's size. Sound is off: the benchmark machine has
// no sound device, and the peer plays none either.
//
// Usage: bench_liveview_viewer PORT SECONDS [--first-picture]
// Prints "first_picture_ms N" (steady clock, from the connect to the first
// update_display) and, at the end, "pictures N". With --first-picture it
// ends at the first picture.
#include "OxaPlayer.h"
#include "vShowImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int port = argc > 2 ? std::atoi(argv[1]) : 0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
    const bool firstOnly = argc > 3 && std::strcmp(argv[3], "--first-picture") == 0;
    if (port <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_liveview_viewer PORT SECONDS [--first-picture]\n");
        return 2;
    }

    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(722, 517);
    scene.setSceneRect(0, 0, 722, 517);
    auto *picture = new vShowImage;
    scene.addItem(picture);
    picture->resizeEvent(722, 517);
    view.show();

    int pictures = 0;
    QElapsedTimer sinceConnect;
    OxaPlayer player;
    player.setAudioEnabled(false);
    // As the main window does: pictures come at the size they are shown at.
    player.setDisplaySize(picture->boundingRect().size().toSize());
    QObject::connect(&player, &OxaPlayer::update_display, &app, [&](const QImage &image) {
        picture->setPicture(image);
        if (pictures++ == 0) {
            std::printf("first_picture_ms %.3f\n", double(sinceConnect.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            if (firstOnly)
                app.quit();
        }
    });
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    sinceConnect.start();
    player.connectHelper(QStringLiteral("127.0.0.1"), port, QStringLiteral("xxx.mkv"));
    player.startDecoding();
    const int status = app.exec();
    player.stop();
    std::printf("pictures %d\n", pictures);
    return status;
}
