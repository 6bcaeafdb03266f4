#pragma once

// Loading a picture file, written once for every platform: the bounded read,
// the checks, the decoding by the platform's decoder, and a reason for every
// failure. A platform gives only its file calls (PictureFiles) and its
// decoder (PictureDecoder).

#include "core/pictures/Picture.h"
#include "core/pictures/PictureDecoder.h"
#include "core/pictures/PictureFiles.h"

#include <string>

// Reads and decodes the picture file at path (UTF-8), relative to the working
// folder as the system sees it at the moment of the call. The reader is
// chosen by the file's extension in any letter case; only ".png" has one.
// Only a regular file is read, and nothing here can block or print to the
// terminal. Throws PictureError naming the file's full path and the reason;
// a load that runs out of memory throws it too, with everything it took
// given back.
Picture loadPicture(const char* path, const PictureFiles& files, const PictureDecoder& decoder);

// The whole file, read only if it is a regular file within
// maxPictureFileBytes; shownPath is the path its errors name.
std::string readPictureFile(const char* path, const std::string& shownPath, const PictureFiles& files);

// Checks the bytes of a PNG file and decodes them, or throws PictureError
// naming path. The bytes are taken over: what the decoder gets takes their
// place, so that a file's bytes are held once.
Picture decodePicture(std::string bytes, const std::string& path, const PictureDecoder& decoder);

// The reason for a step the system refused.
std::string failureReason(const FileFailure& failure);

// This platform's file calls and decoder, which the one-argument
// loadPicture (Picture.h) uses. Each backend defines them.
const PictureFiles& platformPictureFiles();
const PictureDecoder& platformPictureDecoder();
