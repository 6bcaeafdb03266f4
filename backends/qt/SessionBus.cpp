#include "backends/qt/SessionBus.h"

#include "core/ErrorText.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long a bus may take to answer the first line of its handshake. A bus
// daemon answers in well under a millisecond; a second leaves room for a
// machine under load.
constexpr std::chrono::milliseconds answerBound{1000};

// libdbus refuses this address as soon as it reads it: no socket, no file,
// and unlike an unset variable no automatic launch of a bus of its own.
constexpr const char* refusedAddress = "disabled:";

enum class Outcome {
    Answers,     // a bus is there and talks
    Silent,      // it took the connection and said nothing in time
    Unreachable, // nothing there, or it hung up: libdbus gives up at once
    Other,       // an address of a kind not tried here; left alone
};

struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The handshake's first line: authenticate as this user by the socket's
// credentials. Its hexadecimal argument is the user id in decimal digits.
std::string authenticationLine()
{
    const std::string uid = std::to_string(::getuid());
    std::string line(1, '\0');
    line += "AUTH EXTERNAL ";
    for (const char digit : uid) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", unsigned(static_cast<unsigned char>(digit)));
        line += pair;
    }
    line += "\r\n";
    return line;
}

Outcome tryUnixSocket(const sockaddr_un& address, socklen_t length, Clock::time_point deadline)
{
    const Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0)
        return Outcome::Other;
    for (;;) {
        if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            break;
        if (errno == EINTR)
            continue;
        // A listener whose queue is full: libdbus would wait in connect.
        if (errno == EAGAIN) {
            if (millisecondsLeft(deadline) == 0)
                return Outcome::Silent;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (errno == EINPROGRESS) {
            pollfd ready{socket.fd, POLLOUT, 0};
            if (::poll(&ready, 1, millisecondsLeft(deadline)) <= 0)
                return Outcome::Silent;
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error != 0)
                return Outcome::Unreachable;
            break;
        }
        return Outcome::Unreachable;
    }

    const std::string line = authenticationLine();
    if (::send(socket.fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        return Outcome::Unreachable;
    std::string answer;
    for (;;) {
        pollfd ready{socket.fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, millisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return Outcome::Silent;
        char buffer[256];
        const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return Outcome::Unreachable;
        answer.append(buffer, size_t(got));
        if (answer.find("\r\n") != std::string::npos)
            return Outcome::Answers;
    }
}

// A value of a D-Bus address, where any byte may be written %XX.
std::string unescaped(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            const std::string hex(value.substr(i + 1, 2));
            char* end = nullptr;
            const long byte = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// One entry of an address, "unix:path=/run/user/1000/bus,guid=…".
Outcome tryEntry(std::string_view entry, Clock::time_point deadline)
{
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || entry.substr(0, colon) != "unix")
        return Outcome::Other;
    std::string path;
    bool abstract = false;
    std::string_view rest = entry.substr(colon + 1);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = pair.substr(0, equals);
        if (key == "path" || key == "abstract") {
            path = unescaped(pair.substr(equals + 1));
            abstract = key == "abstract";
        }
    }
    // Only an address to connect to names a path; "dir=", "tmpdir=" and
    // "runtime=" are for a bus to listen on.
    if (path.empty())
        return Outcome::Other;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path)
        return Outcome::Unreachable; // libdbus refuses a name this long
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return tryUnixSocket(address, length, deadline);
}

// libdbus takes the first entry of a list that it can connect to.
Outcome tryAddress(std::string_view address)
{
    const Clock::time_point deadline = Clock::now() + answerBound;
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        const std::string_view entry = address.substr(0, semicolon);
        address = semicolon == std::string_view::npos ? std::string_view() : address.substr(semicolon + 1);
        if (entry.empty())
            continue;
        const Outcome outcome = tryEntry(entry, deadline);
        if (outcome != Outcome::Unreachable)
            return outcome;
    }
    return Outcome::Unreachable;
}

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isExecutable(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// With no address given, libdbus takes the bus at $XDG_RUNTIME_DIR/bus when
// that is a socket of this user's: its path, or "" when there is none.
std::string userBus()
{
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    if (runtime.empty())
        return {};
    const std::string path = runtime + "/bus";
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || status.st_uid != ::getuid() || !S_ISSOCK(status.st_mode))
        return {};
    return path;
}

