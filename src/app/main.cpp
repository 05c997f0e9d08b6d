// kinovo, the desktop program.

#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/QSettingsStore.h"
#include "app/QuorvaVisualApp.h"
#include "app/dialogs/PreferencesDialog.h"
#include "equations/NativeEquations.h"
#include "render/SurfaceFormat.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>


int main(int argc, char** argv)
{
    const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Help, version and usage errors return before QApplication exists, so they also work where no
    // display can be opened.
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("kinovo %s\n", KINOVO_VERSION);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "kinovo: %s\n%s\n", commandLine.error.c_str(), UsageLine().c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    // This comes before QApplication, because Qt wants a default surface format in place before
    // the application object is made.
    SetDefaultSurfaceFormat();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kolvrig"));
    QApplication::setApplicationName(QStringLiteral("Kinovo"));
    QApplication::setApplicationVersion(QStringLiteral(KINOVO_VERSION));

    CQuorvaVisualApp app(std::make_unique<QSettingsStore>(), std::make_unique<QtUserPrompts>());
    // Equation files are compiled to native code while they already run interpreted.
    kinovo::NativeCode().mode = kinovo::NativeCodeSettings::Mode::CompileInBackground;
    // The compiler is set before InitInstance and before a project is opened, so equation files
    // loaded from then on find it.
    kinovo::NativeCode().compiler = ReadPreferences(app.Settings()).compiler;
    if (!app.InitInstance()) {
        return 1;
    }
    if (!commandLine.openPath.empty()) {
        const QString path = QString::fromStdString(commandLine.openPath);
        // The zero timer fires once exec() runs the event loop, so the project opens in a started
        // application. The path is captured by value, since this block ends before then.
        QTimer::singleShot(0, &app, [&app, path] { app.OpenProject(path); });
    }
    return application.exec();
}
