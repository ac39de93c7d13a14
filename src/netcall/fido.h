// The front end of Fido servers (and of crash calls to single nodes): the
// outgoing buffers of the server and its additional servers become type-2+
// packets (the built-in converter), optionally packed into one ARCmail
// bundle, the attached files and the request lists join them, and the
// mailer (YooHoo/EMSI/WaZOO on a modem, binkp over TCP) or a disk poll
// moves them; what came in is unpacked, converted into "FPUFFER" and
// handed to the driver, received non-mail files go to the download
// directory and settle the open file requests (fidocrash.h).
//
// Received bundles are unpacked each in a fresh directory below the spool
// directory, their names reaching the unpacker through its environment;
// only regular files with plain names are taken from there. The own
// address handed to the mailer and the converter never carries a domain
// ("@domain" would be read as a user name); only the AKA list the mailer
// announces names the domains.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/boxpar.h"

namespace dunrik {

class InboundJournal;

// The own addresses of the servers of the last call, with their domains,
// blank-separated.
extern std::string fidoakas;

// The first packet name of a call made at t ("DDHHMMSS.PKT") and the name
// after name (its first 8 digits counted on).
std::string fidopacketname(const std::tm& t);
std::string nextpacketname(const std::string& name);

// The ARCmail bundle name from own address from to server to (fpointnet:
// the server's fake net; weekday 0 Monday .. 6 Sunday).
std::string getarcfilename(const std::string& from, const std::string& to, uint16_t fpointnet, int weekday);

// Whether a received file is an ARCmail bundle (by its extension).
bool iscompressedfidopacket(const std::string& name, bool extpfiles);

// The mailer's connection string of a server.
std::string fidoconnstring(const BoxRec& bp);

// The BOXEN row of a server: error 709 (60 seconds) and false when there
// is none.
bool getboxdata(const std::string& box, bool& alias, std::string& domain, std::string& bfile);
// The own Fido address towards a server; "" when it is unknown.
std::string getpointadr(const std::string& box, bool includedomain);

// The disk poll: the outgoing files go to the sysop output directory (each
// handed over is told to handed; a file of its name that lies there is not
// collected yet and stays, error 1202), the start and end programs run,
// and (result 0) the input directory's files become the incoming files.
// Returns a stage code.
int fidodiskpoll(const BoxRec& bp, const std::vector<std::string>& outgoing, std::vector<std::string>& incoming,
                 const std::function<void(const std::string&)>& handed = {});

// Sorts what came in: bundles are unpacked (decompressor, "$DOWNFILE"),
// other non-packets are requested files and move into requesteddir (their
// arrival names go to requested; where that name is taken, the file takes
// the name followed by "." and the first free number, and storedas maps
// the upper-cased arrival name to it), packets are converted into
// "FPUFFER" in the program directory (made anew). Afterwards files holds
// "FPUFFER" (when a packet converted) and whatever could not be sorted.
// Received bundles and packets whose messages are in "FPUFFER" are
// removed, or, with consumed, listed there for the caller to remove once
// the buffer is kept; working files (the unpacked ones, "FPUFFER") are
// noted in the journal when there is one.
void processfidoincoming(std::vector<std::string>& files, std::vector<std::string>& requested,
                         const std::string& dir, const std::string& requesteddir, const std::string& decompressor,
                         const BoxRec& bp, std::map<std::string, std::string>* storedas = nullptr,
                         std::vector<std::string>* consumed = nullptr, InboundJournal* journal = nullptr);

// One call; returns the stage code of the front-end contract. Every file
// that arrives whole is noted in the journal (when there is one) before
// the node hears so; consumed as for processfidoincoming.
int fidonetcall(const std::string& box, BoxRec* bp, bool crash, bool diskpoll, const std::string& logfile,
                std::vector<std::string>& incomingfiles, InboundJournal* journal = nullptr,
                std::vector<std::string>* consumed = nullptr);

// Registers the front end for net type Fido with the netcall driver, and
// its way of taking received files that a call left.
void installfidofrontend();

void resetfido();

}  // namespace dunrik
