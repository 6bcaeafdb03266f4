// The game's expectations, written once and run against each platform: the
// platform's driver (support/QtDriver.cpp, support/Win32Driver.cpp) starts
// here with the program's arguments, which doctest reads.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include "core/Application.h"
#include "support/Driver.h"

int runExpectations(int argc, char** argv)
{
    Application application(argc, argv);
    doctest::Context context(argc, argv);
    return context.run();
}
