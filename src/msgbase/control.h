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

// The composer's globals as a call sets them before sending.
struct SendGlobals {
  std::string forcebox;   // the server to use
  std::string bezug;      // id of the message answered
  std::string orgref;     // its ORG_MSGID
  uint8_t beznet = 0;     // its net type
  std::optional<std::string> replypath;  // MausTausch routing path
  bool pmreply = false;   // a private answer to a board message
  bool isebest = false;   // the message is a receipt
  bool controlmsg = false;  // the message is a control message
  TStringList sendempflist;  // further recipients
  bool automessaging = false;  // sent without the user's doing
};

// One call of the composer's send routine.
struct DoSendArgs {
  bool pm = false;
  std::string datei;
  bool is_temp = false, is_file = false;
  std::string empfaenger, betreff;
  bool edit = false, binary = false, sendbox = false, betreffbox = false, dwid = false;
  std::optional<TSendUUData> sdata;  // its orghdp points at orghd
  std::shared_ptr<THeader> orghd;    // the header a replacement supersedes
  std::string signat;
  uint16_t sendflags = 0;
  SendGlobals globals;
};

// Sends made while no composer is installed.
extern std::vector<DoSendArgs> dosendcalls;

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
