#include "core/pictures/PictureLoad.h"

#include "core/pictures/PictureData.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw PictureError(path, reason);
}

// Why the decoder stopped short: the picture's data say it, on every
// platform alike; only when they are whole are the decoder's own words of use.
std::string whyDecodingStopped(std::string_view png, const CheckedPicture& checked, unsigned long decoderCode)
{
    const PictureDataCheck data = inflatePictureData(png, checked.header);
    switch (data.state) {
    case PictureDataCheck::State::Damaged: return pictureReason::pictureDataDamaged(data.zlibWords);
    case PictureDataCheck::State::NoMemory: return pictureReason::notEnoughMemory();
    case PictureDataCheck::State::EndsEarly: break;
    case PictureDataCheck::State::Whole:
        if (decoderCode != 0)
            return pictureReason::decoderRefused(decoderCode);
        break;
    }
    return pictureReason::pictureDataEndsEarly();
}

} // namespace

std::string failureReason(const FileFailure& failure)
{
    if (failure.kind)
        return pictureReason::notARegularFile(*failure.kind);
    std::string words = failure.words;
    while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' '))
        words.pop_back();
    if (words.empty())
        return pictureReason::systemRefused(failure.code);
    return pictureReason::systemError(words, failure.workingFolderGone);
}

// The checks look at the file that was opened, so nothing can swap it in
// between; the file may still grow while it is read, so no more than the
// bound is ever read, and one byte past it tells that it grew beyond.
std::string readPictureFile(const char* path, const std::string& shownPath, const PictureFiles& files)
{
    FileFailure failure;
    const std::unique_ptr<ReadableFile> file = files.open(path, failure);
    if (!file)
        refuse(shownPath, failureReason(failure));
    FileStatus status;
    if (!file->status(status, failure))
        refuse(shownPath, failureReason(failure));
    if (!status.regular)
        refuse(shownPath, pictureReason::notARegularFile(status.kind));
    if (status.size > maxPictureFileBytes)
        refuse(shownPath, pictureReason::tooLarge(status.size));

    std::string bytes(std::size_t(std::max<std::int64_t>(status.size, 0)) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (std::int64_t(bytes.size()) > maxPictureFileBytes)
                refuse(shownPath, pictureReason::grewWhileRead());
            bytes.resize(std::min<std::size_t>(bytes.size() * 2 + 4096, std::size_t(maxPictureFileBytes) + 1));
        }
        const std::int64_t got = file->read(bytes.data() + filled, bytes.size() - filled, failure);
        if (got < 0)
            refuse(shownPath, failureReason(failure));
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    bytes.resize(filled);
    return bytes;
}

// The decoder is handed only what the checks pass on (see checkPicture): a
// platform's decoder may accept bad checksums and a missing end, and has no
// bounds of its own.
Picture decodePicture(std::string bytes, const std::string& path, const PictureDecoder& decoder)
{
    const CheckedPicture checked = checkPicture(bytes, path);
    keepDecoderRanges(bytes, checked);
    Picture picture;
    const PictureDecoding decoding = decoder.decode(bytes, checked, picture);
    switch (decoding.outcome) {
    case PictureDecoding::Outcome::Decoded: break;
    case PictureDecoding::Outcome::OutOfMemory: refuse(path, pictureReason::notEnoughMemory());
    case PictureDecoding::Outcome::Refused: refuse(path, pictureReason::cannotDecode(decoding.words, false));
    case PictureDecoding::Outcome::Stopped: refuse(path, whyDecodingStopped(bytes, checked, decoding.code));
    }
    picture.description = checked.description;
    return picture;
}

Picture loadPicture(const char* path, const PictureFiles& files, const PictureDecoder& decoder)
{
    const std::string shown = files.fullPath(path);
    if (!hasPictureExtension(path))
        refuse(shown, pictureReason::unknownExtension());
    try {
        return decodePicture(readPictureFile(path, shown, files), shown, decoder);
    } catch (const std::bad_alloc&) {
        // Everything the load took is given back by now.
        refuse(shown, pictureReason::notEnoughMemory());
    }
}
