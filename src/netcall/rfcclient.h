// The front end of RFC/Client servers: an external client program that
// the user installs does the exchange; this front end only prepares and
// collects its files. It converts the outgoing buffers of the server and
// of its added servers into one RFC file per message (".OUT") in the
// client's spool directory, runs the client once, then for each server
// keeps in its buffer the messages whose ".OUT" files the client left
// behind, converts the ".MSG" files the client brought into a ZConnect
// buffer, imports it and renames the imported files to ".IN".
#pragma once

#include <string>
#include <vector>

#include "app/boxpar.h"
#include "platform/shellsubst.h"

namespace dunrik {

// One call for the server with box file name boxfilename and its added
// servers; bp is the shared server record, left loaded with the main
// server's settings. Returns 0 (all right) or 5 (the spool directory
// could not be made).
int clientnetcall(const std::string& boxfilename, BoxRec* bp);

// The message ids (without angle brackets) of the ".OUT" files in the
// spool directory spool: the first "Message-ID:" line of each file.
std::vector<std::string> getunversandtmessages(const std::string& spool);

// Gives every ".MSG" file of dir the extension ".IN".
void renameinboundmessages(const std::string& dir);

// The client's command line: the placeholders $CONFIG, $CLPATH+, $CLPATH
// and $CLSPOOL of bp's client command replaced by references to values,
// which the children started while values lives receive.
std::string clientcommandline(const BoxRec& bp, const std::string& boxfilename, CommandValues& values);

// Registers the front end for net type RFC/Client with the netcall driver.
void installclientfrontend();

}  // namespace dunrik
