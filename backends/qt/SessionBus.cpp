#include "backends/qt/SessionBus.h"

#include "core/ErrorText.h"

#include <QGuiApplication>

#include <dbus/dbus.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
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
// passing of descriptors to BEGIN. libdbus sets no time limit on connecting
// or on the handshake, so the attempt runs on a thread of its own and is
// waited for only until the deadline; a thread still waiting then is left
// to end with the process.
class ThreadProbe
{
public:
    ThreadProbe(const std::string& address, Clock::time_point deadline)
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

enum class Step {
    Done,
    Silent, // nothing in time
    Gone,   // the bus hung up or the socket failed
};

Step waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd ready{fd, events, 0};
        const int polled = ::poll(&ready, 1, millisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return Step::Silent;
        return Step::Done;
    }
}

Step sendAll(int fd, std::string_view bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            if (waitFor(fd, POLLOUT, deadline) != Step::Done)
                return Step::Silent;
            continue;
        }
        return Step::Gone;
    }
    return Step::Done;
}

// Reads on until received holds at least `enough(received)` bytes.
template<typename Enough>
Step receive(int fd, std::string& received, Clock::time_point deadline, Enough enough)
{
    while (!enough(received)) {
        if (waitFor(fd, POLLIN, deadline) != Step::Done)
            return Step::Silent;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return Step::Gone;
        received.append(buffer, size_t(got));
    }
    return Step::Done;
}

// The next line of the handshake, taken from the front of received.
Step receiveLine(int fd, std::string& received, std::string& line, Clock::time_point deadline)
{
    const Step step =
        receive(fd, received, deadline, [](const std::string& r) { return r.find("\r\n") != std::string::npos; });
    if (step != Step::Done)
        return step;
    const std::size_t end = received.find("\r\n");
    line = received.substr(0, end);
    received.erase(0, end + 2);
    return Step::Done;
}

Outcome outcomeOf(Step step)
{
    return step == Step::Silent ? Outcome::Silent : Outcome::Unreachable;
}

// What libdbus says to a bus on a unix socket before its first call, as it
// says it: authentication by the socket's credentials (EXTERNAL, the user
// id in hexadecimal digits), the passing of descriptors asked for, BEGIN;
// then Hello(), and its reply read whole. std::nullopt when the bus turns
// EXTERNAL down: libdbus would go on to other ways, which are its own.
std::optional<Outcome> handshake(int fd, Clock::time_point deadline)
{
    std::string line = std::string(1, '\0') + "AUTH EXTERNAL ";
    for (const char digit : std::to_string(::getuid())) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", unsigned(static_cast<unsigned char>(digit)));
        line += pair;
    }
    std::string received;
    std::string answer;
    Step step = sendAll(fd, line + "\r\n", deadline);
    if (step == Step::Done)
        step = receiveLine(fd, received, answer, deadline);
    if (step != Step::Done)
        return outcomeOf(step);
    if (answer.rfind("OK ", 0) != 0)
        return answer.rfind("REJECTED", 0) == 0 ? std::nullopt : std::optional(Outcome::Unreachable);
    // Either answer to this lets libdbus go on.
    step = sendAll(fd, "NEGOTIATE_UNIX_FD\r\n", deadline);
    if (step == Step::Done)
        step = receiveLine(fd, received, answer, deadline);
    if (step != Step::Done)
        return outcomeOf(step);

    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    if (!hello)
        return Outcome::Unreachable;
    dbus_message_set_serial(hello, 1);
    char* bytes = nullptr;
    int length = 0;
    const bool marshalled = dbus_message_marshal(hello, &bytes, &length);
    dbus_message_unref(hello);
    if (!marshalled)
        return Outcome::Unreachable;
    const std::string call = "BEGIN\r\n" + std::string(bytes, size_t(length));
    dbus_free(bytes);
    step = sendAll(fd, call, deadline);
    // The reply: libdbus tells from its header how long the message is.
    if (step == Step::Done)
        step = receive(fd, received, deadline, [](const std::string& r) {
            const int needed = r.size() >= 16 ? dbus_message_demarshal_bytes_needed(r.data(), int(r.size())) : 0;
            return needed < 0 || (needed > 0 && r.size() >= size_t(needed));
        });
    return step == Step::Done ? Outcome::Answers : outcomeOf(step);
}

