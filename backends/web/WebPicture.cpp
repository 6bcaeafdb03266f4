// Pictures in the browser: the checks, the reasons and the diagnosis of
// damaged data are the core's, and the decoder is the Linux build's libpng
// decoder, compiled in with Debian's libpng, so that a damaged file is named
// in the same words as on the desktop. The browser's own decoder would say
// only that it cannot decode. The bytes come from the page, not from files.
#include "backends/web/WebPicture.h"

#include "backends/qt/PictureFile.h"
#include "core/Application.h"
#include "core/pictures/PictureLoad.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(int, page_embedded_length, (const char* name), { return WenderlowPage.embeddedLength(UTF8ToString(name)); });
EM_JS(void, page_embedded_bytes, (const char* name, void* out), { WenderlowPage.embeddedBytes(UTF8ToString(name), out); });
// clang-format on

} // namespace

std::string embeddedPictureBytes(const char* name)
{
    std::string bytes(std::size_t(page_embedded_length(name)), '\0');
    if (!bytes.empty())
        page_embedded_bytes(name, bytes.data());
    return bytes;
}

Picture embeddedPicture(const char* name)
{
    return decodePicture(embeddedPictureBytes(name), name, platformPictureDecoder());
}

const PictureDecoder& platformPictureDecoder()
{
    return libpngPictureDecoder();
}
