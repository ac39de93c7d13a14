/*
 * Shows messages one after another until the user leaves, and turns the viewer's exit code into
 * the next step. Reader::run repeats pass, which picks a part, extracts the text to a temporary
 * file and gives it to an outside program, the archive viewer or the lister; exitcode then
 * answers, jumps along the reply chain or steps through the list. Passes are linked by the fields
 * of Reader: ende set to false asks for another one, and the current row of bs.disprec names the
 * message it shows. setgelesen stores the read mark and carries it to the message's copies.
 */
#include "browser/reader.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/appscreen.h"
#include "app/archive.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/files.h"
#include "app/fkeyprog.h"
#include "app/listfile.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/arcviewer.h"
#include "browser/browserstate.h"
#include "browser/mimeparts.h"
#include "browser/replytree.h"
#include "browser/smallcommands.h"
#include "browser/view.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/boarddates.h"
#include "msgbase/boxnettype.h"
#include "msgbase/extract.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "services/mausnet.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/menu.h"
#include "ui/mouse.h"

namespace dunrik {

void showfromlister()
{
  static constexpr uint8_t kBar[] = {1, 2, 4, 5, 6, 7}, kMessage[] = {8, 9, 11};
  const auto enable = [](bool on) {
    for (uint8_t i : kBar) setenable(0, i, on);
    for (uint8_t i : kMessage) setenable(3, i, on);
  };
  showscreen(true);
  enable(false);
  attrtxt(col.colkeys);
  mwrt(screenwidth - 9, screenlines, " Lister ! ");
  attrtxt(col.colmenu[0]);
  mwrt(1, 1, sp(screenwidth));
  normtxt();
  select(kViewMarked);
  enable(true);
}

namespace {

// Help pages of the attachment question and the part boxes.
constexpr int kHelpAttachQuestion = 81;
constexpr int kHelpPartBox = 94;

std::string getmsgfilename()
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  return hd.datei;
}

// The body of the extracted file without the header lines in front.
void copymsg(const std::string& fn, const std::string& fn2)
{
  if (!existf(fn)) return;
  std::ifstream in(dospath(fn), std::ios::binary);
  std::ofstream out(dospathnew(fn2), std::ios::binary | std::ios::trunc);
  // extheadersize is not passed in, so it must still belong to the extraction that wrote fn when
  // this runs.
  in.seekg(extheadersize);
  out << in.rdbuf();
}

// The comment in front of a binary message's data.
void extractkom(const std::string& fn)
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  DosFile f(fn);
  if (!dwrewrite(f, 1, cmUser)) return;
  xreadf(hds, f, true);
  f.close();
  // The comment stands first, so cutting the file to komlen leaves nothing else: with komlen 200 a
  // file of 5000 bytes shrinks to its first 200. A komlen of 0 leaves the file whole. It is closed
  // beforehand, so its size is final.
  if (hd.komlen > 0 && _filesize(fn) > hd.komlen) std::filesystem::resize_file(dospath(fn), hd.komlen);
}

// State of one reading session, from the chosen list row to the way back to it. pass resets the
// fields that describe a single message; position, part number and saved screen live on from pass
// to pass.
struct Reader {
  View& v;
  BrowserLevel& l;
  std::string fn, fn2;
  char typ = 'T';
  int arc = 0;
  bool fileattach = false;
  TMimePart mimepart;
  int multiparttype = mpnone;  // mpnone, kSingle or mpmulti
  std::string mimetype;
  TMessageViewer viewer;
  bool mpselect = true, lastmpsel = false;
  int32_t mpart_nr = 1;
  // pushed says that pt holds the screen from before the lister. It stays set while the lister
  // shows message after message, so the screen need not be saved anew for each, and run restores
  // it at the end.
  bool poppush = true, pushed = false, first = true;
  std::unique_ptr<SavedScreen> pt;
  int8_t lres = 0;
  bool ende = true;
  // dp is the record the current row holds in the list, dpp the one that exit code 5 goes to.
  int32_t dp = 0, dpp = 0;
  // kk says that the row holds a message reached along the reply chain, so dp has to be put back;
  // d1_0 makes run clear the first row's entry on leaving.
  bool kk = false, d1_0 = false, down = false, nw_mp = false, nw = false;
  uint8_t netztyp = 0;
  bool briefsent = false;
  bool wholechosen = false;
  std::unique_ptr<ExtractRun> extraction;  // the message's text while it is written

