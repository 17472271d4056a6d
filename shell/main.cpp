#include "AppPaths.h"
#include "BackgroundFrame.h"
#include "Language.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Qt 5 reads source texts and 8-bit literals as UTF-8 already.
    QTranslator translator;
    Language::load(translator, Language::currentBaseName());
    app.installTranslator(&translator);

    app.setApplicationName(QCoreApplication::translate("main", "Qelto Viewer"));
    app.setOrganizationName(QStringLiteral("Qelto team"));
    app.setOrganizationDomain(QStringLiteral("orvane.net"));

    BackgroundFrame frame;
    app.addLibraryPath(AppPaths::applicationDir() + QDir::separator() + QStringLiteral("qt_plugins"));
    frame.resize(722, 517);
    frame.show();
    return app.exec();
}
