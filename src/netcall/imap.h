// TIMAP: fetches the inbox of an IMAP server with a small subset of IMAP4:
// LOGIN, SELECT, FETCH of a whole message, STORE of the deleted flag,
// EXPUNGE, LOGOUT. Every command carries a tag of its own ("a1001", "a1002",
// ...); a command's answer ends with the line that carries its tag, and the
// untagged lines before it are read (counts, literals) or skipped.
//
// "New" mails are those from the first unseen message (the UNSEEN response
// code of SELECT) to the end of the mailbox: slastread() to
// slastread() + snewmailcount() - 1.
//
// retr() reads the message by the byte count of its literal, so any body
// line (also one that looks like a server reply) arrives intact; the lines
// go into the caller's list without their CR LF. User and password go out
// as quoted strings (literals where quoting cannot carry them) and never
// reach a log.
//
// Greeting and login failures raise EIMAP; after the login a refused
// command is a false result (retr(): true with nothing added). Socket,
// time-out and break exceptions come from TSocketNetcall.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netcall/socketnetcall.h"

namespace dunrik {

class EIMAP : public ESocketNetcall {
 public:
  using ESocketNetcall::ESocketNetcall;
};

// The client's texts.
namespace imaptext {
inline constexpr const char* res_connect1 = "Versuche %s zu erreichen...";
inline constexpr const char* res_connect2 = "Unerreichbar: %s";
inline constexpr const char* res_connect3 = "Anmeldung fehlgeschlagen: %s";
inline constexpr const char* res_connect4 = "Verbunden mit %s";
inline constexpr const char* res_loginplaintext = "Unverschluesselter Login";
inline constexpr const char* res_disconnect = "Trenne Verbindung...";
inline constexpr const char* res_nolastinfo = "Server bietet weder LAST noch UIDL";
inline constexpr const char* invalidaccount = "Invalid account info";
}  // namespace imaptext

class TIMAP : public TSocketNetcall {
 public:
  // A literal larger than this ends the session (a broken or hostile peer).
  static constexpr std::size_t maxliteral = 256u * 1024 * 1024;

  explicit TIMAP(std::unique_ptr<TProgressOutput> sink = nullptr);
  TIMAP(const std::string& host, std::unique_ptr<TProgressOutput> sink);
  ~TIMAP() override;

  std::string fserver;  // the greeting's text after "* OK"
  bool fonlynew = true;
  std::string fuser, fpassword;
  int32_t fmailcount = 0;
  int32_t flastread = -1;  // first unseen message; -1 when none was named
  int32_t ftag = 1000;     // the first tag is a1001

  // Connects, reads the greeting, logs in; true, or raises.
  bool connect() override;
  bool login();
  // LOGOUT (its answer awaited briefly) and close.
  void disconnect() override;

  // SELECT inbox: fmailcount and flastread; false when refused.
  bool stat();
  int32_t snewmailcount() const { return flastread > 0 ? fmailcount - flastread + 1 : 0; }
  int32_t slastread() const { return flastread; }
  // Fetches message id (a sequence number) into list, one entry per line.
  // A refused fetch adds nothing and is true; false only when not
  // connected.
  bool retr(int32_t id, std::vector<std::string>& list);
  // Flags message id deleted; true when the server confirmed it.
  bool dele(int32_t id);
  // Removes the flagged messages; true when the server confirmed it.
  bool expunge();

  // The next tag, with its blank: "a1001 ".
  std::string createtag();
  // True when the reply line s is not a success: "* OK" and the current
  // tag followed by "OK" are successes. On an error, errormsg is the text
  // after the first blank.
  bool parseimaperror(const std::string& s);

 private:
  // Sends text behind a new tag.
  void command(const std::string& text);
  // Reads the answer of the last command up to its tagged line, handing
  // every untagged line to untagged (literals are read whole and given
  // with it); true for a tagged OK.
  using Untagged = std::function<void(const std::string& line, std::vector<std::string>* literals)>;
  bool taggedreply(const Untagged& untagged);
  std::string currenttag_;
};

}  // namespace dunrik
