#pragma once

// Call before the QApplication is made. Qt reaches the session bus and the
// accessibility bus on the main thread and waits for their answer without a
// time limit: a bus that accepts the connection and then says nothing would
// keep the window from ever showing. So each bus address Qt would use (the
// session bus, and the accessibility bus from AT_SPI_BUS_ADDRESS or else from
// the display's AT_SPI_BUS property) is tried here first, under a deadline of
// a second each. One that stays silent is replaced, for this process, by an
// address that is refused at once; the game then plays without screen-reader
// support and says so in one line on standard error. A bus that is missing
// or refuses the connection is left to Qt, which gives up on it at once and
// silently.
void skipSilentBuses();
