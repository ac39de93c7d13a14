// Bringing messages into the base that no netcall fetched: a foreign
// buffer or packet (ZConnect, MagicNET, QuickMail, MausTausch, Fido, QWK)
// converted to a ZConnect buffer and read in for a server the user
// confirms, and the message base of the Yuppie point program by way of its
// Fido export.
//
// Our own converters run in the program with an argument list (Ombrel,
// Tulvo); the outside ones (the QWK converter "DOVEK.EXE", the Yuppie
// exporter "HARBEX.EXE") run only when they are found, every value of
// their command line a reference to their environment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shellsubst.h"

namespace dunrik {

// The net type guessed from a file: 31 for a name ending in ".QWK", else
// by its first line: exactly #1 MagicNET (3), holding #0 a Fido packet
// (30), starting with "#" MausTausch (20), holding "\" QuickMail (10),
// anything else 0.
int8_t guessnettype(const std::string& fn);

// How a file of type impnt (31) or of a server of net type nt is
// converted: kind and, for Ombrel, its arguments; for the QWK converter
// the values to quote.
struct FremdConversion {
  enum Kind { none, ombrel, tulvo, qwk, unknown } kind = unknown;
  std::vector<std::string> args;
};
FremdConversion fremdconversion(int impnt, int nt, const std::string& file, const std::string& box,
                                const std::string& magicnet, const std::string& magicbrett,
                                const std::string& puffer);
// The shell command of the QWK converter; every value goes into values and
// the command refers to it (run it while values lives).
std::string qwkcommand(const std::string& prog, const std::string& serverfile, const std::string& box,
                       const std::string& file, const std::string& dir, const std::string& magicbrett, bool fido,
                       CommandValues& values);

// The Yuppie directory the import uses: dir itself when it holds
// "AREABASE.DBF", else its subdirectory "MAILBASE" when there is one.
std::string yuppiedir(const std::string& dir);

// Reads in a buffer file the user picks, after a dialog of import options.
void readpuffer();
void readfremdpuffer();
void importyuppiebase();
// True, after an error box, when no usable default Fido server is set.
bool fehlerfidostammbox();

}  // namespace dunrik
