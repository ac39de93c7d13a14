// The modify commands of the message views: receive date, subject, body,
// ROT13, highlighting, type and read state of the current message. Where
// the stored text changes, the new text is built in a temporary file and
// made the stored text only when complete (xwrite); the record changes
// after that succeeded.
#include <algorithm>
#include <vector>

#include "app/boxes.h"
#include "app/extprog.h"
#include "app/files.h"
#include "app/msgrewrite.h"
#include "base/uihooks.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserstate.h"
#include "browser/smallcommands.h"
#include "database/database.h"
#include "database/dbtable.h"
#include "msgbase/boards.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "platform/dosfile.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

inline constexpr int32_t kMultipart = 4;
inline constexpr int32_t kHighlight = 0x1000;
inline constexpr int32_t kIsoBody = 0x2000;
// The body is converted in pieces of at most this size; a body of 70000 bytes takes three rounds
// of 32768, 32768 and 4464 bytes.
inline constexpr std::size_t kRotBlock = 32768;

char msgtyp() { return static_cast<char>(dbreadintn(mbase, mb_typ)); }

// Brackets a rewrite between the composer's begin and end calls. The destructor makes the end call
// on every return path, a failed rewrite included, and copying is barred so that it runs once per
// begin.
struct SaveKey {
  SaveKey() { mbcomposer->pgp_beginsavekey(); }
  ~SaveKey() { mbcomposer->pgp_endsavekey(); }
  SaveKey(const SaveKey&) = delete;
  SaveKey& operator=(const SaveKey&) = delete;
};

}  // namespace

// Tests bit 0 of mb_unversandt. True means the command is refused and the user has already been
// told, with the text of resource txt, so callers just return.
bool testuvs(int txt)
{
  if ((dbreadintn(mbase, mb_unversandt) & 1) == 0) return false;
  rfehler1(422, getres(txt));
  return true;
}

void modiempfdatum()
{
  std::string d = longdat(dbreadintn(mbase, mb_empfdatum));
  bool getdate = true, brk = false;
  editdate(15, (screenlines - 25) / 2 + 11, getres2(452, 1), d, getdate, brk);
  freeres();
  if (brk) return;
  // If getdate is still set after the dialog, the message's own date is taken over instead of the
  // typed one.
  dbwritenint(mbase, mb_empfdatum, getdate ? dbreadintn(mbase, mb_origdatum) : ixdat(d));
  aufbau = true;
}

void modibetreff()
{
  if (testuvs(453)) return;
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, true);
  if (hds <= 1) return;
  int x = 0, y = 0;
  diabox(63, 5, "", x, y);
  std::string s = hd.betreff;
  bool brk = false;
  readstring(x + 2, y + 1, getres(454), s, 40, 255, "", brk);
  closebox();
  if (brk) return;
  SaveKey key;
  hd.betreff = s;
  hd.orgdate = true;
  if (!rewritemessage(hd, hds, dbreadintn(mbase, mb_msgsize) + 100, "")) return;
  // The rewritten header holds the full subject of up to 255 characters, while the record keeps
  // its first 40 only.
  dbwritenstr(mbase, mb_betreff, s.substr(0, 40));
  aufbau = true;
  bs.xaufbau = true;
}

void moditext()
{
  const char typ = msgtyp();
  if (typ == 'B' || typ == 'M') {
    rfehler(423);
    return;
  }
  if (testuvs(455)) return;
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, true);
  if (hds <= 1) return;
  SaveKey key;
  const std::string fn = temps(dbreadintn(mbase, mb_msgsize));
  if (fn.empty()) return;
  {
    DosFile f(fn);
    // Starting at offset hds leaves the header out, so the editor gets the body alone.
    bool ok = f.rewrite(1, 0600) && xreadf(hds, f, true);
    f.close();
    // ioresult() stands first so that a pending file error is fetched even when ok is already
    // false.
    ok = ioresult() == 0 && ok;
    if (!ok) {
      safedeletefile(fn);
      return;
    }
  }
  editfile(fn, true, false, false, 0, false);
  const int64_t size = _filesize(fn);
  // A negative size means the edited file could not be measured. It is clamped to 0 here, and the
  // size test below then stops the rewrite.
  hd.groesse = static_cast<int32_t>(std::max<int64_t>(0, size));
  hd.charset.clear();
  hd.x_charset.clear();
  hd.orgdate = true;
  const bool ok = size >= 0 && rewritemessage(hd, hds, hd.groesse + 2000, fn);
  safedeletefile(fn);
  if (!ok) return;
  dbwritenint(mbase, mb_groesse, hd.groesse);
  // The charset fields of the header were emptied above, so the matching bit goes too; the other
  // bits of mb_netztyp stay.
  dbwritenint(mbase, mb_netztyp, dbreadintn(mbase, mb_netztyp) & ~kIsoBody);
  aufbau = true;
}