  static constexpr int kSingle = 3;
  // Stored bytes of a body extracted before the lister shows it.
  static constexpr int64_t kFirstPiece = 64 * 1024;

  Reader(View& view) : v(view), l(view.level()) {}

  int& p() { return l.p; }

  // Must run before p() changes, as it writes dp into the current row; otherwise a neighbour's
  // entry would be overwritten.
  void setkk()
  {
    if (kk) bs.disprec[p()] = dp;
    kk = false;
    v.gop();
  }

  void godown()
  {
    // A row whose entry is 0 holds no message, so a step inside the page needs a filled row below;
    // otherwise the list scrolls by one if another message follows.
    if (p() < v.gl() && bs.disprec[p() + 1] != 0) {
      ++p();
      return;
    }
    v.gop();
    if (v.forth()) {
      v.scrollup(true);
      v.redispline();
      if (l.dispmode == kViewReplyTree) ++l.komofs;
    }
  }

  // Marks this message read, then steps to the next. When the list has no further one, ende is
  // left untouched and the caller decides whether the reader goes on.
  void gomsgforth()
  {
    setgelesen(v, briefsent);
    if (p() < v.gl() && bs.disprec[p() + 1] != 0) {
      ++p();
      ende = false;
      mpart_nr = 1;
    } else {
      v.gop();
      if (v.forth()) {
        v.scrollup(false);
        bs.disprec[v.gl()] = dbrecno(bs.dispdat);
        v.write_disp_line(v.gl(), p(), false);
        if (l.dispmode == kViewReplyTree) ++l.komofs;
        ende = false;
      }
    }
    bs.mdisplay = true;
    mpselect = true;
  }

  void gomsgback()
  {
    setgelesen(v, briefsent);
    if (p() > 1) {
      --p();
      ende = false;
      mpart_nr = INT32_MAX;
    } else {
      v.gopos(1);
      if (v.back()) {
        v.scrolldown(false);
        bs.disprec[1] = dbrecno(bs.dispdat);
        v.write_disp_line(1, p(), false);
        if (l.dispmode == kViewReplyTree) --l.komofs;
        ende = false;
      }
    }
    bs.mdisplay = true;
    mpselect = true;
  }

  std::string headline()
  {
    // substr throws when its start lies behind the end, so the start is limited to the length; an
    // empty dispspec then gives an empty text.
    std::string ldisp = l.dispmode == kViewMessages ? bs.dispspec.substr(std::min<std::size_t>(1, bs.dispspec.size()), 40) : "";
    if (l.dispmode != kViewMarked && komarrows && ntkomkette(netztyp)) {
      bool lf = false, rt = false, up = false, dn = false;
      getkomflags(lf, rt, up, dn);
      std::string arrows;
      arrows += lf ? '\x1b' : ' ';
      arrows += up ? '\x18' : ' ';
      arrows += dn ? '\x19' : ' ';
      arrows += rt ? '\x1a' : ' ';
      ldisp = arrows + rightstr(sp(40) + ldisp, 36);
    }
    return ldisp;
  }

