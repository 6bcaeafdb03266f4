// The core's expectations: the window's rules, the announcer's wording, the
// picture checks and the error texts, run on the core library alone with a
// fake peer, the same on every platform.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest.h>
