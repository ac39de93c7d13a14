// Reading a message from the message views: the reader (read_msg) with
// its passes, the read marks (crosspost copies too), the keys the lister
// offers while it shows a message or a file (listext) and the exit codes
// of an external lister, the external viewers of the MIMETYP table, and
// the small helpers around reading and answering (file names from
// subjects, the received file of an attachment, the special menu, the
// reply-address choice, the recipients of a crossposting).
//
// The MIME part list and the archive viewer are reached through
// readerhooks too (browser/mimeparts.h, browser/arcviewer.h). What belongs
// to other units (the reply-tree moves, writing the answer, the MausNet
// read receipt, the header and information windows, the message search)
// goes through readerhooks; each fallback records its name in browsercalls
// and does the least that keeps the reader going.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/hook.h"
#include "msgformat/mimepart.h"
#include "ui/keys.h"

namespace dunrik {

class View;
class TLister;

struct ReaderHooks {
  ReaderHooks();
  void reset();
  // The archive viewer (its lister exit code) (browser/arcviewer.h).
  Hook<int8_t(const std::string& fn, int arc)> viewarchive;
  // One reply-chain move of the current message (-1 to the message
  // answered, 1 to the first answer, 2 and 3 the previous and next answer
  // to the same message); true when MSGS stands on the message reached.
  Hook<bool(int move)> bezseek;
  // Writes the answer the lister key asked for (the quote file, when one
  // was written, is named in listquotemsg; the part read in quotepart).
  Hook<void(View& v, const taste& key, const TMimePart& quotepart)> brief_senden;
  // The message search from the lister: true when messages were found
  // (they are then in the mark list). Stand-in: nothing found.
  Hook<bool(const std::string& title, const std::string& field, const std::string& text)> suche;
  // Runs the view of found messages while the lister is open.
  Hook<void()> showfound;
};
extern ReaderHooks readerhooks;

// --- the reader ---
// Reads the message under the cursor of a message view as bs.readtype and
// bs.readparts say (installed as browserhooks.read_msg).
void read_msg(View& v);
// Marks the current message read (and the copies of a crosspost); briefsent:
// an answer was written while reading. The line's unread mark goes.
void setgelesen(View& v, bool briefsent);
// name right-aligned in len columns, or cut with "..." when longer.
std::string fnform(const std::string& name, int len);

// --- external viewers ---
class TMessageViewer {
 public:
  std::string fprog;  // command; empty: the internal lister
  std::string fext;   // extension (with its dot) the shown file gets

  void getfromextension(const std::string& extension);
  void getfrommimetype(const std::string& mimetype);
  void useinternal() { fprog.clear(); }
  bool isinternal() const { return fprog.empty(); }
  // Runs the program on filename; a received file (fileattach) is shown
  // where it is and never deleted.
  void viewfile(const std::string& filename, bool fileattach);
};
// The viewer lists: an extension of ViewerLister goes to the lister, one
// of ViewerSave to its viewer, and one of the dangerous kinds asks first
// (button 2 or Esc hands the file to the virus scanner instead). The
// whole extension is compared, letter case ignored.
void testviralextension(const std::string& extension, TMessageViewer& viewer);
// Received files and their copies never keep an execute bit.
void removeexecbits(const std::string& fn);

// --- the lister's keys ---
void listext(TLister& lister, taste& t);
// Exit code 100..110 of an external lister into listexit and listkey.
void extlistkeys(int code);
// Writes the quote file of the marked lines of lister (listquotemsg).
void writequotefile(TLister& lister, bool zconnect, int32_t size);

// --- helpers for extracting and answering ---
// The current message extracted for function key nn of group nr; the file
// is named after the subject when the key asks for that.
std::string __getfilename(int nr, int nn);
// The file-name callback of the function-key programs that the browser
// installs before they run: outside a message list, or on an empty one,
// error 401 and an empty name; else the message under the cursor
// (bs._p) extracted as __getfilename does.
std::string _getfilename(int nr, int nn);
// Where the received file of the current message lies (empty when the
// subject gives no usable name).
std::string readmsg_getfilename();
bool go_pm();
// The special menu; t becomes the key of the chosen command. It opens on
// the entry chosen last (sm_pos).
void smenu(taste& t);
extern int32_t sm_pos;
// The address to answer privately; empty when cancelled.
std::string getwabreplyempfaenger(std::string& realname);
// The recipients of a crossposting from the marked users (pm) or boards:
// the first in empf, the others in more; brk when there are none.
void readxpostempfaenger(bool pm, std::string& empf, std::vector<std::string>& more, bool& brk);

// The reader, the lister keys and the commands of this unit into their
// hooks and the command table.
void installreader();
void resetreader();

}  // namespace dunrik
