// The hooks of the message base (see base/hook.h for the pattern): what it
// needs of the message-base start-up, the network services, the user
// interface and the composer. Where the message base answers a hook
// itself (the BOXEN lookup, the Netztyp of the current message, the
// template expansion, the control-message test, the user's address at a
// server), its routine is the hook's fallback: nothing installs it, a test
// may put a fake in its place, and resetmsgbasehooks() puts every hook back
// to its fallback (the others to empty).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/hook.h"
#include "msgformat/addresstext.h"

namespace dunrik {

class TStream;
struct TMimePart;
struct ExtractTemplateData;
struct ReplyGlobals;
struct nodeinfo;
struct ControlContext;
class THeader;
struct DoSendArgs;
struct SendGlobals;
struct dbrec;

// What the buffer import needs of a server's parameter file.
struct ImportBoxPar {
  bool replacedupes = false;  // a message id seen again replaces the stored copy
  bool replaceown = false;    // an own message received back replaces the stored one
  std::string chsysbetr;      // the "changesys" subject
};

// What the server functions need of a BOXEN row.
struct BoxenNetRecord {
  uint8_t netztyp = 0;     // field "netztyp"
  std::string domain;      // field "domain"
  std::string boxdomain;   // field "boxdomain"
};

struct MsgbaseHooks {
  MsgbaseHooks();

  // Looks a server up in the first index of the BOXEN table (the name comes
  // in capitals), opening and closing the table; nullopt when there is no
  // such server. Fallback: boxenlookup (msgbase/schema.h).
  Hook<std::optional<BoxenNetRecord>(const std::string& name)> boxenlookup;
  // The field Netztyp of the current record of the open MSGS table (0
  // while MSGS is not open).
  Hook<int32_t()> msgsnetztyp;
  // Fido addresses belong to the network services: parses
  // name@zone:net/node.point into fa (zone defzone when missing), and sets
  // the default zone, net and node.
  Hook<void(const std::string& s, FidoAdr& fa, uint16_t defzone)> splitfido;
  Hook<void(uint16_t zone, uint16_t net, uint16_t node)> setfidodefaults;
  // What the progress box of index builds needs of the user interface
  // beyond the box itself: writing a text into the screen, and the idle
  // routine. Empty hooks do nothing.
  Hook<void(int x, int y, const std::string& text)> progresswrt;
  Hook<void()> progressidle;
  // Extraction (msgbase/extract.h): the browser's writer of one MIME part
  // (empty: the part is not written, a debug line says so), the expansion
  // of template placeholders (fallback: the message base's own,
  // msgbase/templates.h), and the cursor position a
  // message box leaves, for the DES progress figure (empty: none shown).
  Hook<void(const TMimePart& part, const std::string& fn, bool append, bool utf8)> extractmultipart;
  Hook<std::string(const std::string& line, const ExtractTemplateData& data)> expandtemplateline;
  Hook<void(int& x, int& y)> wherexy;
  // The DES coder's progress figure (3 columns) at x, y in the highlight
  // colour of message boxes; installed by the user interface.
  Hook<void(int x, int y, const std::string& text)> desprogress;
  // The composer's reply variables (msgbase/boards.h), which it owns;
  // empty: the values go nowhere.
  Hook<void(const ReplyGlobals& globals)> replyglobals;
  // The Fido nodelists of the network services for the header view:
  // whether they are open, and the lookup of an address (pointtyp 0:
  // points are not searched). Empty: no node is looked up.
  Hook<bool()> nodelistopen;
  Hook<void(const std::string& adr, nodeinfo& ni, int pointtyp)> getnodeinfo;
  // Start-up of the message base (msgbase/initdatabase.h), installed by
  // the application: the start-password words of the open MSGS table, the
  // box greeting a user whose base was converted, the point name from the
  // parameter file of a server (by its Dateiname; empty when unreadable),
  // the box with a row of buttons shown when USER.EB1 is lost (title,
  // lines, buttons comma-separated with "^" before the hot key; the button
  // chosen from 1, 0 on Escape), and the free bytes of the file system of
  // a path (empty: the platform is asked).
  Hook<void()> initpwsystem;
  Hook<void()> dw32welcome;
  Hook<std::string(const std::string& dateiname)> readpointname;
  Hook<int(const std::string& title, const std::vector<std::string>& lines, const std::string& buttons)> readbutton;
  Hook<int64_t(const std::string& path)> diskfree;
  // The decoder's dialogs (msgbase/uudecode.h); without them questions say
  // no and prompts are cancelled: a yes/no question (brk on Escape), the
  // file-name prompt (name holds the proposal and the answer; false when
  // cancelled), what to do with an existing file (true: overwrite, false:
  // append; brk when cancelled), a wait for a key of up to the seconds
  // given, and the help page of the next dialog and back.
  Hook<bool(const std::string& text, bool def, bool& brk)> readjnesc;
  Hook<bool(const std::string& text, std::string& name)> readfilename;
  Hook<bool(const std::string& name, bool replace, bool& brk)> overwrite;
  Hook<void(int seconds)> wkey;
  Hook<void(int page)> pushhp;
  Hook<void()> pophp;
  // Where brettdatumsetzen(true) shows its percentage, and the wait of the
  // progress boxes in milliseconds (empty: nothing shown, no wait).
  Hook<void(const std::string& text)> boarddatesprogress;
  Hook<void(int ms)> progressdelay;
  // Buffer import (msgbase/import.h): the parameters of the server a
  // buffer came from (empty: the default server; not installed: all off),
  // the cancel test of a message (not installed: none is a cancel), and
  // the PGP key import and decoding of a just-stored message (not
  // installed: nothing happens). The import calls the control-message
  // hooks below after each copy and after the walk.
  Hook<ImportBoxPar(const std::string& box)> importboxpar;
  Hook<bool(const THeader& hd)> iscancelmsg;
  Hook<void(bool automatic)> pgp_importkey;
  Hook<void(THeader& hd, bool ask)> pgp_decodemessage;
  // A line for the error log of the application (not installed: the
  // debug log only).
  Hook<void(const std::string& text)> logerror;

