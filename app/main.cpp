#include "Application.h"
#include "ErrorBox.h"
#include "Unit1.h"

#include <Exception.h>

#include <memory>

int main(int, char *argv[])
{
    // The command line is ignored, Qt's own options too: only the program's
    // name reaches the application object. Qt keeps these for its lifetime.
    static int qtArgc = 1;
    static char *qtArgv[] = {argv[0], nullptr};
    Application application(qtArgc, qtArgv);
    try {
        // The name by which the desktop knows the program: the class of its
        // windows on X11 (WM_CLASS) and its application id on Wayland, both
        // matched to q9editor.desktop. The title the user reads is the
        // caption of every box, and no display name is set, as Qt would
        // append that to every window caption.
        QCoreApplication::setApplicationName(QStringLiteral("q9editor"));
        QGuiApplication::setDesktopFileName(QStringLiteral("q9editor"));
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
