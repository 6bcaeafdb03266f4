#pragma once

#include "core/ErrorReport.h"

#include <windows.h>

#include <string>

// The standard error box, modal over owner: the error icon, the message and
// one OK button, titled title. MessageBoxW neither breaks a word that is
// wider than the box nor keeps the box on the screen, so the box is a dialog
// of our own that looks and answers as a message box does. It lies within
// the screen, frame and all; a line breaks at a space where it can and
// anywhere in a word where it must; a picture's path too long for the
// screen is shortened in its middle, and the whole message is then the box's
// details, shown by its "Show Details..." button. Ctrl+C copies the whole
// message, as a message box's text is copied. While the box is up, Return
// and Space go to the game's keyboard rules first (keyTakenByGame), which
// keep a held key from answering it. Returns when the box is closed.
void showErrorDialog(HWND owner, const std::wstring& title, const ErrorReport& report);
