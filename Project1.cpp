#include "platform/SessionBus.h"
#include "shell/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The game takes no command line: Qt sees only the program's name, so its
    // own options (-style, -qwindowtitle, -platform...) have no effect.
    // Environment variables such as QT_QPA_PLATFORM still apply.
    static char fallbackName[] = "Project1";
    char* programOnly[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int count = 1;
    skipSilentBuses();
    QApplication application(count, programOnly);
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
