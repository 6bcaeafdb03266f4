#include "backends/qt/SessionBus.h"

#include "core/ErrorText.h"

#include <QGuiApplication>

#include <dbus/dbus.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long a bus may take to answer, from the connection through the whole
// handshake to the reply to Hello(), the first call any client makes. A bus
// daemon answers all of it in well under a millisecond; a second leaves
// room for a machine under load.
constexpr std::chrono::milliseconds answerBound{1000};

// libdbus refuses this address as soon as it reads it: no socket, no file,
// and unlike an unset variable no automatic launch of a bus of its own.
constexpr const char* refusedAddress = "disabled:";

enum class Outcome {
    Answers,     // a bus is there and answered Hello()
    Silent,      // it did not get that far in time
    Unreachable, // nothing there, or it hung up or refused: libdbus gives up at once
};

// One bus tried as Qt will try it: by libdbus itself, which knows every kind
// of address (unix paths and abstract names, tcp and nonce-tcp, unixexec,
// autolaunch) and every step of the handshake, from authentication and the
// passing of descriptors to BEGIN. libdbus has no deadline of its own for
// connecting, and a listener that accepts and never reads would hold it
// there, so the attempt runs on a thread of its own and is waited for only
// until the deadline; a thread still waiting then is left to end by itself
// (its call ends at the deadline) or with the process.
class Probe
{
public:
    Probe(const std::string& address, Clock::time_point deadline)
        : m_state(std::make_shared<State>())
    {
        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        std::thread(attempt, m_state, address, int(std::max<std::chrono::milliseconds::rep>(timeout.count(), 1)))
            .detach();
        m_deadline = deadline;
    }

    Outcome outcome()
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        if (!m_state->done.wait_until(lock, m_deadline, [&] { return m_state->finished; }))
            return Outcome::Silent;
        return m_state->outcome;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Outcome outcome = Outcome::Unreachable;
    };

    static void attempt(std::shared_ptr<State> state, std::string address, int timeoutMs)
    {
        DBusError error;
        dbus_error_init(&error);
        Outcome outcome = Outcome::Unreachable;
        // A private connection: libdbus's shared ones are Qt's.
        if (DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error)) {
            if (DBusMessage* hello =
                    dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello")) {
                if (DBusMessage* reply =
                        dbus_connection_send_with_reply_and_block(connection, hello, timeoutMs, &error)) {
                    outcome = Outcome::Answers;
                    dbus_message_unref(reply);
                } else if (dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY)
                           || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT)) {
                    outcome = Outcome::Silent;
                }
                dbus_message_unref(hello);
            }
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
        dbus_error_free(&error);
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->finished = true;
            state->outcome = outcome;
        }
        state->done.notify_all();
    }

    std::shared_ptr<State> m_state;
    Clock::time_point m_deadline;
};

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

// The socket as an address, escaped as libdbus reads it.
std::string unixAddress(const std::string& path)
{
    char* escaped = dbus_address_escape_value(path.c_str());
    if (!escaped)
        return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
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
    // Both buses are tried at once, under one deadline.
    const Clock::time_point deadline = Clock::now() + answerBound;

    // The session bus as libdbus will look for it: the address given; else
    // the user's bus in the runtime folder; else, where dbus-launch is
    // installed, the bus it finds through the display or starts.
    const std::string session = variable("DBUS_SESSION_BUS_ADDRESS");
    const std::string user = session.empty() ? userBus() : std::string();
    std::string sessionTried = session;
    std::string sessionNamed = "DBUS_SESSION_BUS_ADDRESS=" + session;
    if (session.empty() && !user.empty()) {
        sessionTried = unixAddress(user);
        sessionNamed = "$XDG_RUNTIME_DIR/bus: " + user;
    } else if (session.empty() && canAutolaunch()) {
        sessionTried = "autolaunch:";
        sessionNamed = "autolaunch: through dbus-launch";
    } else if (session.empty()) {
        // Nothing to find: call the search off before libdbus starts it.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", refusedAddress, 1);
    }
    // Qt takes the accessibility bus from AT_SPI_BUS_ADDRESS when it is set;
    // otherwise it needs the session bus, and then looks at the display.
    const std::string accessibility = variable("AT_SPI_BUS_ADDRESS");

    std::optional<Probe> sessionProbe, accessibilityProbe;
    if (!sessionTried.empty())
        sessionProbe.emplace(sessionTried, deadline);
    if (!accessibility.empty())
        accessibilityProbe.emplace(accessibility, deadline);

    // Whether Qt will be connected to a session bus.
    const Outcome sessionOutcome = sessionProbe ? sessionProbe->outcome() : Outcome::Unreachable;
    const bool sessionSilent = sessionOutcome == Outcome::Silent;
    if (sessionSilent) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", refusedAddress, 1);
        silent.push_back({"the D-Bus session bus", sessionNamed});
    }
    if (accessibilityProbe) {
        if (accessibilityProbe->outcome() == Outcome::Silent) {
            ::setenv("AT_SPI_BUS_ADDRESS", refusedAddress, 1);
            silent.push_back({"the accessibility bus", "AT_SPI_BUS_ADDRESS=" + accessibility});
            accessibilityLost = true;
        }
    } else {
        accessibilityLost = sessionSilent;
        displayToBeRead = sessionOutcome == Outcome::Answers;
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
    if (named.empty() || Probe(named, Clock::now() + answerBound).outcome() != Outcome::Silent)
        return;
    // Set, the variable comes before the display's property. Qt's threads
    // run by now, and qputenv keeps step with their reading of the
    // environment.
    qputenv("AT_SPI_BUS_ADDRESS", refusedAddress);
    report({{"the accessibility bus", "the display's AT_SPI_BUS property: " + named}}, true);
}
