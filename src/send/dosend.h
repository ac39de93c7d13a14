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
  // The start text stays on disk when nothing is stored, for the caller
  // to keep (a temporary start text goes with its part otherwise).
  bool keepunsent = false;
};


// The state of one send that the dialog steps read and change (the
// recipient, server and net type are in sendstate). The send procedure
// owns it for the length of one send; the dialogs get it by reference.
struct SendRunView {
  SendRunView() = default;
  SendRunView(const SendRunView&) = delete;
  SendRunView& operator=(const SendRunView&) = delete;
  virtual ~SendRunView() = default;

  std::string betreff;
  std::string datei;        // the text file
  std::uint8_t cancode = 0;  // strongest encoding possible
  std::uint8_t docode = 0;   // chosen: 10 ROT13 (boards)
  bool intern = false;       // stored only
  bool flohnesig = false, flloesch = false;
  std::int8_t senden = -1;   // 0 cancel, 1 send, 2 store only, 3 park, 4 later, 5 net type changed, 6 new recipient
  std::int8_t senddefault = 1;
  std::int32_t maxsize = 0;  // size limit, 0 none
  std::int64_t fs = 0, addsize = 0;
  std::int64_t oversize = 0;  // bytes over the limit, 0 none
  std::string ch;            // "*" when a forwarding address replaced the recipient

  // The arguments and options the dialog changes.
  bool binary = false;
  std::uint16_t sendflags = 0;
  bool flpgpsig = false, flpgpreq = false, flpgpkey = false;
  bool flmnet = false, flmloc = false;  // MausTausch distribution
  bool brk = false;                     // the subject box was broken off
  std::int32_t betrlen = 0;             // longest subject of the server
  std::uint8_t edis = 1;                // first character of the recipient shown
  std::int32_t grnr = 0;                // group of the board
  std::string typ;                      // dialog title
  std::string senddate;                 // deferred sending: dd.mm.yy
  bool partsex = false;                 // the part list is built
  TSendPartList parts;
  TSendUUData* sdata = nullptr;

  // The signature file of this send (empty: none).
  virtual std::string sigfilename() const = 0;
  // The sending server's data (the net type included) and the private-mail
  // limit of the recipient.
  virtual void loadboxdata(const std::string& box) = 0;
  virtual void setlocalpm() = 0;
  // The return-receipt marker in the subject as the flag says.
  virtual void setebkennung() = 0;
  // A message-text part for fn at the front of the part list.
  virtual void addmessagepart(const std::string& fn, bool temp) = 0;
  // fs from the text or the parts; false (error shown) for an empty
  // message where the net type needs a text.
  virtual bool getsize() = 0;
  // addsize: the signature and the Fido origin line.
  virtual void calc_hdsize() = 0;
};

// The interactive steps of a send. Fallbacks: the subject is accepted as
// it is, the text is not edited, no dialog is shown (the result is the
// run's senddefault).
struct DialogHooks {
  DialogHooks();
  Hook<bool(SendRunView& run)> editbetreff;    // false: the send is cancelled
  // The editor on the text; pushpgdn starts it at the end.
  Hook<void(SendRunView& run, bool pushpgdn)> editnachricht;
  // The send dialog: -1 open .. 6 (see SendRunView::senden).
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
