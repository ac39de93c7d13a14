// The send procedure: every message of the program is written and queued
// here. Given a text or file, a recipient and a subject it finds the server
// the recipient is reached through, builds the body and the header, stores
// a copy in the message base (MSGS and a message store; the members of a
// copy group share one stored text) and appends the message to the
// server's outgoing buffer "<server file>.PP", or to a node's crash buffer
// for Fido crash mail.
//
// The subject box, the editor and the send dialog are reached through
// `sendsteps` (upcalls.h); without them the send takes the path without a
// dialog (the subject stays, the text is not edited, the message is sent at
// once).
//
// Every send is described by one SendRequest (msgbase/control.h) given to
// dosend, the one entry point; the copy list's state (`sendstate` of
// copylist.h) lives for the send and is put back to its start values when
// it ends, on every path, exceptions included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "msgbase/boards.h"
#include "msgbase/control.h"
#include "msgformat/header.h"
#include "send/sendpart.h"

namespace dunrik::send {

// The state of one send that the dialog steps read and change (the
// recipient, server and net type are in sendstate). The send procedure
// owns it for the length of one send; the dialogs get it by reference.
struct SendRunView {
  SendRunView() = default;
  SendRunView(const SendRunView&) = delete;
  SendRunView& operator=(const SendRunView&) = delete;
  virtual ~SendRunView() = default;

  // The request as this send goes on changing it (the dialog's flags, the
  // message answered, the server of parked messages).
  SendRequest req;
  std::string betreff;
  std::string datei;        // the text file
  std::uint8_t cancode = 0;  // strongest encoding possible
  std::uint8_t docode = 0;   // chosen: 10 ROT13 (boards)
  bool mustcode = false;     // private mail to this recipient goes coded or not at all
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

// The message an answer refers to (get_bezug) into its request.
void answering(SendRequest& r, const ReplyGlobals& g);

// The send procedure, the one way a message is sent; true when the
// message reached the storing step.
bool dosend(const SendRequest& a);

// The sending server's data chosen anew, and the private-mail server of
// the main recipient, for the send in progress (without one: the server's
// net type into sendstate; nothing).
void runloadboxdata(const std::string& box);
void runsetlocalpm();

// The send in progress (nullptr between sends).
SendRunView* currentsend();

}  // namespace dunrik::send
