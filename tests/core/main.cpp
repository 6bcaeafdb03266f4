// The core's expectations: the window's rules, the announcer's wording, the
// picture checks and the error texts, run on the core library alone with a
// fake peer, the same on every platform.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <string>
#include <vector>

namespace {

int run(int argc, char** argv)
{
    doctest::Context context(argc, argv);
    return context.run();
}

} // namespace

#ifdef _WIN32
// The Windows build is a Unicode console program (-municode), which starts
// at wmain. doctest's options are ASCII; any other character becomes '?'.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        std::string argument;
        for (const wchar_t* c = argv[i]; *c; ++c)
            argument += *c < 0x80 ? char(*c) : '?';
        arguments.push_back(argument);
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return run(argc, pointers.data());
}
#else
int main(int argc, char** argv)
{
    return run(argc, argv);
}
#endif
