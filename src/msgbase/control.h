// Control messages and the user's commands of the same family: board
// lists, file lists, receipts, key requests and the system file of a UUCP
// server found among incoming messages; cancels and supersedes of earlier
// messages collected during an import and applied after it; the support
// configuration; and the commands that send a receipt for, cancel or
// supersede the current message.
//
// Messages are sent through the composer and the network services are
// reached through mbcomposer and mbservices (msgbase/upcalls.h). Without
// the composer every send is recorded in dosendcalls and reported as not
// sent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/database.h"
#include "msgbase/controlhooks.h"
#include "msgformat/header.h"

namespace dunrik {

// One message to send: everything the composer needs to know about it.
// Every send of the program builds one and hands it to the composer's one
// entry point (send::dosend, or mbcomposer->dosend from below the
// composer); nothing of it outlives the send.
struct SendRequest {
  // what, to whom
  bool pm = false;
  std::string datei;                 // the text (or the file sent)
  bool is_temp = false, is_file = false;
  std::string empfaenger, betreff;
  std::string signat;
  std::optional<TSendUUData> sdata;  // its orghdp points at orghd or at the caller's header
  std::string* sentmsgid = nullptr;   // when set, gets the message id the send gave the message
  std::shared_ptr<THeader> orghd;    // the header a replacement supersedes
  TStringList sendempflist;          // further recipients
  // how: the boxes shown, the editor, the stored form
  bool edit = false, binary = false, sendbox = false, betreffbox = false, dwid = false;
  uint16_t sendflags = 0;
  bool pgdown = false;          // the editor starts at the end
  std::string force_quotemsk;   // the quote template in place of the default one
  // The start text stays on disk when nothing is stored, for the caller
  // to keep (a temporary start text goes with its part otherwise).
  bool keepunsent = false;
  // the route and the sender
  std::string forcebox;         // the server to use
  std::string internbox;        // server of internal boards and parked messages
  std::string forceabs;         // sender forced by the caller
  bool sendmaps = false;        // a command to a server's manager
  int32_t newbrettgr = 0;       // group of a board this message creates
  // the message answered
  std::string bezug;            // its id
  std::string orgref;           // its id in the originating net
  int8_t beznet = -1;           // its net type, -1 none
  std::string replypath;        // its MausTausch path
  bool pmreply = false;         // a private answer to a board message
  // the header's flags (the send dialog changes them)
  std::string sendfilename, sendfiledate;  // file name and date fields
  bool isebest = false;         // the message is a return receipt
  bool controlmsg = false;      // the message is a control message
  bool automessaging = false;   // sent without the user's doing
  bool nocrash = false;         // no immediate crash call offered
  bool fileattach = false;      // Fido file attach
  bool editattach = true;       // a Fido file attach gets a text written
  uint8_t msgprio = 0, rfcprio = 0;
  bool flcrash = false;         // Fido crash mail
  bool flqto = false;           // MausTausch quote-to
  bool flnokop = false;         // no copy list in the header
  bool fleb = false;            // a return receipt is requested
  int32_t oldmsgsize = 0, oldmsgpos = 0;  // stored text being replaced
  uint8_t msgmarkempf = 0;      // the copy (1..) whose stored message is marked
};

// Sends made while no composer is installed.
extern std::vector<SendRequest> dosendcalls;

// Set while testcontrolmessage runs: what is sent is automatic.
extern bool automessaging;

// --- incoming control messages (called by the import) ---------------------
void testcontrolmessage(ControlContext& c);
void bearbeite_cancels_supersedes(ControlContext& c);

// Applies one cancel or supersede: every stored copy of the message id
// that okay allows is marked deleted; a cancel marks the cancel message
// (MSGS row cancelrec) deleted too. sender is the secondary sender.
void bearbeitemsg(std::string id, const std::string& abs, const std::string& sender, bool cancel,
                  int32_t cancelrec);
// Whether the control message of sender abs (secondary sender sender) may
// remove the message of header target, which must have id id.
bool okay(const THeader& target, const std::string& id, const std::string& abs, const std::string& sender);
// Marks the current MSGS row read, for deletion and cancelled.
void delmsg();

// The support configuration: a message of the configured support sender
// with a valid control number (or a MausTausch message of the support
// address whose subject begins with "SUPPORT.CFG").
bool issupportcfg(const THeader& hd);
bool nameok(const THeader& hd);
bool dwctlok(const THeader& hd);
// The checksum behind the control number: the weighted byte sums of the
// date and the message id. A valid control number is checksum times the
// divisor (plus less than the divisor).
int32_t dwctlchecksum(const std::string& datum, const std::string& msgid);

// --- the user's commands and receipts --------------------------------------
// box not empty: automatic receipt of an import through that server;
// empty: the user's command on the current message.
void empfang_bestaetigen(const std::string& box);
// The user's own address at server box; error 109 and "" when unknown.
std::string getboxadresse(const std::string& box);
void cancelmessage();
void ersetzemessage();

// Back to the start: no recorded calls.
void resetcontrol();

}  // namespace dunrik
