// The point's pending file requests and crash wishes, kept per node
// address in "REQUEST.DAT" in the program directory, and the names of a
// node's outbound files. Blocks of the file: the address line, an optional
// crash marker line, optional file lines ("name[/password] ..."; a leading
// ">" marks files asked for before), an empty line. REQUEST.DAT is
// rewritten whole through a temporary file and a rename.
#pragma once

#include <string>

#include "msgformat/addresstext.h"

namespace dunrik {

// The marker line of a crash wish (code page 437 "«crash»").
inline constexpr char kCrashMarker[] = "\xAE" "crash" "\xAF";
inline constexpr char kRequestDat[] = "REQUEST.DAT";

// Net and node as eight upper-case hexadecimal digits (03E80005).
std::string fidofilename(const FidoAdr& fa);
// The crash buffer of an address text: base name and ".CP".
std::string crashfile(const std::string& adr);
// Writes (appends to) the node's request file from its stored requests;
// its name when the file exists afterwards, else "".
std::string fidoappendrequestfile(const FidoAdr& fa);
// Appends the stored requests of adr (exact address text) to files.
void getreqfiles(const std::string& adr, std::string& files);
// Replaces the requests of adr, keeping its crash mark. False (and the
// old file untouched) when REQUEST.DAT could not be rewritten.
bool setrequest(const std::string& adr, const std::string& files);
// Sets or clears the crash mark of adr, keeping its requests.
bool setcrash(const std::string& adr, bool insert);
// The dial string of the node (point: its boss when not listed), "???"
// for an unknown node; nlphone gets the list's number ("0-0" when unknown).
std::string fidophone(const FidoAdr& fa, std::string& nlphone);

}  // namespace dunrik