void modirot13()
{
  if (msgtyp() == 'B') {
    rfehler(423);
    return;
  }
  if (testuvs(453)) return;
  const int32_t ablage = dbreadintn(mbase, mb_ablage);
  // The cast keeps offsets from 2 GB up positive: a stored -2147483648 becomes 2147483648.
  const int64_t adresse = static_cast<uint32_t>(dbreadintn(mbase, mb_adresse));
  const int64_t msgsize = dbreadintn(mbase, mb_msgsize);
  const int64_t groesse = dbreadintn(mbase, mb_groesse);
  closeablage();
  DosFile f(msgbasefile(afile(static_cast<uint8_t>(ablage))));
  if (!f.reset(1, fmReadWrite)) {
    ioresult();
    rfehler1(424, strs(ablage));
    return;
  }
  const int64_t storesize = f.filesize();
  // The body must lie whole inside the store, behind the header.
  if (groesse <= 0 || groesse > msgsize || adresse + msgsize > storesize) {
    f.close();
    ioresult();
    rfehler1(424, strs(ablage));
    return;
  }
  // The body is the tail of the stored message: with adresse 1000, msgsize 900 and groesse 600 it
  // starts at 1300.
  int64_t pos = adresse + msgsize - groesse;
  int64_t left = groesse;
  std::vector<char> block(kRotBlock);
  bool ok = true;
  while (left > 0 && ok) {
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(left, kRotBlock));
    // Each block is read, converted and written back to the same place, so the second seek must
    // undo the advance of the read. ROT13 keeps the length, which is why the record needs no
    // change.
    ok = f.seek(pos) && f.blockread(block.data(), n) == n;
    if (!ok) break;
    rot13(block.data(), n);
    ok = f.seek(pos) && f.blockwrite(block.data(), n) == n;
    pos += static_cast<int64_t>(n);
    left -= static_cast<int64_t>(n);
  }
  f.close();
  if (ioresult() != 0 || !ok) rfehler1(424, strs(ablage));
}

void modihighlite()
{
  dbwritenint(mbase, mb_netztyp, dbreadintn(mbase, mb_netztyp) ^ kHighlight);
  aufbau = true;
}

void modityp()
{
  if (dbreadintn(mbase, mb_unversandt) & 1) {
    rfehler(425);
    return;
  }
  char c = msgtyp();
  const int32_t flags = dbreadintn(mbase, mb_flags);
  if (c == 'T' && (flags & kMultipart)) c = 'M';
  // Steps T to B to M and back to T. M exists only in this function's view: it is stored as T with
  // the multipart bit, so T with bit 4 set counts as M and becomes a plain T.
  c = c == 'T' ? 'B' : c == 'B' ? 'M' : 'T';
  if (c == 'M') {
    dbwritenint(mbase, mb_flags, flags | kMultipart);
    dbwritenint(mbase, mb_typ, 'T');
  } else {
    dbwritenint(mbase, mb_flags, flags & ~kMultipart);
    dbwritenint(mbase, mb_typ, static_cast<uint8_t>(c));
  }
  aufbau = true;
}

void modigelesen()
{
  if (dbbof(mbase) || dbeof(mbase)) return;
  // Only the value 1 turns into unread; any other value becomes 1.
  const int32_t g = dbreadintn(mbase, mb_gelesen) == 1 ? 0 : 1;
  dbwritenint(mbase, mb_gelesen, g);
  // The board's unread mark follows its messages.
  setbrettgelesen(dbreadnstr(mbase, mb_brett));
  aufbau = true;
}

}  // namespace dunrik
