// The drop directory "AUTOEXEC\" in the program directory: other programs
// hand work to this one by leaving files there. Processed by kind, in this
// order: control files (*.CTL kept, *.CTD deleted) switching the imports'
// options for the run, ZConnect buffers to import (*.ZER, *.ZEE with
// receipts), MausTausch files (*.OUT, converted by our Ombrel tool),
// Fido packets (*.PKT, all together for the default Fido server), buffers
// to send (*.IPS), text messages to send (*.MSG, *.MSD), *.BAK (deleted),
// batch files (*.BAT, run once), and at start-up START.BAT (kept) and
// START1.BAT (deleted). At program end STOP.BAT and STOP1.BAT.
//
// The directory is refused when it, or a file in it, is not the user's own
// or may be written by the group or others: what lies there is run.
#pragma once

#include <string>

namespace dunrik {

// The drop directory as a Linux path ("" when it does not exist).
std::string autoexecdir();

// Whether the directory and every file in it are the user's own and not
// writable by group or others; why not in reason.
bool autoexecsafe(std::string& reason);

void autoexec(bool startbatch);
void autostop();

}  // namespace dunrik
