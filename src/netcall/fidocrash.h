// Crash calls (a Fido call to a node that is no configured server) and the
// bookkeeping of file requests after every Fido call: the target of a
// crash call (an address, all pending nodes, the marked ones through
// "CRASH.TMP", or the user's pick from the nodes of "REQUEST.DAT"), the
// template servers "99:99/98" (ISDN nodes) and "99:99/99" whose settings a
// crash call takes, and the requests that stay after a call.
//
// Request passwords ("name/password") never reach the debug log: every
// line that names requests shows them masked.
#pragma once

#include <string>
#include <vector>

#include "app/boxpar.h"
#include "msgbase/headerview.h"

namespace dunrik {

// The file-request password of a system (table SYSTEME); "" when none.
std::string crashpassword(const std::string& crashbox);
// The settings of the configured server box into bp.
void getcrashboxdata(const std::string& box, BoxRec* bp);

// Settles the target of a crash call from bp.boxname (picking it when
// empty) and prepares bp; crashoutbuffer gets the node's crash buffer.
// False abandons the call (cancelled, or a run of several nodes was chosen:
// autocrash holds it then). A target that is a configured server clears
// crash: the call is an ordinary one.
bool processcrash(BoxRec& bp, bool& crash, std::string& crashoutbuffer);

// Whether the received file fn satisfies the requested name wfn ("?" and
// "*" as in 8.3 masks).
bool fidomatch(const std::string& wfn, const std::string& fn);
// Updates the requests of fa after a call that brought the files received
// (bare names): dropped all, or (keeprequests) only the fetched ones and
// the magic names.
void processrequestresult(const std::string& fa, const std::vector<std::string>& received);
// Request entries with their passwords masked, for log lines.
std::string maskrequests(const std::string& files);

// One block of REQUEST.DAT, classified.
struct RequestBlock {
  std::string adr;
  bool crash = false;      // crash marker
  bool requests = false;   // request lines
  bool requested = false;  // one of them starts with ">"
  bool open = false;       // one of them does not (not asked for yet)
};
std::vector<RequestBlock> readrequestblocks();
// A node's line of the crash pick list (ni: its nodelist entry).
std::string crashlistline(const RequestBlock& b, const nodeinfo& ni);
// The address (or command text) a pick-list line stands for.
std::string crashlistaddress(const std::string& line);
// Height of the pick list's box for n nodes on a screen of lines rows.
int crashlistheight(int lines, int nodes);
// The lines "CRASH.TMP" gets for the marked list lines: their addresses.
std::vector<std::string> crashtmplines(const std::vector<std::string>& marked);

// Offers to delete the requests of adr (error 742 when it has none).
void askdelrequest(const std::string& adr);

// The pick list of the nodes with pending work (and the address dialog).
std::string getcrashbox();

}  // namespace dunrik
