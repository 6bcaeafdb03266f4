#pragma once

#include <string>

// The PNG bytes of a picture that the desktop builds into the program
// ("title", "start", "icon"), as the page fetched them before main(); empty
// for an unknown name.
std::string embeddedPictureBytes(const char* name);
