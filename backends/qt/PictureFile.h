#pragma once

// Picture files on Linux: the POSIX calls that open and read a file, and
// libpng as the decoder. Neither names Qt, so the fuzzer takes them as the
// game has them.

#include "core/pictures/PictureDecoder.h"
#include "core/pictures/PictureFiles.h"

const PictureFiles& posixPictureFiles();
const PictureDecoder& libpngPictureDecoder();