  // Control messages (msgbase/control.h). The import calls the first after
  // every copy it files (fallback: testcontrolmessage of control.h). Then the
  // composer's send routine (true: stored for sending; not installed, every
  // call is recorded in dosendcalls and counts as not sent) and its answer
  // to a key request; the network services on the current message (its
  // board list, its file list, whether a system is a file server and of
  // which type, the groups of the own system from a UUCP sys file); the
  // user's own address at the server on whose BOXEN row d stands
  // (fallback: computeuseraddress, msgbase/handles.h).
  Hook<void(ControlContext& c)> testcontrolmessage;
  Hook<bool(const DoSendArgs& a)> dosend;
  Hook<void(const std::string& recipient, const SendGlobals& g)> pgp_sendkey;
  // A board list arrived from a manager; via: the server whose buffer is
  // being imported.
  Hook<void(const std::string& via)> mapsreadlist;
  Hook<void(bool msg)> fs_readlist;
  Hook<bool(const std::string& box, int& type)> isserver;
  Hook<void()> getsysfile;
  Hook<std::string(dbrec* d)> computeuseraddress;
  // Board and user maintenance (msgbase/maintenance.h): the browser's list
  // in selection mode (127 boards, 131 users; true when a row was picked,
  // then the current row of bbase or ubase), a choice of buttons (the
  // chosen one from 1, 0 on Escape), the two join dialogs (false on
  // Escape), keeping a header's public key while the header is rewritten,
  // and the screen saved behind a picker and restored.
  Hook<bool(int mode)> select;
  Hook<int(const std::string& title, const std::string& buttons, int def)> choose;
  Hook<bool(const std::string& oldname, std::string& target, bool& rewrite)> boardjoindialog;
  Hook<bool(const std::string& oldname, std::string& target)> userjoindialog;
  Hook<void()> pgp_beginsavekey;
  Hook<void()> pgp_endsavekey;
  Hook<void()> savescreen;
  Hook<void()> restorescreen;
  // Saving and bulk actions (msgbase/bulk.h): the file-name prompt that
  // offers the clipboard (useclip comes in true and says whether it was
  // chosen; false when cancelled), a yes/no question, the clipboard taking
  // a file (and deleting it), a file's time set from a ZConnect date, the
  // printer (open: true when ready; a new page; raw text; the current
  // message; closed), and the browser: the MSGS record numbers of the
  // reply tree, the reply tree cleared and its view closed, the list
  // started again at its top, and the further redraw request.
  Hook<bool(const std::string& text, std::string& name, bool& useclip)> readfilenameclip;
  Hook<bool(const std::string& text, bool def)> readjn;
  Hook<void(const std::string& fn)> writeclipfile;
  Hook<void(const std::string& fn, const std::string& zdate)> setzcftime;
  Hook<bool()> initprinter;
  Hook<void()> printpage;
  Hook<void(const std::string& text)> printtext;
  Hook<void()> print_msg;
  Hook<void()> exitprinter;
  Hook<std::vector<int32_t>()> replytree;
  Hook<void()> closereplytree;
  Hook<void()> listtotop;
  Hook<void()> xaufbau;

  void reset();
};

extern MsgbaseHooks msgbasehooks;

// Every hook of the message base back to empty.
void resetmsgbasehooks();

}  // namespace dunrik
