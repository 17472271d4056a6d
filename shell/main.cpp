#include "AppIdentity.h"
#include "AppPaths.h"
#include "BackgroundFrame.h"
#include "FfmpegLibraries.h"
#include "Language.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The per-user folders keep fixed names of their own (AppIdentity), not
// these; main() takes over the data folder that earlier versions named
// after the translated application name.
void nameApplication()
{
    QCoreApplication::setApplicationName(QCoreApplication::translate("main", "Qelto Viewer"));
    QCoreApplication::setOrganizationName(QStringLiteral("Qelto team"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvane.net"));
}

// `orvane --paths`: where this copy finds its programs, translations and
// data, for packagers and support. Exit status 1 when the chosen language's
// translation cannot be loaded from there.
int printPaths(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTranslator translator;
    const QString baseName = Language::currentBaseName();
    const bool loaded = Language::load(translator, baseName);
    app.installTranslator(&translator);
    nameApplication();
    std::printf("programs %s\n", qPrintable(QDir::toNativeSeparators(AppPaths::applicationDir())));
    std::printf("language %s\n", qPrintable(QFileInfo(AppPaths::languageDir()).absoluteFilePath()));
    std::printf("translation %s %s\n", qPrintable(baseName), loaded ? "loaded" : "missing");
    std::printf("data %s\n", qPrintable(AppPaths::dataRoot()));
    return loaded ? 0 : 1;
}

// ORVANE_STARTUP_PROBE=1: when the login dialog is first painted (it is a
// panel inside the exposed main window, painted just before the window's
// contents go to the screen), prints the CLOCK_MONOTONIC milliseconds of
// that moment, for a benchmark that started the process, and quits.
class StartupProbe : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->inherits("LoginDialog")) {
            m_seen = true;
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("login dialog shown monotonic_ms=%.3f\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--paths") == 0)
        return printPaths(argc, argv);

    // The microblog sign-in page loads the web engine long after start; it
    // shares OpenGL contexts with the application, which is only possible
    // when asked for before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    StartupProbe probe;
    if (qEnvironmentVariableIntValue("ORVANE_STARTUP_PROBE") == 1)
        app.installEventFilter(&probe);

    // Qt 5 reads source texts and 8-bit literals as UTF-8 already.
    QTranslator translator;
    Language::load(translator, Language::currentBaseName());
    app.installTranslator(&translator);

    nameApplication();
    if (AppIdentity::adoptEarlierDataDir(QCoreApplication::applicationName()))
        qInfo().noquote() << "data folder of an earlier version taken over:"
                          << AppIdentity::userDir(QStandardPaths::GenericDataLocation);

    BackgroundFrame frame;
    app.addLibraryPath(AppPaths::applicationDir() + QDir::separator() + QStringLiteral("qt_plugins"));
    frame.resize(722, 517);
    frame.show();
    // The media libraries load while the user signs in, once the login
    // dialog is on screen; loading them earlier would hold the dynamic
    // loader, which the first paint may need, and delay the dialog.
    QTimer::singleShot(500, [] { FfmpegLibraries::preload(); });
    return app.exec();
}