// The socket as an address entry: libdbus reads it unescaped, so every byte
// outside the plain ones is written %XX.
std::string unixAddress(const std::string& path)
{
    std::string address = "unix:path=";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("-_/.\\*", c)) {
            address += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02x", unsigned(byte));
            address += escaped;
        }
    }
    return address;
}

// Failing that, it runs "dbus-launch --autolaunch", which finds a bus through
// the display or starts one: from /usr/bin, then by name along the PATH. A
// machine without dbus-launch has no session bus to be found, and the fork
// and failed starts cost the main thread several milliseconds.
bool canAutolaunch()
{
    if (isExecutable("/usr/bin/dbus-launch"))
        return true;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/bin:/usr/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        if (isExecutable((folder.empty() ? std::string(".") : folder) + "/dbus-launch"))
            return true;
        if (colon == std::string_view::npos)
            return false;
        folders.remove_prefix(colon + 1);
    }
}

// Set before the QApplication is made: whether Qt will reach a session bus,
// and so read the display's AT_SPI_BUS property, with no AT_SPI_BUS_ADDRESS
// to come first.
bool displayToBeRead = false;

// The accessibility bus that at-spi-bus-launcher names on the display's root
// window, read as Qt's X11 support reads it and over its connection: a
// connection of our own would cost the X server's handshake and a library
// loaded and unloaded again. libxcb is Qt's, already loaded for its X11
// support; the program itself does not link it.
std::string displaysAccessibilityBus()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* display = x11 ? x11->connection() : nullptr;
    if (!display)
        return {};
    void* library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        return {};
    const auto get = [&](const char* name) { return ::dlsym(library, name); };
    const auto parseDisplay = reinterpret_cast<decltype(&xcb_parse_display)>(get("xcb_parse_display"));
    const auto setup = reinterpret_cast<decltype(&xcb_get_setup)>(get("xcb_get_setup"));
    const auto roots = reinterpret_cast<decltype(&xcb_setup_roots_iterator)>(get("xcb_setup_roots_iterator"));
    const auto nextScreen = reinterpret_cast<decltype(&xcb_screen_next)>(get("xcb_screen_next"));
    const auto internAtom = reinterpret_cast<decltype(&xcb_intern_atom)>(get("xcb_intern_atom"));
    const auto atomReply = reinterpret_cast<decltype(&xcb_intern_atom_reply)>(get("xcb_intern_atom_reply"));
    const auto getProperty = reinterpret_cast<decltype(&xcb_get_property)>(get("xcb_get_property"));
    const auto propertyReply = reinterpret_cast<decltype(&xcb_get_property_reply)>(get("xcb_get_property_reply"));
    const auto value = reinterpret_cast<decltype(&xcb_get_property_value)>(get("xcb_get_property_value"));
    const auto valueLength =
        reinterpret_cast<decltype(&xcb_get_property_value_length)>(get("xcb_get_property_value_length"));
    std::string address;
    if (parseDisplay && setup && roots && nextScreen && internAtom && atomReply && getProperty && propertyReply
        && value && valueLength) {
        // Qt's screen is the one DISPLAY names, as for any X client.
        int screenNumber = 0;
        char* host = nullptr;
        int displayNumber = 0;
        if (!parseDisplay(nullptr, &host, &displayNumber, &screenNumber))
            screenNumber = 0;
        std::free(host);
        xcb_screen_iterator_t screen = roots(setup(display));
        for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
            nextScreen(&screen);
        static constexpr char name[] = "AT_SPI_BUS";
        // Qt has made the atom already; only its number is asked for.
        xcb_intern_atom_reply_t* atom = atomReply(display, internAtom(display, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE && screen.rem > 0) {
            // The length Qt asks for, in 32-bit units.
            xcb_get_property_reply_t* property = propertyReply(
                display, getProperty(display, 0, screen.data->root, atom->atom, XCB_ATOM_STRING, 0, 128), nullptr);
            if (property) {
                address.assign(static_cast<const char*>(value(property)), size_t(valueLength(property)));
                std::free(property);
            }
        }
        std::free(atom);
    }
    ::dlclose(library);
    return address;
}

