// TPOP3: fetches a mailbox from a POP3 server. Logs in with APOP (the
// default) or USER/PASS, learns the mailbox size with STAT, decides which
// mails are new (by unique ids where the server offers UIDL, else by LAST),
// and fetches and deletes mails by a running number that mapuidl() maps onto
// the server's message numbers.
//
// The known unique ids (uidls) come from the front end's file before
// connect() and go back to it after disconnect(); stat() drops the ids the
// server no longer lists, retr() adds the id of every mail it fetched or
// skipped for its size.
//
// Numbering for the caller: with fonlynew, slastread()+1 to
// slastread()+snewmailcount(); without, 1 to fmailcount.
//
// Login and greeting failures, and a server that can tell neither new mails
// (no UIDL, no LAST) while only new ones are wanted, raise EPOP3; other
// refusals (STAT, RETR, DELE) are false results, and frefused names the
// command for the caller to tell. Passwords and APOP digests never reach a log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "transport/socketnetcall.h"

namespace dunrik {

class EPOP3 : public ESocketNetcall {
 public:
  using ESocketNetcall::ESocketNetcall;
};

// The client's texts, from the language resource.
namespace pop3text {
using namespace sockettext;
inline constexpr NetcallText res_loginplaintext{30};
inline constexpr NetcallText res_apoplogin{31};
inline constexpr NetcallText res_noapop{32};
inline constexpr NetcallText res_nolastinfo{33};
inline constexpr const char* invalidaccount = "Invalid account info";
}  // namespace pop3text

class TPOP3 : public TSocketNetcall {
 public:
  // A new mail's unique id and the server's number for it.
  struct NewMail {
    std::string uidl;
    int32_t number = 0;
  };

  explicit TPOP3(std::unique_ptr<TProgressOutput> sink = nullptr);
  TPOP3(const std::string& host, std::unique_ptr<TProgressOutput> sink);
  ~TPOP3() override;

  std::string fserver;     // the greeting's text
  std::string ftimestamp;  // the APOP time stamp "<...>", empty without one
  bool fuseapop = true;
  bool fonlynew = true;
  std::string fuser, fpassword;
  int32_t fmailcount = 0, fmailsize = 0;
  int32_t flastread = -1;  // from LAST; 0 when new mails are told by UIDL
  bool fsupportuidls = false;
  std::vector<NewMail> favailableuidls;  // new mails, server order
  int32_t fmaxmailsize = 0;              // KiB; 0 or less: no limit
  std::vector<std::string> uidls;        // known unique ids
  // True once the server confirmed QUIT: the mails marked deleted are gone.
  bool fquitok = false;

  // Connects, reads the greeting (and its time stamp), logs in; true, or
  // raises.
  bool connect() override;
  bool login();
  // QUIT, waiting for its answer (the server deletes marked mails then),
  // and close.
  void disconnect() override;

  // Mailbox size and new-mail detection; false when STAT is refused.
  bool stat();
  int32_t snewmailcount() const;
  int32_t slastread() const;
  // The server's number for the caller's mail number; 0 when there is none.
  int32_t mapuidl(int32_t nr) const;
  // Fetches mail id into sink as its lines arrive (byte-stuffing undone).
  // A mail LIST names above fmaxmailsize is skipped (true, nothing added)
  // and counts as known. A mail that grows beyond the size limit while it
  // comes (fmaxmailsize, else the setting netmaxmsgsize) counts as known
  // too and ends the fetch with ESizeLimit.
  bool retr(int32_t id, TLineSink& sink);
  bool retr(int32_t id, std::vector<std::string>& list);
  // The size limit of one mail in bytes.
  int64_t sizelimit() const;
  bool dele(int32_t id);
  bool retrall(std::vector<std::string>& list);
  bool rset();

 private:
  // Sends a command and judges its one-line reply; true for "+OK".
  bool command(const std::string& cmd);
  void learnuidl(int32_t number);

  std::unordered_set<std::string> known_;
};

}  // namespace dunrik
