#pragma once

// Qt reaches the session bus and the accessibility bus on the main thread and
// waits for their answer without a time limit: a bus that accepts the
// connection and then says nothing would keep the window from ever showing.
// So each bus address Qt would use (the session bus, and the accessibility
// bus from AT_SPI_BUS_ADDRESS or else from the display's AT_SPI_BUS property)
// is tried here first, by libdbus as Qt will try it (any kind of address, the
// whole handshake and the reply to Hello()), under a deadline of a second.
// One that does not answer in time is replaced, for this process, by an
// address that is refused at once; the game then plays without screen-reader
// support and says so in one line on standard error. A bus that is missing
// or refuses the connection is left to Qt, which gives up on it at once and
// silently.
//
// Nothing is tried that Qt will not use, and nothing is waited for that
// cannot answer: with no session bus to be found, Qt would start a helper
// program in search of one (dbus-launch), and where that helper is not
// installed the search is called off before it starts.

// Call before the QApplication is made: the session bus, and the
// accessibility bus named by AT_SPI_BUS_ADDRESS.
void skipSilentBuses();

// Call once the QApplication is made, before any widget: the accessibility
// bus named on the display, read over Qt's own connection to it, where Qt
// will look there.
void skipSilentDisplayBus();