  // The single-part box; false after Esc.
  bool singlepartbox()
  {
    pushhp(kHelpPartBox);
    const std::string mt = mimetype;
    const std::size_t slash = mt.find('/');
    const std::string main = slash == std::string::npos ? mt : mt.substr(0, slash);
    const std::string sub = slash == std::string::npos ? "" : mt.substr(slash + 1);
    auto list = listbox(56, std::min(screenlines - 4, 2), getres2(2440, 9));
    list->addline(forms(" " + typname(main, sub), 30) + "  " + fnform(mimepart.fname, 23) + " 1");
    const std::string whole = getres2(2440, 10);
    list->addline(" " + forms(whole, 55) + " 1");
    list->fstartpos = 1;
    // X saves the whole message in the plain form, whatever form is set.
    list->FOnKeyPressed = [this](TLister&, taste& t) {
      xmakro(t, 16);
      if (t != "x" && t != "X") return;
      const uint8_t form = extrakttyp;
      extrakttyp = 0;
      runcommand(v, "extrakt", {arg(1), arg(static_cast<int>(aktdispmode)), arg(0)});
      extrakttyp = form;
    };
    const bool brk = list->show();
    const std::string chosen = list->getselection();
    list.reset();
    closebox();
    pophp();
    if (brk) return false;
    wholechosen = chosen.substr(1, 10) == whole.substr(0, 10);
    if (wholechosen) viewer.useinternal();
    return true;
  }

  // One pass; false when the reader ends at once (no read mark, no move).
  bool pass()
  {
    nw = bs.nachweiter;
    down = bs.nachweiter && nw_mp && !(l.rdmode == 1 && l.dispmode == kViewMessages);
    ende = true;
    mimetype.clear();
    mimepart = TMimePart{};
    arc = 0;
    wholechosen = false;
    fn2.clear();
    v.gop();
    bs.aktdisprec = dbrecno(mbase);

    fileattach = (dbreadintn(mbase, mb_netztyp) & 0x200) != 0;
    if (fileattach) {
      fn = readmsg_getfilename();
      if (fn.empty() || !existf(fn)) {
        fileattach = false;
      } else if (dbreadintn(mbase, mb_groesse) > 4) {
        pushhp(kHelpAttachQuestion);
        bool brk = false;
        fileattach = readjnesc(getres(430), false, brk);
        pophp();
        if (brk) return false;
      }
    }
    bool cancelled = false;
    if (fileattach) {
      // Both names mean the attached file itself, not a copy, which is why the clean-up after
      // viewing leaves it in place.
      fn2 = fn;
      typ = 'B';
      mpart_nr = 1;
      removeexecbits(fn);
    } else {
      fn = temps(dbreadintn(mbase, mb_msgsize) + 5000);
      // The type is a byte field ('T', 'B', 'M'; 0 counts as text).
      const int32_t t = dbreadintn(mbase, mb_typ);
      typ = t == 0 ? 'T' : static_cast<char>(t);
      if (typ == 'B' && bs.readtype != rmhexdump && (dbreadintn(mbase, mb_netztyp) & 0x8000)) {
        if (readjn(getres(433), true)) {
          extractkom(fn);
          listfile(fn, "Kommentar", true, false, false, 0);
          _era(fn);
          return false;
        }
      }
      mimetype = dbreadnstr(mbase, mb_mimetyp);
      if (fnlower(mimetype.substr(0, 10)) == "multipart/")
        multiparttype = mpmulti;
      else if (!mimetype.empty() && fnlower(mimetype) != "text/plain")
        multiparttype = kSingle;
      else
        multiparttype = mpnone;
      if (bs.readparts == mpnone) multiparttype = mpnone;
      mimepart.fname = getmsgfilename();
      if (multiparttype == kSingle) {
        cancelled = !singlepartbox();
      } else if (multiparttype == mpmulti) {
        pushhp(kHelpPartBox);
        // Puts the earlier screen back beneath the part box and saves it again at once, so that pt
        // still holds it for the end.
        if (mpselect && pushed && poppush) {
          holen(pt);
          sichern(pt);
        }
        bool brk = false;
        selectmultipart(mpselect, mpart_nr, bs.readparts == mpmulti, mimepart, brk);
        pophp();
        cancelled = brk;
        if (!brk) {
          mpart_nr = mimepart.part;
          // An offset of 0 leaves the type of the whole message in place; otherwise the part
          // brings its own, with text/plain for one that names none.
          if (mimepart.offset > 0)
            mimetype = mimepart.typ.empty() ? "text/plain" : compmimetyp(mimepart.typ + "/" + mimepart.subtyp);
        }
      }
      if (cancelled) {
        _era(fn);
        finishpass();
        return false;
      }
      poppush = true;
      extractsetmimepart(&mimepart);
      const int32_t art = bs.readtype == rmhexdump ? xmHeaderDump : (xmHeaderText | (enable_utf8 ? xmUTF8 : 0));
      // A long text shows while the rest of it is still being extracted.
      extraction = extract_msg_begin(art, fn, bs.readtype == rmrot13 ? xdRot13 : xdPrivate, kFirstPiece);
      if (mimepart.code == TMimeEncoding::MimeEncodingBase64) typ = 'B';
      // The archive test looks at the data in the file, so the extraction is completed first and
      // the header lines are left out of the copy. A restricted type sets arc back to 0, and the
      // message goes to the lister.
      if (typ == 'B' && bs.readparts != mpmulti && (dbreadintn(mbase, mb_unversandt) & 2) == 0 &&
          viewer.isinternal()) {
        extraction->finish();
        fn2 = temps(static_cast<int32_t>(_filesize(fn)) + 5000);
        copymsg(fn, fn2);
        arc = arctype(fn2.substr(0, 79));
        if (arcrestricted(arc)) arc = 0;
      }
    }
    debuglog("dw4w", "read_msg, MimePart.fname: <" + mimepart.fname + ">, MimePart.typ: <" + mimepart.typ +
                         ">, MimePart.subtyp: <" + mimepart.subtyp + ">", 4);
    if (multiparttype != mpmulti) {
      mimepart.fname = fileattach ? fn : getmsgfilename();
      debuglog("dw4w", "read_msg, after Calling GetMsgFilename, MimePart.fname: <" + mimepart.fname + ">", 4);
    }
    std::string dir, name, ext;
    fsplit(mimepart.fname, dir, name, ext);
    // The whole message chosen in the single-part box goes to the lister.
    if (!(multiparttype == kSingle && wholechosen)) {
      // The extension decides first, and the MIME type is asked only if that left the internal
      // viewer in place.
      viewer.getfromextension(ext);
      if (viewer.isinternal()) viewer.getfrommimetype(mimetype);
    }
    testviralextension(ext, viewer);
    nw = bs.nachweiter;
    netztyp = static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff);

