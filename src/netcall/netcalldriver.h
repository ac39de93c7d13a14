// The netcall: one call to one server from the first check to the import
// of what came in. The driver checks the server, its buffers, its no-call
// windows and settings, hands the call to the front end of the server's net
// type, posts the call's log as a report, joins, filters and imports the
// received buffers, tidies the received spool files, and records the call.
//
// Front ends are registered per net type (registerfrontend). One that
// reports a stage code gets the FrontEndCall below; a net type without a
// front end ends its call with a clear notice and a failed result.
//
// Whatever a front end or the import throws is caught here: the screen
// comes back, the netcall log file is kept (and posted when it can be),
// the call's lists go, the user is told, and buffers, unsent flags and
// received files stay as they were; nothing of the call is imported then.
// What arrived whole and was noted in the server's inbound journal is
// imported before the next call (netcall/inbound.h), as is whatever a
// call killed before its import left there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/boxpar.h"

namespace dunrik {

class InboundJournal;

// Stage codes a front end returns.
enum : int {
  fe_complete = 0,    // exchange complete
  fe_sentonly = 1,    // outgoing data delivered, receiving failed
  fe_sendfailed = 2,  // logged in, delivering the outgoing data failed
  fe_noconnect = 3,   // no connection
  fe_loginfailed = 4, // connected, login failed
  fe_failed = 5,      // failed
};

// What a front end is given and fills in.
struct FrontEndCall {
  std::string box;     // the server (a crash call: the default Fido server)
  BoxRec* boxpar = nullptr;  // its settings (a crash call: boxname holds the address)
  std::string bfile;   // the server's file name
  std::string ppfile;  // its outgoing buffer
  std::string email;   // the user's own address at the server
  bool diskpoll = false;   // exchange through the sysop files, no call
  bool fidocrash = false;
  // The netcall log file the transport writes; a front end with a log of
  // its own names that one here instead. The driver posts and removes it.
  std::string logfile;
  // Whole received ZConnect buffers, in the order they are joined; received
  // files whose messages those buffers hold (they go as soon as the
  // joined buffer is kept); and raw received files that the import makes
  // obsolete.
  std::vector<std::string> incomingfiles;
  std::vector<std::string> consumedfiles;
  std::vector<std::string> deletespoolfiles;
  // The server's inbound journal: a front end notes there every file that
  // arrived whole, before the peer is told (netcall/inbound.h).
  InboundJournal* journal = nullptr;
};

// A front end: returns a stage code. It runs the output filter on its
// copy of the outgoing buffer, and once the peer took the outgoing data it
// clears the unsent flags (clearunversandt) and deletes the sent buffer.
using FrontEnd = std::function<int(FrontEndCall&)>;

// Installs the front end of net type nt (an empty function removes it).
void registerfrontend(uint8_t nt, FrontEnd fe);
bool frontendregistered(uint8_t nt);

// State between calls.
extern bool netcall_connect;  // the last netcall reached the server
extern std::string komment;   // "Kommentar" of the called server
extern bool crashgettime;

// One netcall; see above. performdial false: only the checks, no call.
// boxname empty: the user picks. True for every refusal before the call
// and for a call without dialling; after the call what the front end's
// stage code gives.
bool netcall(bool performdial, std::string boxname, bool dialonlyonce, bool relogin, bool fidocrash);

// The single-server netcall of the menu: the user picks a server when
// none is named; inside a no-call window the call is set for the minute
// after the window ends.
void einzelnetcall(std::string boxname);

void resetnetcalldriver();

}  // namespace dunrik
