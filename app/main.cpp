// SPDX-License-Identifier: MIT
#include "app/Application.h"
#include "app/ApplicationTitle.h"
#include "app/EndProcess.h"
#include "app/MessageBox.h"
#include "app/Unit1.h"

#include "exception/Exception.h"

#include <memory>

int main(int, char *argv[])
{
    // The command line is ignored, Qt's own options too: only the program's
    // name reaches the application object. Qt keeps these for its lifetime.
    static int qtArgc = 1;
    static char *qtArgv[] = {argv[0], nullptr};
    Application application(qtArgc, qtArgv);
    try {
        // The name by which the desktop knows the program. The title the user
        // reads is the caption of every box, and no display name is set, as
        // Qt would append that to every window caption.
        QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
        QGuiApplication::setDesktopFileName(QLatin1String(ApplicationName));
        const std::unique_ptr<TForm1> window(new TForm1);
        window->show();
        QApplication::exec();
    } catch (const EndProcess &end) {
        return end.status();
    } catch (const Exception &error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception(QString()));
    }
    return 0;
}
