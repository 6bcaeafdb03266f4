// Feeds arbitrary bytes to the picture control as a PNG file and checks what
// loading promises: either a picture of sensible size, or a PictureError that
// names the file and a reason while the control keeps its old picture.
#include "core/Controls.h"
#include "core/Form.h"
#include "core/pictures/PictureCheck.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Harness {
    QApplication* application;
    QTemporaryDir* folder;
    QString absolutePath;
    Picture known;
    Form* window;
    Image* image;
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

Picture knownPicture()
{
    Picture picture;
    picture.width = 3;
    picture.height = 2;
    picture.opaque = false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(std::uint32_t(255 - 60 * x) << 24 | std::uint32_t(30 * y) << 8 | 100u);
    picture.description = "the picture shown before";
    return picture;
}

// Built on the first input and kept for the whole run: Qt cannot be set up
// twice in one process, and the pointers keep all of it reachable for the
// leak checker.
Harness& harness()
{
    static Harness* made = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "picture_file_fuzzer";
        static char* argv[] = {name, nullptr};
        auto* h = new Harness;
        h->application = new QApplication(argc, argv);
        h->folder = new QTemporaryDir;
        if (!h->folder->isValid() || !QDir::setCurrent(h->folder->path()))
            broken("no temporary working folder");
        h->absolutePath = QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("x.png")));
        h->known = knownPicture();
        h->window = new Form(560, 380);
        h->image = h->window->add<Image>();
        h->quiet = ::open(QFile::encodeName(h->folder->filePath(QStringLiteral("stderr"))).constData(),
                          O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (h->quiet < 0)
            broken("no file for standard error");
        std::atexit([] { made->folder->remove(); });
        return h;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = harness();

    QFile file(QStringLiteral("x.png"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        broken("could not write x.png", file.errorString().toStdString());
    file.close();

    h.image->setPicture(h.known);
    const SharedPicture pictureBefore = h.image->picture();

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

    try {
        h.image->loadFromFile("x.png");
        restoreTerminal();
    } catch (const PictureError& error) {
        restoreTerminal();
        const std::string message = error.what();
        const std::string path = h.absolutePath.toStdString();
        const auto at = message.find(path);
        if (at == std::string::npos)
            broken("the error does not name the file's absolute path", "path: " + path + "\n*** message: " + message);
        // The reason follows the path; quotes, stops and spaces alone are none.
        const std::string after = message.substr(at + path.size());
        if (after.find_first_not_of("\"'. :") == std::string::npos)
            broken("the error gives no reason", "message: " + message);
        if (h.image->picture() != pictureBefore)
            broken("a failed load changed the picture", "message: " + message);
        return 0;
    } catch (const std::exception& error) {
        restoreTerminal();
        broken("loading threw something other than PictureError", error.what());
    } catch (...) {
        restoreTerminal();
        broken("loading threw something other than a std::exception");
    }

    const Picture& picture = *h.image->picture();
    if (picture.isNull())
        broken("loading returned no picture and threw nothing");
    if (picture.width > maxPictureSide || picture.height > maxPictureSide
        || picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        broken("the loaded picture has an impossible size",
               std::to_string(picture.width) + " x " + std::to_string(picture.height));
    // The description a screen reader speaks has a bound of its own.
    std::size_t characters = 0;
    for (const char c : picture.description)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > maxDescriptionCharacters)
        broken("the picture's description is longer than a listener is asked to bear",
               std::to_string(characters) + " characters");
    return 0;
}
