// Local names of UUCP files. Received spool files ("D.", "X.") are stored
// in the receive spool under the names the converter reads them by
// (uucpreceivename(), which it shares); the files of queued jobs lie beside the
// command file under the names the converter wrote them by; any other
// received file gets a free plain name in the download directory.
#pragma once

#include <string>
#include <string_view>

namespace dunrik {

// The receive spool name of a UUCP name: "D.serverC12aB" becomes "D-C12AB8"
// (first character, "-", the last five characters, a hex digit whose bits
// 0 to 3 mark the upper-case letters among the last four, all upper-cased).
// With execute, the name of the execute file made here for an E command
// starts with "X" and ends with "Z" minus those bits ("X-N0001Z"), so it
// never collides with a received one. Only letters and digits of the UUCP
// name are used.
std::string uucpreceivename(std::string_view uucpname, bool execute = false);

// The file of a queued job: the last five characters of the UUCP name with
// "-" after the first, and ".OUT" ("D.hostD1A2B" -> "D-1A2B.OUT").
std::string uucpsendname(std::string_view uucpname);

// Whether a name in a command file is a local path rather than a spool
// name (it holds ":", "\" or "/").
bool uucplocalpath(std::string_view name);

// A free local name in the directory path for a file name a peer gave:
// the name without any directory part, every character but letters,
// digits, ".", "_" and "-" replaced by "_", no leading "." or "-"; an empty
// name becomes "NONAME". When the name is taken, "-1", "-2" ... go before
// the extension. The file is not created.
std::string uniquedownloadname(std::string_view name, std::string_view path);

}  // namespace dunrik
