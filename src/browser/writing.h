// Writing from the browser: the write and answer commands of the views
// (brief_senden and its key mapper _brief_senden), sending a file, and the
// message and list commands that change the record under the cursor
// (deleting, resubmission, spam and wanted mail, hold times, the next
// board, the switches of the message lists, the message-id requests of
// header-only articles).
//
// What lies beyond the browser goes through writinghooks: the send
// procedure, the recipient test, the reply-to-all choice and the searches
// of other units. Tests install recording fakes; installwriting() puts the
// real routines in the browser's command table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/hook.h"
#include "msgformat/mimepart.h"
#include "send/dosend.h"

namespace dunrik {

class View;

struct WritingHooks {
  WritingHooks();
  void reset();
  // The send procedure (send::dosend).
  Hook<bool(const SendRequest& a)> dosend;
  // Tests and expands a private recipient, creating an unknown user on
  // the default server (send::cc_testempf); false when refused.
  Hook<bool(std::string& empf)> testempf;
  // The reply-to-all choice of an answer: the main recipient in empf (and
  // realname), the further ones in more; brk when cancelled.
  // Stand-in: a box, and brk.
  Hook<void(bool& brk, bool& adresseausgewaehlt, std::string& empf, std::string& realname,
            std::vector<std::string>& more)>
      doreplytoall;
  // Deletes the current message, asking first when ask; true when it was
  // deleted.
  Hook<bool(bool ask)> _killit;
  // The board table to the next (fwd) or previous board the read mode
  // shows. Stand-in: a box; the table goes past its end.
  Hook<void(bool fwd)> do_bseek;
  // The mark list replaced by the message(s) the current one answers; brk
  // when broken off. Stand-in: a box, nothing found.
  Hook<void(bool& brk)> bezuege_suchen;
};
extern WritingHooks writinghooks;

// A message was sent by the last write command (the reader clears it).
extern bool briefsent;
// The current answer quotes a forwarded message (during Ctrl-Q only).
extern bool indirectquote;
// The part of the answered message the composer quotes (preset by the
// reader; empty typ and offset 0: none).
extern TMimePart qmimepart;
extern bool qmimepartset;

// The write command: reply (answer the cursor message), pm (private),
// xposting (to the marked boards or users), quote (0 none, 1 the cursor
// message, 2 the marked messages).
void brief_senden(View& v, bool reply, bool pm, bool xposting, uint8_t quote);
// The reply keys of the message views (and of the reader); other keys do
// nothing.
void _brief_senden(View& v, char c);
// Sends a file from a message view.
void datei_senden(View& v, bool pm, bool binary);

// --- message and list commands ---
void killit(View& v, bool ask);
void wiedervorlage(View& v);
void register_spam(View& v, bool spam);
void add_haltezeit(View& v, int ofs);
void bezuege(View& v);
void seek_brett(View& v, bool fwd);
void switch_weiterschalt();
void switchdatum();
void all_mode(View& v);
void disprecno(View& v);
void godown(View& v);
void grabp(View& v);
void setkomofs1(View& v);
// The default deletion of the current message (writinghooks._killit).
bool killcurrentmessage(bool ask);

// --- message-id requests of header-only articles ---
// The ids of a request file (empty when there is none).
std::vector<std::string> readmidfile(const std::string& fn);
// Writes ids sorted ignoring case, without duplicates, one per line with
// CR LF, through a temporary file; false when it could not be written.
bool writemidfile(const std::string& fn, const std::vector<std::string>& ids);
// Whether an id may go into the request file (no blanks or control
// characters, not empty).
bool validmsgid(const std::string& id);
void togglemessageidrequest(View& v);

// The commands above into the browser's command table, the reader's
// answer key and the composer's reply globals.
void installwriting();

}  // namespace dunrik
