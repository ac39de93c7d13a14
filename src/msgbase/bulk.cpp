/*
 * Applies one action to a set of messages: extrakt saves them to a file; msgall flags, marks,
 * deletes, lists or prints them. In extrakt art chooses the set; in msgall aktdispmode chooses the
 * set and art the action. Both work through the current row of mbase, which brettof, gelesen and
 * msgmarked also refer to, so each message must be made current before it is handled. Files are
 * written to the target of a WriteBeside and committed only once all output has succeeded.
 */
#include "msgbase/bulk.h"

#include <filesystem>
#include <optional>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/writebeside.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "dwlib/stream.h"
#include "msgbase/extract.h"
#include "msgformat/header.h"
#include "msgbase/upcalls.h"
#include "msgbase/maintenance.h"
#include "msgbase/marks.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

namespace {

void wrt(int x, int y, const std::string& s)
{
  mbprogress->wrt(x, y, s);
}

// The board key: a kind letter and the four-byte board number. The walks compare it to see where a
// board ends.
std::string brettof() { return dbreadstrn(mbase, mb_brett).substr(0, 5); }

// Positions MSGS on the first message of board key b for the read mode.
void positionboard(const std::string& b, int8_t rdmode)
{
  // Index 2 puts the unread messages of a board before the read ones. Index 1 continues the key
  // with the date, so adding readdate starts the walk at that date.
  if (rdmode == 1) {
    dbsetindex(mbase, 2);
    dbseek(mbase, 2, b);
  } else if (rdmode == 0) {
    dbsetindex(mbase, 1);
    dbseek(mbase, 1, b);
  } else {
    dbsetindex(mbase, 1);
    dbseek(mbase, 1, b + dblongstr(readdate));
  }
}

bool hasdirectory(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

}  // namespace

// Slash, backslash and colon are not in the allowed set, so the result cannot name a directory.
std::string extraktfilename(const std::string& raw)
{
  std::string name = fileuppercase(raw);
  debuglog("dw3o", "Raw filename: " + name, 4);
  static const std::string allowed =
      " _^$~!#%-{}()@'`.ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\x8e\x99\x9a";
  std::string r;
  for (char c : name)
    if (allowed.find(c) != std::string::npos) r += c;
  // Only the first dot stays: a.tar.gz becomes A.TAR_GZ.
  const size_t dot = r.find('.');
  if (dot != std::string::npos)
    for (size_t i = dot + 1; i < r.size(); ++i)
      if (r[i] == '.') r[i] = '_';
  return r;
}

// art picks what is saved: 1 the current message, 2 a board, 3 the marked messages, 4 the reply
// tree. The file name is asked once for the whole set.
void extrakt(uint8_t art, int8_t aktdispmode, int8_t rdmode)
{
  if (art == 3 && marked.empty()) {
    rfehler(302);
    return;
  }
  if (art == 4 && aktdispmode != 12) {
    rfehler(303);
    return;
  }
  // Past the end there is no current message from which the board could be read.
  if (art == 2 && dbeof(mbase)) dbgotop(mbase);
  THeader hd;
  std::string name;
  if (art == 1) {
    int32_t hds = 0;
    readheader(hd, hds, true);
    if (hd.datei.empty()) {
      name = dbreadstrn(mbase, mb_betreff);
      if (!empfbkennung.empty() && name.compare(0, empfbkennung.size(), empfbkennung) == 0)
        name.erase(0, empfbkennung.size());
      recount(name);
    } else {
      name = hd.datei;
    }
    name = extraktfilename(name);
  }
  // The form of one message: binary messages that are not coded are saved
  // as text when the chosen form has a header view.
  auto form = [] {
    const std::string betreff = dbreadstrn(mbase, mb_betreff);
    // Only an odd extrakttyp is replaced: 3 becomes 0, 2 stays 2. This is decided per message,
    // since type and subject belong to the current row.
    if (dbreadintn(mbase, mb_typ) == 'B' && !is_qpc(betreff) && !is_des(betreff) && (extrakttyp & 1)) return 0;
    return static_cast<int>(extrakttyp);
  };
  const std::string prompt = reps(getres2(324, art), strs(static_cast<int32_t>(marked.size())));
  bool useclip = true;
  mbdialogs->pushhp(120);
  const bool ok = mbdialogs->readfilename(prompt, name, useclip);
  mbdialogs->pophp();
  if (ok && !hasdirectory(name)) name = extractpath + name;
  debuglog("dw3o", "Coocked filename: " + name, 4);
  if (!ok) return;
  if (!validfilename(name)) {
    fehler(getres2(324, 5));
    return;
  }
  bool append = true, replace = false;
  if (useclip) {
    append = false;
  } else if (existf(name)) {
    bool brk = false;
    replace = mbdialogs->overwrite(name, false, brk);
    if (brk) return;
    append = !replace;
  }
  // A replaced file stays as it was until every copy is written.
  WriteBeside out(name, replace);
  if (!out.ok()) {
    rfehler1(107, name);
    return;
  }
  int x = 0, y = 0;
  msgbox(43, 5, "", x, y);
  wrt(x + 3, y + 2, getres2(324, 6));
  int32_t n = 0;
  bool failed = false;     // a copy could not be written: the rest is not tried
  bool writefailed = false;  // ... because a write failed (a full disk)
  // Saves the current row. After a failure it still counts but writes nothing more; setting append
  // makes the following messages go behind the first.
  auto save = [&] {
    if (!failed) {
      const int f = form();
      try {
        failed = !extract_msg(f, f == xmQuote ? "QBRETT.DWS" : "", out.target(), append, xdPrivate);
      } catch (const EStreamError&) {
        failed = writefailed = true;
      }
    }
    if (art >= 2) {
      ++n;
      wrt(x + 27, y + 2, strsn(n, 4));
    }
    append = true;
  };
  switch (art) {
    case 1:
      save();
      if (!hd.ddatum.empty()) mbdialogs->setzcftime(out.target(), hd.ddatum);
      break;
    case 2: {
      std::string b;
      // In a message list the board is that of the current message, otherwise that of the current
      // row of bbase, whose name begins with the kind letter.
      if (aktdispmode >= 10 && aktdispmode <= 19) {
        b = brettof();
        positionboard(b, rdmode);
      } else {
        const std::string bn = dbreadstrn(bbase, bb_brettname);
        b = mbrettd(bn.empty() ? ' ' : bn[0], bbase);
        dbsetindex(mbase, 1);
        dbseek(mbase, 1, b);
      }
      // With rdmode 1 the first message already read ends the set.
      while (!dbeof(mbase) && brettof() == b && !failed && !(rdmode == 1 && gelesen())) {
        save();
        dbnext(mbase);
      }
      signal();
      break;
    }
    case 3:
      sortmark();
      for (size_t i = 0; i < marked.size() && !failed; ++i) {
        dbgo(mbase, marked[i].recno);
        save();
      }
      unsortmark();
      signal();
      break;
    case 4:
      for (int32_t rec : mblists->replytree()) {
        dbgo(mbase, rec);
        save();
      }
      signal();
      break;
    default: break;
  }
  if (art >= 2) {
    wrt(x + 33, y + 2, getres2(324, 7));
    mbdialogs->wkey(1);
  }
  closebox();
  // The file replaced stays as it was; a failed write is said.
  if (writefailed) rfehler1(107, name);
  if (failed) return;
  if (!out.commit()) {
    rfehler1(107, name);
    return;
  }
  // The clipboard is filled from the finished file, so this has to follow the commit.
  if (useclip) mbdialogs->writeclipfile(name);
}

// aktdispmode picks the set: 10 the board, 11 the marked messages, 12 the reply tree. art picks
// the action: 1, 2 and 4 write mb_halteflags (4 writes 0), 3 marks, 5 and 6 set and clear the read
// state, 7 deletes, 8 writes a list, 9 prints.
void msgall(uint8_t art, int8_t aktdispmode, int8_t rdmode)
{
  if (dbbof(mbase) || dbeof(mbase)) return;
  if (aktdispmode < 10 || aktdispmode > 19) {
    rfehler(315);
    return;
  }
  // No end of the walk is defined for the other views.
  if (aktdispmode > 12) return;
  if (art < 1 || art > 9) return;
  if (art == 7 && !mbdialogs->readjn(getres(aktdispmode == 10 ? 325 : 326), false))
    return;
  bool newpage = false, printerready = false;
  // The returns of this block come before sortmark, so that unsortmark after the walk matches it.
  if (art == 9) {
    bool brk = false;
    newpage = mbdialogs->readjnesc(getres(342), false, brk);
    if (brk) return;
    printerready = mbdialogs->initprinter();
    if (!printerready) return;
    sortmark();
  }
  std::string listname;
  bool useclip = true;
  TextFile list;
  std::optional<WriteBeside> listout;
  if (art == 8) {
    if (!mbdialogs->readfilename(getres(327), listname, useclip)) return;
    if (listname.find_first_of("\\:/") == std::string::npos) listname = extractpath + listname;
    bool append = false, replace = false;
    if (!useclip && existf(listname)) {
      bool brk = false;
      replace = mbdialogs->overwrite(listname, false, brk);
      if (brk) return;
      append = !replace;
    }
    // A replaced list stays as it was until the new one is complete.
    listout.emplace(listname, replace);
    list.assign(listout->target());
    if (!listout->ok() || !(append ? list.append(0600) : list.rewrite(0600)) || !list.write(getres(328) + "\r\n")) {
      // The code is fetched before close can change it; the second call clears what close left
      // pending.
      const int code = ioresult();
      list.close();
      ioresult();
      fehler(ioerror(code, listname));
      return;
    }
  }
  int x = 0, y = 0;
  // A lambda, because art 2 takes the box down for its question and then puts it up again.
  auto progressbox = [&x, &y] {
    msgbox(32, 5, "", x, y);
    wrt(x + 3, y + 2, getres(329));
  };
  progressbox();

  std::string brett;
  if (aktdispmode == 10) {
    brett = brettof();
    positionboard(brett, rdmode);
  }
  const std::vector<int32_t> tree =
      aktdispmode == 12 ? mblists->replytree() : std::vector<int32_t>();
  const int32_t value = art == 1 || art == 2 ? art : 0;
  size_t i = 0;
  int32_t ii = 0, n = 0;
  bool asked = false, includekept = false, brk = false;
  std::vector<markrec> newmarks;  // marked in one merge after the walk
  // i is the place in marked or tree, ii the count shown, and n tells printing whether this is the
  // first message. Lists end at the top of the loop, a board at its bottom.
  for (;;) {
    if (aktdispmode == 11 && i >= marked.size()) break;
    if (aktdispmode == 12 && i >= tree.size()) break;
    ++n;
    if (aktdispmode == 11) dbgo(mbase, marked[i].recno);
    if (aktdispmode == 12) dbgo(mbase, tree[i]);
    const std::string b = brettof();
    bool deleted = false, unmarked = false, moved = false;
    // On a board the walk may step onto the first message of the next one. Its key differs, so
    // nothing is done to it, and the test at the end of the pass stops the loop.
    if (aktdispmode != 10 || b == brett) {
      wrt(x + 24, y + 2, strsn(ii + 1, 4));
      if (art == 5 || art == 6) {
        // In read-state order the changed row moves: note its follower.
        int32_t next = 0;
        bool atend = false;
        const bool follow = aktdispmode == 10 && rdmode == 1;
        if (follow) {
          // The block closes before the write, so that KeepPosition has by then returned to the
          // row to be changed.
          KeepPosition row(mbase);
          dbskip(mbase, 1);
          atend = dbeof(mbase);
          next = atend ? 0 : dbrecno(mbase);
        }
        dbwritenint(mbase, mb_gelesen, art == 5 ? 1 : 0);
        dbflush(mbase);
        if (follow) {
          // Without a follower the table is set behind its last row, so that the dbeof test ends
          // the walk.
          if (atend) {
            dbgoend(mbase);
            dbskip(mbase, 1);
          } else {
            dbgo(mbase, next);
          }
          moved = true;
        }
      } else if (art == 8) {
        const int32_t nt = dbreadintn(mbase, mb_netztyp);
        const char typ = (nt & 0x200) ? 'F' : static_cast<char>(dbreadintn(mbase, mb_typ));
        list.write(strsn(static_cast<int32_t>(i + 1), 4) + strsn(dbreadintn(mbase, mb_groesse), 8) + "  " + typ +
                   "  " + fdat(longdat(dbreadintn(mbase, mb_origdatum))) + "  " +
                   forms(dbreadstrn(mbase, mb_absender), 25) + " " + dbreadstrn(mbase, mb_betreff).substr(0, 25) +
                   "\r\n");
      } else if (art == 9) {
        if (printerready) {
          // Separators go before each message but the first, so none trails the last.
          if (n > 1) {
            if (newpage) {
              mbdialogs->printpage();
            } else {
              mbdialogs->printtext("\r\n\r\n\r\n");
            }
          }
          mblists->print_msg();
        }
      } else {
        const int32_t hf = dbreadintn(mbase, mb_halteflags);
        switch (art) {
          case 1:
          case 4:
            dbwritenint(mbase, mb_halteflags, value);
            if (art == 4 && msgmarked()) {
              msgunmark();
              unmarked = true;
            }
            break;
          case 2:
            // Asked once per walk, at the first message with flag 1; the answer holds for later
            // ones. Esc counts as no and sets brk.
            if (hf == 1 && !asked) {
              asked = true;
              bool esc = false;
              // The question stands alone, not over the progress box.
              closebox();
              includekept = mbdialogs->readjnesc(getres(344), false, esc);
              progressbox();
              if (esc) includekept = false, brk = true;
            }
            if (!(dbreadintn(mbase, mb_unversandt) & 8) && (hf != 1 || includekept))
              dbwritenint(mbase, mb_halteflags, value);
            break;
          case 3:
            if (!msgmarked()) newmarks.push_back(msgmarkrec());
            break;
          case 7:
            // Flag 1 or bit 1 of mb_unversandt exempts a message from deletion. Unmarking,
            // wrkilled and delbezug come before dbdelete because they need this row to be current.
            if (hf != 1 && !(dbreadintn(mbase, mb_unversandt) & 1)) {
              if (msgmarked()) {
                msgunmark();
                unmarked = true;
              }
              wrkilled();
              delbezug();
              dbdelete(mbase);
              deleted = true;
            }
            break;
          default: break;
        }
        if (!deleted) dbflush(mbase);
      }
    }
    // After dbdelete the follower is taken to be current already, and a moved row has had its
    // step; another skip would leave out a message.
    if (aktdispmode == 10 && !deleted && !moved) dbskip(mbase, 1);
    ++ii;
    // Unmarking shortens marked: with A, B, C and A unmarked at i = 0, B now stands at 0, so i
    // must stay.
    if (!(aktdispmode == 11 && unmarked)) ++i;
    dw_testbrk(brk);
    if (brk) break;
    // b belongs to the message just handled, while dbeof and gelesen look at the row stepped to.
    if (aktdispmode == 10 && (b != brett || dbeof(mbase) || (rdmode == 1 && gelesen()))) break;
  }
  dbflush(mbase);
  // Also reached after a break, so the messages visited until then do get marked.
  msgaddmarks(std::move(newmarks));
  if (art == 8) {
    list.write("\r\n");
    // A write error may show only on closing, so the list is committed only after a close without
    // error.
    const bool closed = list.close();
    const int code = ioresult();
    if (!closed || code != 0)
      fehler(ioerror(code, listname));
    else if (!listout->commit())
      rfehler1(107, listname);
    else if (useclip) mbdialogs->writeclipfile(listname);
  }
  if (art == 9) {
    unsortmark();
    mbdialogs->exitprinter();
  }
  if (aktdispmode == 10) {
    rereadbrettdatum(brett);
    if (art >= 5) rereadungelesen(brett);
    if (rdmode == 1) mblists->listtotop();
  }
  // The tree may still name records that are now deleted, so it is closed.
  if (art == 7 && aktdispmode == 12) mblists->closereplytree();
  closebox();
  signal();
  aufbau = true;
  if (art == 7) mblists->xaufbau();
}

// The stored type decides unless the subject begins with QPC: or DES:. Such a message is written
// to a temporary file and judged by its first 1024 bytes.
bool isbinary()
{
  const std::string betreff = dbreadstrn(mbase, mb_betreff);
  if (betreff.compare(0, 4, "QPC:") != 0 && betreff.compare(0, 4, "DES:") != 0)
    return dbreadintn(mbase, mb_typ) == 'B';
  const std::string fn = tempfile(temppath);
  if (fn.empty()) return false;
  extract_msg(xmText, "", fn, false, xdPrivate);
  std::string data(1024, '\0');
  DosFile f(fn);
  size_t got = 0;
  if (f.reset(1, fmRead)) got = f.blockread(data.data(), data.size());
  f.close();
  ioresult();
  // Cut to the bytes really read; otherwise the zero fill behind a short text would count as
  // binary.
  data.resize(got);
  std::error_code ec;
  std::filesystem::remove(dospath(fn), ec);
  // A tab (9) counts as binary here, while line feed (10) and carriage return (13) do not.
  for (unsigned char c : data)
    if (c < 10) return true;
  return false;
}

}  // namespace dunrik
