// Feeds arbitrary bytes to picture loading as a PNG file, through the core's
// reading and checks and the Linux decoder (libpng), and checks what loading
// promises: either a picture of sensible size in the one Picture form, or a
// PictureError that names the file and a reason, and never a word on the
// terminal.
#include "core/pictures/PictureCheck.h"
#include "core/pictures/PictureLoad.h"
#include "backends/qt/PictureFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

struct Harness {
    std::string folder;
    std::string absolutePath;
    // Where standard error goes while a picture loads.
    int quiet;
};

[[noreturn]] void broken(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "\n*** picture loading broke its promise: %s\n", what);
    if (!detail.empty())
        std::fprintf(stderr, "*** %s\n", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Built on the first input and kept for the whole run, in a working folder
// of its own that goes at the end.
Harness& harness()
{
    static Harness* made = [] {
        auto* h = new Harness;
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/picture-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0)
            broken("no temporary working folder");
        char* real = ::getcwd(nullptr, 0);
        if (!real)
            broken("no working folder to name");
        h->folder = real;
        std::free(real);
        h->absolutePath = h->folder + "/x.png";
        h->quiet = ::open("stderr", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (h->quiet < 0)
            broken("no file for standard error");
        std::atexit([] {
            ::unlink((made->folder + "/x.png").c_str());
            ::unlink((made->folder + "/stderr").c_str());
            ::rmdir(made->folder.c_str());
        });
        return h;
    }();
    return *made;
}

void writeInput(const uint8_t* data, size_t size)
{
    const int file = ::open("x.png", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        broken("could not write x.png");
    for (size_t written = 0; written < size;) {
        const ssize_t wrote = ::write(file, data + written, size - written);
        if (wrote <= 0)
            broken("could not write x.png");
        written += size_t(wrote);
    }
    ::close(file);
}

// What the Picture form promises whoever draws it: a pixel for every place,
// colours premultiplied by alpha, and an opaque picture wholly opaque.
void checkPicture(const Picture& picture)
{
    if (picture.isNull())
        broken("loading returned no picture and threw nothing");
    if (picture.width > maxPictureSide || picture.height > maxPictureSide
        || picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        broken("the loaded picture has an impossible size",
               std::to_string(picture.width) + " x " + std::to_string(picture.height));
    for (const std::uint32_t pixel : picture.pixels) {
        const std::uint32_t alpha = pixel >> 24;
        if (picture.opaque && alpha != 0xFF)
            broken("an opaque picture has a pixel that is not");
        if (((pixel >> 16) & 0xFF) > alpha || ((pixel >> 8) & 0xFF) > alpha || (pixel & 0xFF) > alpha)
            broken("a pixel's colour is not premultiplied by its alpha");
    }
    // The description a screen reader speaks has a bound of its own.
    std::size_t characters = 0;
    for (const char c : picture.description)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > maxDescriptionCharacters)
        broken("the picture's description is longer than a listener is asked to bear",
               std::to_string(characters) + " characters");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = harness();
    writeInput(data, size);

    // Nothing may reach the player's terminal, whatever the bytes.
    std::fflush(stderr);
    const int terminal = ::dup(STDERR_FILENO);
    ::dup2(h.quiet, STDERR_FILENO);
    ::ftruncate(h.quiet, 0);
    ::lseek(h.quiet, 0, SEEK_SET);
    const auto restoreTerminal = [&] {
        std::fflush(stderr);
        ::dup2(terminal, STDERR_FILENO);
        ::close(terminal);
        if (::lseek(h.quiet, 0, SEEK_END) != 0)
            broken("loading wrote to standard error");
    };

    Picture picture;
    try {
        picture = loadPicture("x.png", posixPictureFiles(), libpngPictureDecoder());
        restoreTerminal();
    } catch (const PictureError& error) {
        restoreTerminal();
        const std::string message = error.what();
        const auto at = message.find(h.absolutePath);
        if (at == std::string::npos)
            broken("the error does not name the file's absolute path",
                   "path: " + h.absolutePath + "\n*** message: " + message);
        // The reason follows the path; quotes, stops and spaces alone are none.
        const std::string after = message.substr(at + h.absolutePath.size());
        if (after.find_first_not_of("\"'. :") == std::string::npos)
            broken("the error gives no reason", "message: " + message);
        if (error.reason().empty() || message.size() < error.reason().size()
            || message.compare(message.size() - error.reason().size(), error.reason().size(), error.reason()) != 0)
            broken("the message does not end in its reason", "message: " + message);
        return 0;
    } catch (const std::exception& error) {
        restoreTerminal();
        broken("loading threw something other than PictureError", error.what());
    } catch (...) {
        restoreTerminal();
        broken("loading threw something other than a std::exception");
    }
    checkPicture(picture);
    return 0;
}
