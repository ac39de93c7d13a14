// What the composer asks of the layers above it, grouped by who answers:
// the browser's lists and editors with the configuration's server list,
// and the interactive steps of a send (its own send dialog). Each is an
// abstract interface with a null implementation that does what the
// composer can do alone; the program puts its one implementation of each
// in force at start-up (see base/seam.h).
//
// SendRoutines is the one seam that tests alone fill: the routines of this
// floor and below that a test stands in for (random numbers, the MIME type
// table, the boxes of forwarding and archiving, the file-name prompt, the
// PGP program). Its null implementation is the real routine each time; the
// program installs nothing there.
#pragma once

#include <cstdint>
#include <string>

#include "base/seam.h"

namespace dunrik::send {

struct SendRunView;

// The browser's lists and editors, and the configuration's server list.
class SendLists {
 public:
  virtual ~SendLists() = default;
  // The syntax test of an address typed into a form (nt 255: any net
  // type); shows its own error and answers false for a bad one.
  virtual bool testmailstring(std::string& s, std::uint8_t nt) = 0;
  // The user editor on the current USER row; false when it was left
  // without saving.
  virtual bool modiuser(bool msgbrett) = 0;
  // The direct-entry form of forwarding (title 644/8): recipient, subject
  // and server; false on Esc.
  virtual bool readdirect(std::string& empf, std::string& betr, std::string& box) = 0;
  // The server list in selection mode on def; "" when nothing was picked.
  virtual std::string pickserver(const std::string& def) = 0;
  // The lists and the reply tree are to be rebuilt.
  virtual void xaufbau() = 0;
  // The board list offers only the archive boards while on.
  virtual void archivmode(bool on) = 0;
  // The unread mark of a board is recomputed.
  virtual void setbrettgelesen(const std::string& brett) = 0;
  // The list of automatic messages is open (it holds their table), so no
  // message may be put there for deferred sending.
  virtual bool autoactive() = 0;
};

// Without the browser: a name, "@" and a domain without control
// characters pass the address test (else error 2251), there is no user to
// edit (true), forwarding asks in a form of three fields, no server is
// picked, nothing is redrawn, no list of automatic messages is open.
class NullSendLists : public SendLists {
 public:
  bool testmailstring(std::string& s, std::uint8_t nt) override;
  bool modiuser(bool) override { return true; }
  bool readdirect(std::string& empf, std::string& betr, std::string& box) override;
  std::string pickserver(const std::string&) override { return {}; }
  void xaufbau() override {}
  void archivmode(bool) override {}
  void setbrettgelesen(const std::string&) override {}
  bool autoactive() override { return false; }
};

// The interactive steps of a send: the subject box, the editor on the
// text and the send dialog.
class SendSteps {
 public:
  virtual ~SendSteps() = default;
  // false: the send is cancelled.
  virtual bool editbetreff(SendRunView& run) = 0;
  // pushpgdn starts the editor at the end of the text.
  virtual void editnachricht(SendRunView& run, bool pushpgdn) = 0;
  // The dialog's choice: -1 open .. 6 (see SendRunView::senden).
  virtual std::int8_t senddialog(SendRunView& run) = 0;
};

// Without the dialogs (unattended sends): the subject is accepted as it
// is, the text is not edited, the choice is the run's senddefault.
class NullSendSteps : public SendSteps {
 public:
  bool editbetreff(SendRunView&) override { return true; }
  void editnachricht(SendRunView&, bool) override {}
  std::int8_t senddialog(SendRunView& run) override;
};

// The routines of this floor and below that tests stand in for.
class SendRoutines {
 public:
  virtual ~SendRoutines() = default;
  // A random number 0 .. n - 1 (0 for n 0).
  virtual std::uint32_t random(std::uint32_t n);
  // The "typ" field of the MIMETYP row of an extension (in capitals,
  // without dot), expanded to a full media type; empty when there is none
  // or the table is not open.
  virtual std::string mimetypforext(const std::string& ext);
  // A yes/no question (default yes): 1 yes, 0 no, -1 Esc (only with esc).
  virtual int ask(const std::string& text, bool esc);
  // Forwarding's kind of target: 1 a board from the list, 2 a user from
  // the list, 3 typed in, 0 Esc.
  virtual int target();
  // The file-name prompt under title; useclip in: the clipboard may be
  // chosen, out: the name is a temporary clipboard file. False on Esc.
  virtual bool readfilename(const std::string& title, std::string& name, bool& useclip);
  // Runs a PGP command line; its exit code.
  virtual long runpgp(const std::string& cmdline);
};

extern Seam<SendLists> sendlists;
extern Seam<SendSteps> sendsteps;
extern Seam<SendRoutines> sendroutines;

}  // namespace dunrik::send
