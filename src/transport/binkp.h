// A binkp/1.1 session as the calling side (a point calling its boss node
// over TCP): the session setup (identification, addresses, the password in
// plain text or as a CRAM-MD5 answer) and the file transfer in one or more
// batches (M_FILE, data frames, M_GOT, M_SKIP, M_EOB).
//
// The Fido mailer fills a TBinkpSession from its own fields (addresses,
// names, password, the files to send, the incoming directory), connects
// the line and calls binkpsession(); received files are then listed in
// incomingfiles. Progress lines go through the netcall's output(), netcall-
// log lines through the hooks in netlog, the Escape key is asked through
// escapepressed. The session borrows the netcall and the line; both must
// outlive it. Not copyable.
//
// Received files get a plain name inside incomingdir (see binkplocalname);
// an existing file is never overwritten (the offer is skipped). A file is
// written as "." + name + ".part" and renamed when complete, so a broken
// transfer leaves only that partial file behind.
//
// Bounds: the setup ends after setuptimeout seconds (60) without getting
// through; the transfer ends when nothing moved on the line for
// idletimeout seconds (300) or the connection is gone. All waits run on the
// platform clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/netcall.h"
#include "objcom/commstream.h"

namespace dunrik {

// A progress line of a binkp call in the user's language (the call's log
// keeps its own English lines).
std::string binkptext(int line);

// Where the session writes its netcall-log lines: a line with a class
// character, and the "Sent"/"Rcvd" file lines. The modem netcall's log
// writer fills these in; an empty hook writes nothing.
struct TBinkpLog {
  std::function<void(char cls, const std::string& text)> log;
  std::function<void(const std::string& fn)> logtxfile;
  std::function<void(const std::string& fn)> logrxfile;
};

// One Fido address as binkp writes it: zone:net/node[.point][@domain].
struct BinkpAddr {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const BinkpAddr&) const = default;
};
// Parses one address; a missing zone is defzone, a missing point 0, the
// domain is ignored. False when the text is no address.
bool parsebinkpaddr(std::string_view s, BinkpAddr& a, uint16_t defzone);
// Whether the blank-separated address list (an M_ADR argument) holds the
// address called (its zone the default of the list's entries).
bool listsaddress(std::string_view list, std::string_view called);

// A file name offered by the peer as the name it gets in the incoming
// directory: "\xHH" escapes decoded, only the final component (after "/",
// "\" or ":"), every byte but letters, digits, ".", "_" and "-" replaced by
// "_", and a leading "." (so also "." and "..") prefixed with "_"; never
// empty.
std::string binkplocalname(std::string_view offered);
// A name as it goes into M_FILE: blanks, control bytes, bytes above 126
// and "\" written as "\xHH" (so the argument stays blank-separated).
std::string binkpescapename(std::string_view name);

class TBinkpSession {
 public:
  TBinkpSession(TNetcall& netcall, TCommStream& line);
  TBinkpSession(const TBinkpSession&) = delete;
  TBinkpSession& operator=(const TBinkpSession&) = delete;

  // What the caller gives.
  std::string sysname;      // the system's name ("SYS"); empty: "Tamrix system"
  std::string username;     // the sysop's name ("ZYZ")
  std::string verstr;       // the program's version ("VER"; every "v" removed)
  std::string akas;         // own addresses, sent as they stand in M_ADR
  std::string destaddr;     // the node called: the peer must list it in M_ADR
  // The session password (a per-server setting); empty: none ("-"). After
  // the setup it holds what was sent (the CRAM answer or the password).
  std::string password;
  bool requirecram = false;  // never send a password in plain text
  std::deque<std::string> outgoingfiles;  // full names; taken off as offered
  std::string incomingdir;                // where received files go
  double setuptimeout = 60;
  double idletimeout = 300;
  std::function<bool()> escapepressed;  // true once when Esc was pressed
  TBinkpLog netlog;

  // What the session gives.
  std::vector<std::string> incomingfiles;  // full local names, in arrival order
  bool multiplebatchcapability = false;    // the peer speaks binkp/1.1
  bool cramused = false;                   // the password went as a CRAM answer
  int batches = 0;                         // batches the transfer ran
  // When the node refused the password (its M_ERR, or hanging up on it):
  // what the session told about it; empty otherwise.
  std::string refusal;

  // 0: authenticated; 1: the peer is busy; 2: failed.
  uint8_t binkpsessionsetup();
  // 0: every file sent and confirmed, the peer's batches ended; 1 or 2:
  // broken off (1 when nothing was left to send or confirm).
  uint8_t binkpfiletransfer();

  // Writes a netcall-log line.
  void log(char cls, const std::string& text);
  // Waits until the line may have something for us, at most max (and
  // until it can take more when forwrite).
  void idlewait(MonoDuration max, bool forwrite);

  TNetcall& netcall;
  TCommStream& line;
};

// The whole binkp part of a Fido netcall on a connected line: the setup,
// then the transfer. 0 when both succeeded, else 3 (reported like a failed
// connection).
int32_t binkpsession(TBinkpSession& s);

}  // namespace dunrik
