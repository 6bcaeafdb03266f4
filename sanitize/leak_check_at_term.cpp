// Linked into every program of the sanitizer tree (see run-tests.sh).
//
// The real-window tests end the game with SIGTERM, and a killed program never
// reaches LeakSanitizer's check at exit, so its leaks would go unseen. Here
// SIGTERM wakes a thread that runs the leak check and then ends the program.
// The check runs on that thread, not in the signal handler, because the
// handler may interrupt malloc while it holds the allocator's lock.
#include <sanitizer/lsan_interface.h>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

int wakeFds[2] = {-1, -1};
pid_t installer = 0;

void onTerminate(int signal)
{
    // A forked child has no checking thread: it ends the ordinary way.
    if (getpid() != installer) {
        std::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    const char byte = 0;
    ssize_t written = write(wakeFds[1], &byte, 1);
    (void)written;
}

void* checkWhenWoken(void*)
{
    char byte;
    while (read(wakeFds[0], &byte, 1) != 1) {
    }
    const int leaked = __lsan_do_recoverable_leak_check();
    // The exit status a leak gives at normal exit, else what SIGTERM gives.
    _exit(leaked ? 23 : 128 + SIGTERM);
}

[[maybe_unused]] const bool installed = [] {
    installer = getpid();
    if (pipe(wakeFds) != 0)
        return false;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, checkWhenWoken, nullptr) != 0)
        return false;
    pthread_detach(thread);
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGTERM, &action, nullptr) == 0;
}();

} // namespace
