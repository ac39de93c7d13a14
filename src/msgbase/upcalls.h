// What the message base asks of the layers above, grouped by who answers:
// the application's boxes and file dialogs, its start-up, the progress
// lines on the screen, the browser's lists, the composer and the network
// services. Each is an abstract interface with a null implementation that
// does what the message base can do alone (no box, the answer "no", the
// value dropped); the program puts its one implementation of each in force
// at start-up (see base/seam.h), tests put fakes derived from the null one.
// resetunder("msgbase/upcalls/") brings every null implementation back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/seam.h"

namespace dunrik {

class THeader;
struct TMimePart;
struct nodeinfo;
struct SendRequest;
struct ControlContext;

// What the buffer import needs of a server's parameter file.
struct ImportBoxPar {
  bool replacedupes = false;  // a message id seen again replaces the stored copy
  bool replaceown = false;    // an own message received back replaces the stored one
  std::string chsysbetr;      // the "changesys" subject
};

// The application's boxes, file dialogs, printer and clipboard.
class MsgbaseDialogs {
 public:
  virtual ~MsgbaseDialogs() = default;
  // Yes/no question (default def); with Escape: brk set.
  virtual bool readjn(const std::string& text, bool def) = 0;
  virtual bool readjnesc(const std::string& text, bool def, bool& brk) = 0;
  // A row of buttons (comma-separated, "^" before the hot key): the one
  // chosen from 1, 0 on Escape; with lines of text above, or preselected.
  virtual int readbutton(const std::string& title, const std::vector<std::string>& lines,
                         const std::string& buttons) = 0;
  virtual int choose(const std::string& title, const std::string& buttons, int def) = 0;
  // The file-name prompt that offers the clipboard (useclip comes in as
  // the preset and says whether it was chosen); false when cancelled.
  virtual bool readfilename(const std::string& text, std::string& name, bool& useclip) = 0;
  // An existing file: true overwrite, false append; brk when cancelled.
  virtual bool overwrite(const std::string& name, bool replace, bool& brk) = 0;
  // Waits for a key up to the seconds given.
  virtual void wkey(int seconds) = 0;
  // The help page of the next dialog, and back.
  virtual void pushhp(int page) = 0;
  virtual void pophp() = 0;
  // A line for the application's error log.
  virtual void logerror(const std::string& text) = 0;
  // The clipboard takes the file (and deletes it).
  virtual void writeclipfile(const std::string& fn) = 0;
  // The file's time from a ZConnect date.
  virtual void setzcftime(const std::string& fn, const std::string& zdate) = 0;
  // The printer: open (true when ready), a new page, raw text, closed.
  virtual bool initprinter() = 0;
  virtual void printpage() = 0;
  virtual void printtext(const std::string& text) = 0;
  virtual void exitprinter() = 0;
};

// Without the application: no box, questions say no, prompts are
// cancelled, an existing file is not touched (brk), the log line goes to
// the debug log, no printer.
class NullMsgbaseDialogs : public MsgbaseDialogs {
 public:
  bool readjn(const std::string&, bool) override { return false; }
  bool readjnesc(const std::string&, bool, bool&) override { return false; }
  int readbutton(const std::string&, const std::vector<std::string>&, const std::string&) override { return 0; }
  int choose(const std::string&, const std::string&, int) override { return 0; }
  bool readfilename(const std::string&, std::string&, bool&) override { return false; }
  bool overwrite(const std::string&, bool, bool& brk) override
  {
    brk = true;
    return false;
  }
  void wkey(int) override {}
  void pushhp(int) override {}
  void pophp() override {}
  void logerror(const std::string& text) override;
  void writeclipfile(const std::string&) override {}
  void setzcftime(const std::string&, const std::string&) override {}
  bool initprinter() override { return false; }
  void printpage() override {}
  void printtext(const std::string&) override {}
  void exitprinter() override {}
};

// The application at start-up of the message base and at imports.
class MsgbaseStartup {
 public:
  virtual ~MsgbaseStartup() = default;
  // The start-password words of the open MSGS table.
  virtual void initpwsystem() = 0;
  // The box greeting a user whose base was converted.
  virtual void dw32welcome() = 0;
  // The point name from a server's parameter file (by its Dateiname;
  // empty when unreadable).
  virtual std::string readpointname(const std::string& dateiname) = 0;
  // What the import needs of the parameter file of the server a buffer
  // came from (empty: the default server).
  virtual ImportBoxPar importboxpar(const std::string& box) = 0;
};

// Without the application: nothing happens, no point name, all off.
class NullMsgbaseStartup : public MsgbaseStartup {
 public:
  void initpwsystem() override {}
  void dw32welcome() override {}
  std::string readpointname(const std::string&) override { return {}; }
  ImportBoxPar importboxpar(const std::string&) override { return {}; }
};

// The progress lines of index builds, imports and maintenance.
class MsgbaseProgress {
 public:
  virtual ~MsgbaseProgress() = default;
  // Writes a text into the screen at x, y (in the colour in force).
  virtual void wrt(int x, int y, const std::string& text) = 0;
  // The idle routine, between steps of a long operation.
  virtual void idle() = 0;
  // The wait of the progress boxes.
  virtual void delay(int ms) = 0;
  // The cursor position a message box leaves.
  virtual void wherexy(int& x, int& y) = 0;
  // The DES coder's progress figure (3 columns) at x, y in the highlight
  // colour of message boxes.
  virtual void desprogress(int x, int y, const std::string& text) = 0;
  // The screen saved behind a picker, and restored.
  virtual void savescreen() = 0;
  virtual void restorescreen() = 0;
};

// Without a screen: nothing is shown, no wait, the cursor at 0, 0.
class NullMsgbaseProgress : public MsgbaseProgress {
 public:
  void wrt(int, int, const std::string&) override {}
  void idle() override {}
  void delay(int) override {}
  void wherexy(int& x, int& y) override { x = y = 0; }
  void desprogress(int, int, const std::string&) override {}
  void savescreen() override {}
  void restorescreen() override {}
};

// The browser's lists.
class MsgbaseLists {
 public:
  virtual ~MsgbaseLists() = default;
  // The list in selection mode (127 boards, 131 users): true when a row
  // was picked, then it is the current row of bbase or ubase.
  virtual bool select(int mode) = 0;
  // The join dialogs of a board and a user entry: the target's name, and
  // for boards whether the headers get the new recipient; false on Escape.
  virtual bool boardjoindialog(const std::string& oldname, std::string& target, bool& rewrite) = 0;
  virtual bool userjoindialog(const std::string& oldname, std::string& target) = 0;
  // The MSGS record numbers of the reply tree; the reply tree cleared and
  // its view closed.
  virtual std::vector<int32_t> replytree() = 0;
  virtual void closereplytree() = 0;
  // The list started again at its top; the further redraw request.
  virtual void listtotop() = 0;
  virtual void xaufbau() = 0;
  // Prints the current message.
  virtual void print_msg() = 0;
  // Writes one MIME part of the current message to fn.
  virtual void extractmultipart(const TMimePart& part, const std::string& fn, bool append, bool utf8) = 0;
};

// Without the browser: nothing is picked, the dialogs are cancelled, no
// reply tree, no MIME part is written (a debug line says so).
class NullMsgbaseLists : public MsgbaseLists {
 public:
  bool select(int) override { return false; }
  bool boardjoindialog(const std::string&, std::string&, bool&) override { return false; }
  bool userjoindialog(const std::string&, std::string&) override { return false; }
  std::vector<int32_t> replytree() override { return {}; }
  void closereplytree() override {}
  void listtotop() override {}
  void xaufbau() override {}
  void print_msg() override {}
  void extractmultipart(const TMimePart&, const std::string&, bool, bool) override;
};

// The composer.
class MsgbaseComposer {
 public:
  virtual ~MsgbaseComposer() = default;
  // Sends a message (the composer's one entry point); true when stored
  // for sending.
  virtual bool dosend(const SendRequest& a) = 0;
  // PGP: the answer to a key request, the key import of the current
  // message, the decoding of a just-stored one, and keeping a header's
  // public key while the header is rewritten.
  virtual void pgp_sendkey(const std::string& recipient, const SendRequest& route) = 0;
  virtual void pgp_importkey(bool automatic) = 0;
  virtual void pgp_decodemessage(THeader& hd, bool ask) = 0;
  virtual void pgp_beginsavekey() = 0;
  virtual void pgp_endsavekey() = 0;
};

// Without the composer: every message is recorded in dosendcalls
// (msgbase/control.h) and counts as not sent; the rest does nothing.
class NullMsgbaseComposer : public MsgbaseComposer {
 public:
  bool dosend(const SendRequest& a) override;
  void pgp_sendkey(const std::string&, const SendRequest&) override {}
  void pgp_importkey(bool) override {}
  void pgp_decodemessage(THeader&, bool) override {}
  void pgp_beginsavekey() override {}
  void pgp_endsavekey() override {}
};

// The network services: Fido nodelists, board and file servers.
class MsgbaseNetServices {
 public:
  virtual ~MsgbaseNetServices() = default;
  // The default zone, net and node of Fido addresses.
  virtual void setfidodefaults(uint16_t zone, uint16_t net, uint16_t node) = 0;
  // Whether the nodelists are open, and the lookup of an address
  // (pointtyp 0: points are not searched).
  virtual bool nodelistopen() = 0;
  virtual void getnodeinfo(const std::string& adr, nodeinfo& ni, int pointtyp) = 0;
  // A board list arrived from a manager; via: the server whose buffer is
  // being imported.
  virtual void mapsreadlist(const std::string& via) = 0;
  // A file list arrived from a file server.
  virtual void fs_readlist(bool msg) = 0;
  // Whether a system is a file server, and of which type.
  virtual bool isserver(const std::string& box, int& type) = 0;
  // The groups of the own system from a UUCP sys file.
  virtual void getsysfile() = 0;
};

// Without the services: no defaults set (a debug line says so), no
// nodelist, no server.
class NullMsgbaseNetServices : public MsgbaseNetServices {
 public:
  void setfidodefaults(uint16_t zone, uint16_t net, uint16_t node) override;
  bool nodelistopen() override { return false; }
  void getnodeinfo(const std::string&, nodeinfo&, int) override {}
  void mapsreadlist(const std::string&) override {}
  void fs_readlist(bool) override {}
  bool isserver(const std::string&, int&) override { return false; }
  void getsysfile() override {}
};

// The routine of this floor that tests of the import stand in for: the
// control-message test after every copy the import files. Its null
// implementation is the real routine (testcontrolmessage of control.h);
// the program installs nothing there.
class MsgbaseRoutines {
 public:
  virtual ~MsgbaseRoutines() = default;
  virtual void testcontrolmessage(ControlContext& c);
};

extern Seam<MsgbaseDialogs> mbdialogs;
extern Seam<MsgbaseStartup> mbstartup;
extern Seam<MsgbaseProgress> mbprogress;
extern Seam<MsgbaseLists> mblists;
extern Seam<MsgbaseComposer> mbcomposer;
extern Seam<MsgbaseNetServices> mbservices;
extern Seam<MsgbaseRoutines> mbroutines;

}  // namespace dunrik