    // Only the lister takes a text that is still growing.
    if (extraction && !(viewer.isinternal() && arc == 0)) extraction->finish();
    if (!viewer.isinternal()) {
      if (fn2.empty()) {
        fn2 = temps(static_cast<int32_t>(_filesize(fn)) + 5000);
        copymsg(fn, fn2);
      }
      viewer.viewfile(fn2, fileattach);
      lres = 0;
    } else if (arc != 0) {
      if (pushed) {
        holen(pt);
        pushed = false;
      }
      lres = browserroutines->viewarchive(fn2, arc);
      v.setall();
    } else {
      if (!pushed) {
        if (first) {
          v.showline(p(), 0);
          first = false;
        }
        sichern(pt);
        pushed = true;
      }
      const std::string ldisp = headline();
      const bool savedkomm = listkommentar;
      listkommentar = ntkomkette(netztyp);
      // F3 requests the files a Fido message names from its sender's node.
      const bool fido = ntfidoform(netztyp);
      const Proc savedf3 = fnproc[0][3];
      if (fido) {
        // A sender "Name@2:240/1" gives the node 2:240/1; without an @ the node is empty.
        const std::string abs = dbreadnstr(mbase, mb_absender);
        fmsgreqnode = abs.find('@') == std::string::npos ? "" : abs.substr(abs.find('@') + 1);
        fnproc[0][3] = fido_msgrequest;
      }
      std::function<bool()> grow;
      TListerTailSource tail;
      // A text that is complete already needs no callbacks. Otherwise the lister gets the rest
      // through them, so extraction must live until listfile returns.
      if (extraction && !extraction->whole()) {
        grow = [this] { return extraction->step(); };
        tail = [this](int64_t& end, std::string& text) { return extraction->tail(end, text); };
      }
      lres = listfile(fn, ldisp, false, true, bs.readtype != rmhexdump && enable_utf8, 3, grow, tail);
      if (fido) fnproc[0][3] = savedf3;
      listkommentar = savedkomm;
    }
    // Released before the files are deleted, as it is what writes fn.
    extraction.reset();
    if (!fileattach) {
      if (!fn2.empty()) safedeletefile(fn2);
      safedeletefile(fn);
    }
    lastmpsel = mpselect;
    mpselect = false;
    down = bs.nachweiter;
    dbflush(mbase);
    return exitcode();
  }

  // Acts on the exit code; false when the reader finished the pass itself.
  bool exitcode()
  {
    if (lres == 4) {
      const bool sm2t = m2t, skeydisp = keydisp;
      m2t = keydisp = false;
      const int32_t rec = dbrecno(mbase);
      // Sending can move mbase and change the rows, so both are saved here and put back
      // afterwards.
      const auto saved = bs.disprec;
      briefsent = true;
      browserroutines->brief_senden(v, listkey, mimepart);
      lastmpsel = false;
      // Tested before the saved rows return, since that would hide an entry cleared while sending.
      if (bs.disprec[p()] == 0) d1_0 = true;
      bs.disprec = saved;
      dbgo(mbase, rec);
      if (!listquotemsg.empty()) {
        _era(listquotemsg);
        listquotemsg.clear();
      }
      keydisp = skeydisp;
      m2t = sm2t;
      if (bs.disprec[p()] == 0) {
        bs.disprec[p()] = dbrecno(mbase);
        d1_0 = true;
      }
      mpselect = lastmpsel;
      poppush = false;
      ende = false;
      return true;
    }
    if (lres == -2) {
      // The command may change the first row; when that is the current one its record is put back,
      // so the next pass shows the same message.
      const int32_t rec = bs.disprec[1];
      runcommand(v, "wiedervorlage");
      if (p() == 1) {
        bs.disprec[1] = rec;
        dpp = rec;
      }
      ende = false;
      return true;
    }
    if (lres == -4) {
      ende = false;
      return true;
    }
    if (l.dispmode != kViewMarked && ntkomkette(netztyp) && lres != 0) {
      // Codes 6 and 7 are left out because gomsgback and gomsgforth set the mark themselves, after
      // setkk has restored the row.
      if (lres < 6) setgelesen(v, briefsent);
      bool ok = false;
      switch (lres) {
        case -1: ok = browserroutines->bezseek(-1); break;
        case 1: ok = browserroutines->bezseek(1); break;
        case 2: ok = browserroutines->bezseek(2); break;
        case 3: ok = browserroutines->bezseek(3); break;
        case 5:
          dbgo(mbase, dpp);
          ok = true;
          break;
        case 6:
          // Undoes a jump along the reply chain first, so the step starts from the list row and
          // not from the message jumped to.
          setkk();
          gomsgback();
          v.gop();
          dp = dbrecno(mbase);
          ok = true;
          break;
        case 7:
          setkk();
          gomsgforth();
          v.gop();
          dp = dbrecno(mbase);
          ok = true;
          break;
        default: break;
      }
      if (ok) ende = false;
      if (ok && lres <= 7) dpp = dbrecno(mbase);
      if (lres < 6) {
        if (!ok) {
          errsound();
          ende = false;
        } else {
          // The row now names a message reached by a jump, not its own; kk makes setkk restore it
          // from dp.
          kk = true;
          bs.disprec[p()] = dbrecno(mbase);
          mpart_nr = 1;
          if (bs.u_read) aufbau = true;
        }
      }
      return true;
    }
    if (lres == 0) {
      if (lastmpsel && multiparttype == mpmulti && mimepart.parts > 1 && !mimepart.alternative) {
        setgelesen(v, briefsent);
        // Leaving part 2 of 4 goes back to the selection with part 3, and leaving part 4 stays on
        // part 4.
        if (mpart_nr > 0 && mimepart.parts > mpart_nr) ++mpart_nr;
        mpselect = true;
        ende = false;
        nw_mp = bs.nachweiter;
        bs.nachweiter = nw;
        return true;
      }
      setgelesen(v, briefsent);
      finishpass();
      return false;
    }
    // Without reply chains, -1 and 1 step through the list just as 6 and 7 do. A code not handled
    // at all leaves ende true, and the reader closes.
    if (lres == -1 || lres == 6)
      gomsgback();
    else if (lres == 1 || lres == 7)
      gomsgforth();
    return true;
  }

  void finishpass()
  {
    // The row is restored before it is redrawn, and the cursor moves only after that; the other
    // order would draw the wrong message or row.
    setkk();
    if (!aufbau) v.write_disp_line(p(), 0, true);
    if (down) godown();
    bs.nachweiter = nw;
  }

  void run()
  {
    dp = dpp = bs.disprec[p()];
    nw_mp = bs.nachweiter;
    do {
      if (!pass()) break;
    } while (!ende);
    if (pushed) holen(pt);
    if (d1_0) bs.disprec[1] = 0;
  }
};

}  // namespace