struct SilentBus
{
    std::string name;
    std::string where;
};

void report(const std::vector<SilentBus>& silent, bool accessibilityLost)
{
    std::string line = std::string(program_invocation_short_name) + ": ";
    for (std::size_t i = 0; i < silent.size(); ++i) {
        if (i > 0)
            line += " and ";
        line += silent[i].name + " (" + visibleText(silent[i].where) + ")";
    }
    line += silent.size() > 1 ? " do not answer" : " does not answer";
    line += " within " + std::to_string(answerBound.count() / 1000) + " s";
    if (accessibilityLost)
        line += "; the game plays without screen-reader support, so a screen reader will not hear it.\n";
    else
        line += "; the game plays without it.\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void skipSilentBuses()
{
    std::vector<SilentBus> silent;
    bool accessibilityLost = false;

    // Whether Qt will be connected to a session bus: one that answers, or one
    // that libdbus may still find by itself.
    bool sessionReached = false;
    bool sessionSilent = false;
    const std::string session = variable("DBUS_SESSION_BUS_ADDRESS");
    const std::string user = session.empty() ? userBus() : std::string();
    if (!session.empty() || !user.empty()) {
        const Outcome outcome = tryAddress(session.empty() ? unixAddress(user) : session);
        sessionSilent = outcome == Outcome::Silent;
        if (sessionSilent) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", refusedAddress, 1);
            silent.push_back({"the D-Bus session bus", session.empty() ? "$XDG_RUNTIME_DIR/bus: " + user
                                                                       : "DBUS_SESSION_BUS_ADDRESS=" + session});
        }
        sessionReached = outcome == Outcome::Answers || outcome == Outcome::Other;
    } else if (canAutolaunch()) {
        sessionReached = true;
    } else {
        // Nothing to find: call the search off before libdbus starts it.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", refusedAddress, 1);
    }

    // Qt takes the accessibility bus from AT_SPI_BUS_ADDRESS when it is set;
    // otherwise it needs the session bus, and then looks at the display.
    const std::string accessibility = variable("AT_SPI_BUS_ADDRESS");
    if (!accessibility.empty()) {
        if (tryAddress(accessibility) == Outcome::Silent) {
            ::setenv("AT_SPI_BUS_ADDRESS", refusedAddress, 1);
            silent.push_back({"the accessibility bus", "AT_SPI_BUS_ADDRESS=" + accessibility});
            accessibilityLost = true;
        }
    } else {
        accessibilityLost = sessionSilent;
        displayToBeRead = sessionReached;
    }
    if (!silent.empty())
        report(silent, accessibilityLost);
}

void skipSilentDisplayBus()
{
    if (!displayToBeRead)
        return;
    displayToBeRead = false;
    const std::string named = displaysAccessibilityBus();
    if (named.empty() || tryAddress(named) != Outcome::Silent)
        return;
    // Set, the variable comes before the display's property. Qt's threads
    // run by now, and qputenv keeps step with their reading of the
    // environment.
    qputenv("AT_SPI_BUS_ADDRESS", refusedAddress);
    report({{"the accessibility bus", "the display's AT_SPI_BUS property: " + named}}, true);
}
