// What the netcall driver and the front ends share: the no-call windows of
// a server, its input and output filters, the clearing of the unsent flags
// after an upload (with "UNSENT.PP" for what the peer did not take), the
// report message of a call, the newest message of the news board, the
// "MIMETYP.CFG" of the RFC conversions and the local names of received
// files. Each works on the server in use (boxpar) and the open message
// base.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dunrik {

class THeader;

// When set, the no-call windows do not apply (the timed netcall sets it).
extern bool forcepoll;
// Messages of sent buffers that clearunversandt went through in this
// netcall, less those that stay unsent.
extern int32_t outmsgs;

// The number 1 to 4 of the last no-call window of boxpar that holds the
// time hhmm ("hh:mm"; empty: the present local time), or 0. A window whose
// start lies behind its end never matches; the end minute counts.
uint8_t exclude_time(const std::string& hhmm = {});

// Runs the server's input filter (input) or output filter on file fn,
// which it creates empty when missing (and removes again afterwards). The
// name goes into the command as one quoted word, wherever "$PUFFER"
// stands. Nothing happens without a filter. The exit code is left in
// errorlevel.
void callfilter(bool input, const std::string& fn);

// With an output filter: ppfile is copied to "_puffer" in the program
// directory, the filter runs on the copy and ppfile becomes "_puffer";
// true. Without one, or when the copy fails: false, ppfile unchanged.
bool outfilter(std::string& ppfile);

// Clears the unsent flags of the messages of the sent buffer puffer of
// server boxname. Messages whose ids stand in notsent were not delivered:
// they keep their flag and go to a new "UNSENT.PP", each once and as it
// stands in the buffer (a large binary message is not kept there: the user
// is asked to send the file again and its flag goes). Stops at the first
// unreadable header. False (after an error box) when "UNSENT.PP" could not
// be written: the buffer is then all there is of those messages.
bool clearunversandt(const std::string& puffer, const std::string& boxname,
                     std::vector<std::string> notsent = {});

// Calls each with the header of every message of the buffer puffer, in
// order; false at the first unreadable header. forbuffermessages also
// gives where the message starts in the file and its length (header and
// body).
bool forbufferheaders(const std::string& puffer, bool zconnect, const std::function<void(const THeader&)>& each);
bool forbuffermessages(const std::string& puffer, bool zconnect,
                       const std::function<void(const THeader&, int64_t offset, int64_t length)>& each);

// Posts the netcall log logfile as a message to the netcall board
// (nothing when it is missing); the message is marked unread.
void sendnetzanruf(const std::string& logfile);

// Shows the newest message of the news board (resource text 29900 line 1;
// nothing when that text is empty or the board has no message).
void aponetnews();

// Writes "MIMETYP.CFG" in the program directory from the MIME-type table.
void makemimetypcfg();

// A free local name in directory path for the name s a peer gave a file:
// only the bare name is kept, characters that are not allowed in a name
// become "_", "." and ".." and a leading "-" are replaced, an empty name
// becomes "NONAME"; without longnames an 8.3 name is made. When the name
// is taken, "-1", "-2" ... is put behind it. The file is created
// exclusively (never an existing one), empty; s becomes its full name.
// False (s empty) when no file could be created.
bool assignuniquedownloadname(std::string& s, std::string path, bool longnames = true);

void resetncservices();

}  // namespace dunrik
