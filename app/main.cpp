// The program: makes the application object, starts it with the file named on the command line and runs
// the event loop until the main window closes.

#include "actions/ActionsWindow.h"
#include "actions/resources/ActionIds.h"
#include "shell/AdminApplication.h"
#include "shell/DocTemplates.h"

#include <QApplication>
#include <QIcon>

namespace {

// The icon theme of the standard commands when the desktop names none.
constexpr char kFallbackIconTheme[] = "Adwaita";

}  // namespace

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vessa Editor"));
    QApplication::setApplicationVersion(QStringLiteral(VESSA_VERSION));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QLatin1String(kFallbackIconTheme));

    RegisterActionResources();
    SetApplicationFileViewFactory([] { return new CActionsWindow; });
    CAdminApplication application;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // One path: a name with blanks given without quotes is still that one path.
    application.SetCommandLine(arguments.join(QLatin1Char(' ')));
    if (!application.InitInstance()) return 0;
    qtApplication.exec();
    return application.ExitInstance();
}
