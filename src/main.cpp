/*
 * Starts the program. Shutdown signals are blocked first, then the application is named and
 * styled, and a Program is built over the folder beside the executable and a widget user
 * interface; the result of its run() becomes the process's exit code.
 */
#include "base/widgets/AccessibleNames.h"
#include "base/widgets/AppStyle.h"
#include "app/widgets/Program.h"
#include "app/widgets/ShutdownSignals.h"
#include "app/widgets/WidgetUserInterface.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    ShutdownSignals::blockInEveryThread();   // before any thread starts
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cryoledger"));
    QApplication::setApplicationDisplayName(QStringLiteral("Cryoledger Laboratory Manager"));
    // The application takes ownership of the style object, so it is not deleted here.
    QApplication::setStyle(new AppStyle);
    AccessibleNames::install();

    // Everything the program keeps lives beside the executable.
    const QString programFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    WidgetUserInterface ui;
    Program program(programFolder, ui);
    return program.run();
}
