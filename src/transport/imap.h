// TIMAP: fetches the inbox of an IMAP server with a small subset of IMAP4:
// LOGIN, SELECT, FETCH of a whole message, STORE of the deleted flag,
// EXPUNGE, LOGOUT. Every command carries a tag of its own ("a1001", "a1002",
// ...); a command's answer ends with the line that carries its tag, and the
// untagged lines before it are read (counts, literals) or skipped.
//
// "New" mails are exactly the unseen ones, as SEARCH UNSEEN lists them
// (in ascending order, whatever order the server gave). With fonlynew the
// caller numbers them 1 to snewmailcount() (slastread() is 1 then) and
// retr() and dele() map those numbers onto the server's (mapnew()); without
// it the numbers are the server's sequence numbers, 1 to fmailcount.
//
// retr() reads the message by the byte count of its literal, so any body
// line (also one that looks like a server reply) arrives intact; the lines
// go to the caller's sink (a spool file or a list) without their CR LF as
// they arrive. User and password go out
// as quoted strings (literals where quoting cannot carry them) and never
// reach a log.
//
// Greeting and login failures raise EIMAP; after the login a refused
// command is a false result, and frefused names it for the caller to tell. Socket,
// time-out and break exceptions come from TSocketNetcall.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transport/socketnetcall.h"

namespace dunrik {

class EIMAP : public ESocketNetcall {
 public:
  using ESocketNetcall::ESocketNetcall;
};

// The client's texts.
namespace imaptext {
using namespace sockettext;
inline constexpr NetcallText res_loginplaintext{50};
inline constexpr NetcallText res_nolastinfo{51};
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
  int32_t flastread = -1;  // first unseen message; -1 when there is none
  std::vector<int32_t> funseen;  // the unseen messages, ascending
  int32_t ftag = 1000;     // the first tag is a1001
  // Fetch without setting the seen flag (BODY.PEEK[]); the caller flags
  // the message with markseen() once it has kept it.
  bool fpeek = false;

  // Connects, reads the greeting, logs in; true, or raises.
  bool connect() override;
  bool login();
  // LOGOUT (its answer awaited briefly) and close.
  void disconnect() override;

  // SELECT inbox and SEARCH UNSEEN: fmailcount, funseen and flastread;
  // false when SELECT is refused. A server that refuses SEARCH has its
  // UNSEEN code taken: every message from the first unseen one on.
  bool stat();
  int32_t snewmailcount() const { return static_cast<int32_t>(funseen.size()); }
  // The first number of the new mails: 1 with fonlynew, else the first
  // unseen message; -1 when there is none.
  int32_t slastread() const;
  // The server's number for the caller's mail number; 0 when there is none.
  int32_t mapnew(int32_t nr) const;
  // Fetches message id (mapped) into sink, line by line as it arrives.
  // A refused fetch adds nothing and is false (frefused names it); false
  // also when not connected. A message above the size limit (the setting
  // netmaxmsgsize) ends the fetch with ESizeLimit.
  bool retr(int32_t id, TLineSink& sink);
  bool retr(int32_t id, std::vector<std::string>& list);
  // The size limit of one message in bytes.
  int64_t sizelimit() const;
  // Flags message id (mapped) deleted; true when the server confirmed it.
  bool dele(int32_t id);
  // Flags message id (mapped) seen; true when the server confirmed it.
  bool markseen(int32_t id);
  // Flags the messages ids (mapped) as kept in one command: seen, and with
  // deleted also deleted, so that no message is ever seen but not deleted.
  // True when the server confirmed it (and for no ids).
  bool flagstored(const std::vector<int32_t>& ids, bool deleted);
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
  // every untagged response to untagged (its lines joined by LF, without
  // the literals); true for a tagged OK. Each literal is offered to
  // literal with the response so far (ending in "{n}") and its size: true
  // when it read the n bytes itself; otherwise they are read and dropped.
  using Untagged = std::function<void(const std::string& response)>;
  using Literal = std::function<bool(const std::string& sofar, int64_t size)>;
  bool taggedreply(const Untagged& untagged, const Literal& literal = {});
  // The same; a refusal is recorded in frefused (the command, its answer
  // in errormsg).
  bool confirmed(const Untagged& untagged, const Literal& literal = {});
  std::string currenttag_;
  std::string lastcommand_;
};

}  // namespace dunrik
