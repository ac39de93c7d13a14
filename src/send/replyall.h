// Reply to all: who a private answer goes to. doreplytoall collects the
// addresses of the answered message's header (sender, reply-to, forwarding
// and original senders, recipients, original recipients, copies), drops
// the user's own addresses and the repeats of the sender fields, puts in
// the representative addresses of known users and, as the mode says,
// offers them in a pick list: one address, the reply to all, or the marked
// addresses. askrta is the one-time question that sets the mode.
//
// Everything lives for one call; the further recipients are handed back
// in the caller's list (the send procedure's sendempflist).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>


namespace dunrik::send {

// Which header field a candidate came from; also the line of its label in
// text page 476.
inline constexpr std::uint8_t rtaOrigSender = 1;
inline constexpr std::uint8_t rtaForwarder = 2;
inline constexpr std::uint8_t rtaCopy = 3;
inline constexpr std::uint8_t rtaSender = 5;
inline constexpr std::uint8_t rtaReplyTo = 7;
inline constexpr std::uint8_t rtaOrigRecipient = 8;
inline constexpr std::uint8_t rtaRecipient = 9;

// One candidate address.
struct RtaEmpfaenger {
  std::string empf;
  bool rtaempf = false;        // goes to the further recipients (not an own address)
  bool vertreter = false;      // replaced by a known user's representative address
  bool userunbekannt = false;  // not in the user table
  std::uint8_t typ = 0;
};
using RtaList = std::vector<RtaEmpfaenger>;

// The user's own addresses, upper-cased: those of every server whose net
// type answers to all, its reply-to address, and the extra ones of the
// settings, less the excluded ones.
using OwnAddresses = std::set<std::string>;
OwnAddresses geteigeneadressen();
bool eigeneadresse(const OwnAddresses& own, const std::string& adr);

// USER is not empty and not in the user table.
bool isuserunbekannt(const std::string& user);
// When the user table holds adr with a forwarding address, adr becomes
// that address and the answer is true.
bool getvertreter(std::string& adr);
// Further recipients exist: with one, at least one candidate goes to them;
// without, also at least two when the sender is one of the own addresses.
bool rtaempfvorhanden(const RtaList& list, bool one, bool senderown);

// The answer's recipients for the current MSGS record: empf the main one
// (empty after Esc in the pick list: no answer), realname the message's
// name where the net type sends real names, more the further recipients
// of a reply to all. adresseausgewaehlt: the pick list was shown. brk is
// always false on return.
void doreplytoall(bool& brk, bool& adresseausgewaehlt, std::string& empf, std::string& realname,
                  std::vector<std::string>& more);

// The question that sets the reply-to-all mode, when it is due; dwstart:
// at program start (the configuration is saved at once), else from the
// settings (marked as changed).
void askrta(bool dwstart);

}  // namespace dunrik::send