// An address whose every entry is a unix socket to connect to, the common
// case, is tried on this thread, without libdbus's thread and the wait for
// its start; libdbus takes the first entry it can connect to. std::nullopt
// for any other address, and where libdbus would go on by ways of its own.
std::optional<Outcome> tryUnixAddress(const std::string& address, Clock::time_point deadline)
{
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    DBusError error;
    dbus_error_init(&error);
    if (!dbus_parse_address(address.c_str(), &entries, &count, &error)) {
        // libdbus refuses it at once.
        dbus_error_free(&error);
        return Outcome::Unreachable;
    }
    std::vector<sockaddr_un> sockets;
    std::vector<socklen_t> lengths;
    bool unixOnly = true;
    for (int i = 0; i < count && unixOnly; ++i) {
        const char* method = dbus_address_entry_get_method(entries[i]);
        const char* path = dbus_address_entry_get_value(entries[i], "path");
        const char* abstract = dbus_address_entry_get_value(entries[i], "abstract");
        const char* name = path ? path : abstract;
        unixOnly = std::strcmp(method, "unix") == 0 && name && !(path && abstract);
        if (!unixOnly)
            break;
        sockaddr_un socket{};
        socket.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        const std::size_t size = std::strlen(name);
        if (size + offset >= sizeof socket.sun_path)
            continue; // libdbus refuses a name this long, and goes on
        std::memcpy(socket.sun_path + offset, name, size);
        sockets.push_back(socket);
        lengths.push_back(socklen_t(offsetof(sockaddr_un, sun_path) + offset + size + (abstract ? 0 : 1)));
    }
    dbus_address_entries_free(entries);
    if (!unixOnly)
        return std::nullopt;

    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (socket.fd < 0)
            return std::nullopt;
        bool connected = false;
        while (!connected) {
            if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&sockets[i]), lengths[i]) == 0) {
                connected = true;
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EAGAIN) {
                // A listener whose queue is full: libdbus would wait in connect.
                if (millisecondsLeft(deadline) == 0)
                    return Outcome::Silent;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } else {
                break; // nothing there: libdbus tries the next entry
            }
        }
        if (connected)
            return handshake(socket.fd, deadline);
    }
    return Outcome::Unreachable;
}

// A bus tried under a deadline: on this thread where it is on a unix socket
// and libdbus's way is known step by step; else by libdbus on its thread,
// started at once so that two buses are tried side by side.
class Probe
{
public:
    Probe(const std::string& address, Clock::time_point deadline)
        : m_address(address)
        , m_deadline(deadline)
    {
        if (!unixOnly(address))
            m_thread.emplace(address, deadline);
    }

    Outcome outcome()
    {
        if (m_thread)
            return m_thread->outcome();
        if (const std::optional<Outcome> outcome = tryUnixAddress(m_address, m_deadline))
            return *outcome;
        return ThreadProbe(m_address, m_deadline).outcome();
    }

private:
    static bool unixOnly(const std::string& address)
    {
        DBusAddressEntry** entries = nullptr;
        int count = 0;
        if (!dbus_parse_address(address.c_str(), &entries, &count, nullptr))
            return true; // refused at once, on this thread
        bool onUnix = true;
        for (int i = 0; i < count; ++i)
            onUnix = onUnix && std::strcmp(dbus_address_entry_get_method(entries[i]), "unix") == 0;
        dbus_address_entries_free(entries);
        return onUnix;
    }

    std::string m_address;
    Clock::time_point m_deadline;
    std::optional<ThreadProbe> m_thread;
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
