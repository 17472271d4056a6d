// The start-up peer of bench_startup: a Qt Widgets program that shows an
// empty dialog and, when it is first painted, prints the CLOCK_MONOTONIC
// milliseconds of that moment and quits, as the viewer does under
// ORVANE_STARTUP_PROBE=1 for its login dialog.
#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(400, 300);
    struct Painted : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                timespec now {};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("dialog shown monotonic_ms=%.3f\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
            return false;
        }
    } painted;
    dialog.installEventFilter(&painted);
    dialog.show();
    return app.exec();
}
