/*
 * Creates the application, shows the main form, then runs the application and returns its result
 * as the program's exit status.
 */
#include "core/Application.h"
#include "shell/Unit1.h"

int main(int argc, char* argv[])
{
    Application application(argc, argv);
    TForm1 Form1(makeWindowPeer);
    Form1.show();
    return application.run();
}
