// The send procedure: every message of the program is written and queued
// here. Given a text or file, a recipient and a subject it finds the server
// the recipient is reached through, builds the body and the header, stores
// a copy in the message base (MSGS and a message store; the members of a
// copy group share one stored text) and appends the message to the
// server's outgoing buffer "<server file>.PP", or to a node's crash buffer
// for Fido crash mail.
//
// The subject box, the editor and the send dialog are reached through
// `dialoghooks`; their fallbacks take the path without a dialog (the
// subject stays, the text is not edited, the message is sent at once).
//
// The unit state (`sendunit`, `sendstate` of copylist.h) is set by callers
// before a send and put back to its start values when the send ends, on
// every path, exceptions included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/hook.h"
#include "msgbase/control.h"
#include "msgformat/header.h"
#include "send/sendpart.h"

namespace dunrik::send {

// What callers set before a send. The first block is reset by every send;
// the second stays as the caller set it.
struct SendUnit {
  std::string forceabs;     // sender forced by the caller
  std::string bezug;        // id of the message answered
  std::string orgref;       // its id in the originating net
  std::string replypath;    // its MausTausch path
  std::int8_t beznet = -1;  // its net type, -1 none
  bool pmreply = false;     // a private answer to a board message
  std::string sendfilename, sendfiledate;  // file name and date fields
  bool isebest = false;     // the message is a return receipt
  bool nocrash = false;     // no immediate crash call offered
  bool fileattach = false;  // Fido file attach
  bool editattach = true;   // a Fido file attach gets a text written
  std::uint8_t msgprio = 0, rfcprio = 0;
  bool controlmsg = false;
  std::int32_t newbrettgr = 0;  // group of a board this message creates
  bool flcrash = false;     // Fido crash mail
  bool flqto = false;       // MausTausch quote-to
  bool flnokop = false;     // no copy list in the header
  bool fleb = false;        // a return receipt is requested
  std::int32_t oldmsgsize = 0, oldmsgpos = 0;  // stored text being replaced

  std::string force_quotemsk;
  bool sendmaps = false;    // a command to a server's manager
  bool pgdown = false;      // the editor starts at the end
  std::string internbox;    // server of internal boards and parked messages
  std::uint8_t msgmarkempf = 0;
};
extern SendUnit sendunit;

// The per-send part of sendunit and sendstate back to its start values
// (fidoto becomes the "all" name).
void resetsendunit();

// The arguments of one send (sdata may be null).
struct SendArgs {
  bool pm = false;
  std::string datei;
  bool is_temp = false, is_file = false;
  std::string empfaenger, betreff;
  bool edit = false, binary = false, sendbox = false, betreffbox = false;
  TSendUUData* sdata = nullptr;
  std::string signat;
  std::uint16_t sendflags = 0;
};


// The state of one send that the dialog steps read and change (the
// recipient, server and net type are in sendstate).
struct SendRunView {
  std::string betreff;
  std::string datei;        // the text file
  std::uint8_t cancode = 0;  // strongest encoding possible
  std::uint8_t docode = 0;   // chosen: 10 ROT13 (boards)
  bool intern = false;       // stored only
  bool flohnesig = false, flloesch = false;
  std::int8_t senden = -1;   // 0 cancel, 1 send, 2 store only, 3 park, 4 later, 5 net type changed
  std::int8_t senddefault = 1;
  std::int32_t maxsize = 0;  // size limit, 0 none
  std::int64_t fs = 0, addsize = 0;
  std::string ch;            // "*" when a forwarding address replaced the recipient
};

// The interactive steps of a send. Fallbacks: the subject is accepted as
// it is, the text is not edited, no dialog is shown (the result is the
// run's senddefault).
struct DialogHooks {
  DialogHooks();
  Hook<bool(SendRunView& run)> editbetreff;    // false: the send is cancelled
  Hook<void(SendRunView& run)> editnachricht;
  // The send dialog: -1 open .. 5 (see SendRun::senden).
  Hook<std::int8_t(SendRunView& run)> senddialog;
  // The question of text 615 after a crash message (fallback: readjn).
  Hook<bool()> askcrashcall;
  void reset();
};
extern DialogHooks dialoghooks;

// The send procedure; true when the message reached the storing step.
bool dosend(const SendArgs& a);
// The same for a call of the message base and the services.
bool dosend_args(const DoSendArgs& a);

// The real routines behind sendhooks.loadboxdata and sendhooks.setlocalpm:
// they work on the send in progress (the net type only when none runs).
void loadboxdata_hook(const std::string& box);
void setlocalpm_hook();

// The send in progress (nullptr between sends).
SendRunView* currentsend();

}  // namespace dunrik::send
