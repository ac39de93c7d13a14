// Opening the messages of a board, a user or a message's sender as a
// nested view 10, and moving the cursor on to the next board or user
// worth reading when that view ends.
#include <array>

#include "app/boxes.h"
#include "base/appservices.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/smallcommands.h"
#include "browser/commands.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgbase/boards.h"
#include "ui/buttons.h"
#include "ui/keys.h"

namespace dunrik {

namespace {

bool separatorname(const std::string& name) { return name.compare(0, 3, "$/T") == 0; }

// The cursor goes to list line p, or the current record becomes the top
// line when p lies below the list.
void cursorto(View& v, int p)
{
  if (p > v.gl()) {
    bs.disprec[1] = dbrecno(bs.dispdat);
    v.setp(1);
  } else
    v.setp(p);
  aufbau = true;
}

// The board left no longer fits the read mode, or read mode 0: the next
// board that fits and is no separator line.
void nextfitting(View& v)
{
  int p = v.p();
  const int32_t h = bs.disprec[1];
  if (v.gl() < p) {
    bs.disprec[1] = dbrecno(bbase);
    p = 1;
    aufbau = true;
  }
  bool fits = false;
  do {
    dbskip(bbase, 1);
    if (dbeof(bbase)) break;
    fits = !v.wrongline();
    if (fits) ++p;
  } while (!(fits && !separatorname(dbreadnstr(bbase, bb_brettname))));
  if (readmode != 0) --p;
  if (dbeof(bbase)) {
    bs.disprec[1] = h;
    v.setp(std::max(1, std::min(p, v.gl())));
    aufbau = true;
    return;
  }
  cursorto(v, std::max(1, p));
}

// The next board, or with automatic advance the next one with unread or
// new messages; at the end the list shows its end.
void nextboard(View& v, bool alle)
{
  int p = v.p() + 1;
  bool end = false;
  if (!bs.dispext && readmode > 0 && !alle && bs.brettweiter) {
    auto worth = [] {
      if (readmode == 1) return boardflag(bbase, BoardFlag::unread);
      return !smdl(dbreadintn(bbase, bb_ldatum), readdate);
    };
    while (!worth()) {
      if (!v.forth()) {
        end = true;
        break;
      }
      ++p;
    }
  }
  if (end || dbeof(bbase)) {
    v.settaste(keyend);
    aufbau = true;
    return;
  }
  cursorto(v, p);
}

// Ctrl or Shift held when the view was left, or Shift-Tab left it: the
// cursor stays.
bool held()
{
  const bool h = bs.leftheld || browserroutines->leavemodifier();
  bs.leftheld = false;
  return h;
}

// After a board's messages: its unread mark, then where the cursor goes.
void moveon(View& v, bool w, bool alle)
{
  if (bs.u_read) {
    const std::string key = bs._dispspec;
    const int32_t rec = dbrecno(bbase);
    dbseek(mbase, 2, key + std::string(1, '\0'));
    const bool unread = !dbeof(mbase) && dbreadnstr(mbase, mb_brett) == key && dbreadintn(mbase, mb_gelesen) == 0;
    dbgo(bbase, rec);
    if (boardflag(bbase, BoardFlag::unread) != unread) {
      setboardflag(bbase, BoardFlag::unread, unread);
      dbflush(bbase);
      w = bs.brettall || bs.dispext || v.p() == 1;
    }
  }
  const bool stay = bs.nobrettweiter || held();
  if ((readmode == 0 && !stay) || (!bs.brettall && v.wrongline())) {
    nextfitting(v);
    return;
  }
  if (stay || !w) return;
  if (v.forth()) nextboard(v, alle);
}

}  // namespace

int32_t gethdat(int32_t abhzeit)
{
  if (abhzeit == 0) return 0;
  static constexpr std::array<int, 13> kDays = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::tm now = localnow();
  int d = now.tm_mday, m = now.tm_mon + 1, y = now.tm_year + 1900;
  d -= abhzeit - 1;
  while (d < 1) {
    if (--m == 0) {
      m = 12;
      --y;
    }
    d += kDays[m];
  }
  return ixdat(formi(y % 100, 2) + formi(m, 2) + formi(d, 2) + "0000");
}

void _msg_window(View& v)
{
  v.gop();
  const std::string name = dbreadnstr(bbase, bb_brettname);
  const bool archive =
      !archivbretter.empty() && name.size() > 1 && startswithnocase(name.substr(1), archivbretter);
  msg_window(v, bs.dispext || archive);
}

void msg_window(View& v, bool alle)
{
  const auto saved = bs.disprec;
  v.gop();
  const int32_t rec = dbrecno(bbase);
  const std::string name = dbreadnstr(bbase, bb_brettname);
  if (name.empty()) return;
  bs.dispspec = name;
  bs._dispspec = mbrettd(name[0], bbase);
  const int32_t abh = bs.abhdatum;
  const uint8_t flags = boardflags(bbase);
  bs.dispflags = flags;
  bs.abhdatum = hasflag(flags, BoardFlag::holdmsgs) ? 0 : gethdat(dbreadintn(bbase, bb_haltezeit));
  bs.brettgruppe = dbreadintn(bbase, bb_gruppe);
  if (alle) bs.set_allmode = true;
  bs.u_read = false;
  setbrettgelesen(bs._dispspec);
  v.selcall(kViewMessages);
  bs.abhdatum = abh;
  if (quit) return;
  bs.disprec = saved;
  if (dbdeleted(bbase, rec)) {
    aufbau = true;
    bs.nobrettweiter = false;
    return;
  }
  dbgo(bbase, rec);
  moveon(v, true, alle);
  bs.nobrettweiter = false;
}

void usermsg_window(View& v)
{
  v.gop();
  const int32_t rec = dbrecno(ubase);
  bs.dispspec = "U" + dbreadnstr(ubase, ub_username).substr(0, 40);
  bs._dispspec = mbrettd('U', ubase);
  bs.dispflags = 0;
  const int32_t abh = bs.abhdatum, gruppe = bs.brettgruppe;
  bs.abhdatum = gethdat(dbreadintn(ubase, ub_haltezeit));
  bs.brettgruppe = netzgruppe;
  v.selcall(kViewMessages);
  bs.brettgruppe = gruppe;
  bs.abhdatum = abh;
  if (quit || held() || !bs.userweiter || dbdeleted(ubase, rec)) return;
  dbgo(ubase, rec);
  if (!v.forth()) {
    v.settaste(keyend);
    return;
  }
  int p = v.p() + 1;
  while (dbreadnstr(ubase, ub_username).find("$/T") != std::string::npos) {
    if (!v.forth()) return;  // only separator lines follow
    ++p;
  }
  cursorto(v, p);
}

void to_window(View& v)
{
  const int32_t top = bs.disprec[1];
  v.gop();
  const std::string brett = dbreadnstr(mbase, mb_brett);
  if (!brett.empty() && brett[0] == 'U') {
    boxes::fehler(getres2(736, 17));
    return;
  }
  const std::string absender = dbreadnstr(mbase, mb_absender);
  if (!seekuser(absender)) {
    boxes::fehler(getres(444));
    return;
  }
  std::string name = absender;
  const std::string adresse = dbreadstr(ubase, "adresse");
  if (!adresse.empty()) {
    if (seekuser(adresse))
      name = adresse;
    else if (readjn(getres(2739), true)) {
      // The user gets the server of the message's board.
      std::string box = defaultbox;
      const int32_t nr = brett.size() >= 5 ? static_cast<int32_t>((static_cast<uint8_t>(brett[1]) << 24) |
                                                                    (static_cast<uint8_t>(brett[2]) << 16) |
                                                                    (static_cast<uint8_t>(brett[3]) << 8) |
                                                                    static_cast<uint8_t>(brett[4]))
                                               : 0;
      const uint16_t ix = dbgetindex(bbase);
      dbsetindex(bbase, 0);
      for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1))
        if (dbreadintn(bbase, 0) == nr) {
          box = dbreadnstr(bbase, bb_pollbox);
          break;
        }
      dbsetindex(bbase, ix);
      replacevertreterbox(box, true);
      addnewuser(adresse, box);
      name = adresse;
    } else
      dbseek(ubase, 1, upper437(absender));
  }
  const std::string spec = bs.dispspec, _spec = bs._dispspec;
  const int32_t abh = bs.abhdatum;
  bs.dispspec = "U" + name.substr(0, 40);
  bs._dispspec = mbrettd('U', ubase);
  bs.abhdatum = gethdat(dbreadintn(ubase, ub_haltezeit));
  v.selcall(kViewMessages);
  bs.dispspec = spec;
  bs._dispspec = _spec;
  bs.abhdatum = abh;
  bs.disprec[1] = top;
  aufbau = true;
}

}  // namespace dunrik