// For a len of at least 3 the result has exactly len characters, with short names right-aligned:
// with 8, "a.txt" gets three blanks in front and "longname.txt" becomes "longn...".
std::string fnform(const std::string& name, int len)
{
  const int n = static_cast<int>(name.size());
  if (n < len) return sp(len - n) + name;
  if (n > len) return name.substr(0, static_cast<std::size_t>(std::max(len - 3, 0))) + "...";
  return name;
}

void setgelesen(View& v, bool briefsent)
{
  const int32_t gelesen = dbreadintn(mbase, mb_gelesen);
  const uint8_t nt = mbnetztyp();
  const int32_t unvers = dbreadintn(mbase, mb_unversandt);
  // Flag 0x20 lets a Maus message through again even if it is already marked read.
  if (gelesen == 0 || (ntismaus(nt) && (unvers & 0x20))) {
    const std::string brett = dbreadnstr(mbase, mb_brett);
    bool read = true;
    if (ntismaus(nt) && mauslesebest && !brett.empty() && (brett[0] == '1' || brett[0] == 'U')) {
      if (briefsent) {
        dbwritenint(mbase, mb_unversandt, unvers & ~0x20);
      } else {
        // Here mausbestpm decides whether the mark is set, while after a reply flag 0x20 is simply
        // cleared.
        read = mausbestpm();
      }
    }
    if (read) {
      dbwritenint(mbase, mb_gelesen, 1);
      if ((static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24) != 0) {
        const int32_t rec = dbrecno(mbase);
        const std::string mid = dbreadnstr(mbase, mb_msgid);
        KeepIndex keepbez(bezbase);
        KeepIndex keepm(mbase);
        dbsetindex(bezbase, 1);
        const std::string key = mid.substr(0, 4);
        // The records are collected first, so the walk through bezbase is over before mbase and
        // bbase are moved for each copy. The message itself is left out, being marked already.
        std::vector<int32_t> copies;
        for (dbseek(bezbase, 1, key); !dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == key;
             dbskip(bezbase, 1)) {
          const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
          if (pos != rec && pos > 0) copies.push_back(pos);
        }
        for (const int32_t pos : copies) {
          dbgo(mbase, pos);
          if (dbdeleted(mbase, pos)) continue;
          dbwritenint(mbase, mb_gelesen, 1);
          dbflush(mbase);
          const std::string cb = dbreadnstr(mbase, mb_brett);
          // The copy may have been the last unread message of its board, whose unread flag then
          // has to go as well.
          if (!boardhasunread(cb) && cb.size() > 1) {
            dbseek(bbase, 3, cb.substr(1));
            if (dbfound()) setboardflag(bbase, BoardFlag::unread, false);
            dbflush(bbase);
          }
        }
        keepm.restore();
        keepbez.restore();
        // The callers go on with the current record, so mbase must stand on the message again.
        dbgo(mbase, rec);
      }
      bs.u_read = true;
    }
  }
  dbflush(mbase);
  const int p = v.p();
  if (bs.dispbuf[p].size() > 1) bs.dispbuf[p][1] = ' ';
}

void read_msg(View& v)
{
  Reader r(v);
  r.run();
}

void resetreader()
{
  sm_pos = 1;
}

namespace {
const ResetRegistration registeredreset{"browser/reader", resetreader};
}  // namespace

}  // namespace dunrik
