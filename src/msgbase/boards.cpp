#include "msgbase/boards.h"

#include <climits>
#include <stdexcept>
#include <vector>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "msgbase/upcalls.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "dwlib/stream.h"
#include "msgbase/boxnettype.h"
#include "msgformat/nettype.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/zconnect_util.h"
#include "platform/dosfile.h"
#include "base/resets.h"

namespace dunrik {

namespace {


int64_t indexof(DB d) { return dbreadintn(d, bb_index); }

// The most characters a string field of bbase holds.
size_t fieldroom(int nr) { return bbase->feldlist->feld[static_cast<size_t>(nr)].fsize - 1u; }

// The progress of a renumbering: a box with a text and a percentage in the
// three columns at col.
class Progress {
 public:
  Progress(const std::string& text, int back)
  {
    msgbox(static_cast<int>(text.size()) + 6, 3, "", x_, y_);
    wrt(x_ + 3, y_ + 1, text);
    col_ = x_ + 3 + static_cast<int>(text.size()) - back;
  }
  ~Progress() { closebox(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(int64_t percent)
  {
    if (percent == shown_) return;
    shown_ = percent;
    wrt(col_, y_ + 1, strsn(static_cast<int32_t>(percent), 3));
    mbprogress->idle();
  }

 private:
  static void wrt(int x, int y, const std::string& s)
  {
    mbprogress->wrt(x, y, s);
  }
  int x_ = 0, y_ = 0, col_ = 0;
  int64_t shown_ = -1;
};

// The place of a new board between its neighbours, or nothing when there
// is no room (the order must be renumbered first). The row rec is the new
// board; index 1 is current.
std::optional<int64_t> placement(int32_t rec)
{
  dbsetindex(bbase, 1);
  dbgo(bbase, rec);
  dbskip(bbase, 1);
  if (dbeof(bbase)) {
    // Last by name: after the board before it.
    dbgoend(bbase);
    dbskip(bbase, -1);
    if (dbbof(bbase)) return 10000;
    const int64_t lower = indexof(bbase);
    if (lower == 0) return 10000;
    dbsetindex(bbase, 4);
    dbskip(bbase, 1);
    const int64_t value = dbeof(bbase) ? lower + 100 : (lower + indexof(bbase)) / 2;
    if (value == lower || value > INT32_MAX) return std::nullopt;
    return value;
  }
  // Before the next board by name, after the board before that one in the
  // order.
  const int64_t next = indexof(bbase);
  dbsetindex(bbase, 4);
  dbskip(bbase, -1);
  const int64_t lower = dbbof(bbase) ? 0 : indexof(bbase);
  if (lower == 0) {
    if (next > 100) return next - 100;
    return std::nullopt;
  }
  const int64_t value = (lower + next) / 2;
  if (value == lower) return std::nullopt;
  return value;
}

// The greatest Index plus 100; 10000 when no row has one. The current row
// and index of d move.
int32_t endvalue(DB d)
{
  dbsetindex(d, 4);
  dbgoend(d);
  if (dbbof(d) || dbeof(d)) return 10000;
  const int64_t top = dbreadintn(d, bb_index);
  if (top == 0 || top + 100 > INT32_MAX) return 10000;
  return static_cast<int32_t>(top + 100);
}

// Walks the boards of d in the order of their names and numbers them.
void alphanumber(DB d, int indexfield)
{
  const std::string text = getres(339);
  Progress progress(text, 5);
  const int32_t nn = dbreccount(d);
  int32_t nr = 10000, i = 0;
  dbsetindex(d, 1);
  for (dbgotop(d); !dbeof(d); dbskip(d, 1)) {
    ++i;
    progress.show(nn > 0 ? int64_t{i} * 100 / nn : 100);
    dbwritenint(d, indexfield, nr);
    nr += 100;
  }
  dbflush(d);
}

}  // namespace

bool writeheader(THeader& hd, DosFile& f)
{
  if (f.recsize() != 1) throw std::invalid_argument("writeheader: file not opened with record size 1");
  TMemoryStream ms;
  hd.WriteToStream(ms);
  const std::string& data = ms.data();
  return f.blockwrite(data.data(), data.size()) == data.size();
}

uint8_t newbrettflags(uint8_t nt)
{
  uint8_t flags = 0;
  setflag(flags, BoardFlag::rfc, ntrfc(nt));
  return flags;
}

void addnewbrett(const std::string& brettname, const std::string& kommentar, const std::string& pollbox,
                 int16_t haltezeit, int32_t gruppe, uint8_t flags)
{
  dbappend(bbase);
  dbwritenstr(bbase, bb_brettname, brettname);
  dbwritenstr(bbase, bb_kommentar, kommentar);
  dbwritenstr(bbase, bb_pollbox, pollbox);
  dbwritenint(bbase, bb_haltezeit, haltezeit);
  dbwritenint(bbase, bb_gruppe, gruppe);
  setboardflags(bbase, flags);
}

std::string boardsubstaddress(DB d)
{
  return boardflag(d, BoardFlag::origin) ? std::string() : dbreadnstr(d, bb_adresse);
}

void makebrett(const std::string& s, int32_t& n, const std::string& box, uint8_t netztyp, bool order_ende)
{
  std::string line = trim(s);
  // A marker letter and a blank in front of the name.
  if (line.size() >= 2 && line[1] == ' ') line = trim(copystr(line, 3, 80));
  if (line.empty()) return;
  if (line[0] != '/') line.insert(0, "/");
  std::string code = "A" + line;
  // A blank or a tab ends the name (lists of RFC newsgroups put a tab
  // between the name and a description with blanks).
  const size_t end = code.find_first_of(" \t");
  std::string komm;
  if (end != std::string::npos) {
    komm = trim(code.substr(end + 1)).substr(0, 30);
    code.resize(end);
  }
  if (komm == "No") komm.clear();
  // The name as the table keeps it, so that a long name is found again.
  if (code.size() > fieldroom(bb_brettname)) code.resize(fieldroom(bb_brettname));

  dbseek(bbase, 1, zcutil::upcase(code));
  if (!dbfound()) {
    ++n;
    addnewbrett(code, brettkomm ? komm : std::string(), box, stdhaltezeit, netzgruppe, newbrettflags(netztyp));
    if (order_ende && newbrettende)
      setbrettindexende();
    else
      setbrettindex();
  } else if (!komm.empty()) {
    dbwritenstr(bbase, bb_kommentar, komm);
  }
}

void setbrettindex()
{
  dbflush(bbase);  // the new row enters the indexes
  const int32_t rec = dbrecno(bbase);
  std::optional<int64_t> value;
  {
    KeepPosition keep(bbase);
    value = placement(rec);
    if (!value) {
      reorgbrettindex();
      value = placement(rec);
      // Still no room: the next board by name has no place in the order
      // (Index 0), which renumbering cannot change. The board goes to the
      // end rather than renumbering for ever.
      if (!value) value = endvalue(bbase);
    }
  }
  dbwritenint(bbase, bb_index, static_cast<int32_t>(*value));
}

void setbrettindexende()
{
  dbflush(bbase);
  int32_t value = 0;
  {
    KeepPosition keep(bbase);
    value = endvalue(bbase);
  }
  dbwritenint(bbase, bb_index, value);
}

void alphabrettindex()
{
  // The start-up's upgrade calls this before the tables are open.
  if (!bbase) {
    withtable("BRETTER", [](DB d) { alphanumber(d, dbgetfeldnr(d, "index")); });
    return;
  }
  // Through the open handle, its row and index kept: a second handle
  // would keep its own copy of the index header and the two would
  // overwrite each other's index changes.
  KeepPosition keep(bbase);
  alphanumber(bbase, bb_index);
}

void reorgbrettindex()
{
  const std::string text = getres(340);
  Progress progress(text, 5);
  KeepPosition keep(bbase);
  dbflush(bbase);

  // The rows in their present order, without those that have no place.
  std::vector<int32_t> order;
  const int32_t rows = dbreccount(bbase);
  int32_t i = 0;
  dbsetindex(bbase, 4);
  for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1)) {
    ++i;
    progress.show(rows > 0 ? int64_t{i} * 50 / rows : 50);
    if (dbreadintn(bbase, bb_index) != 0) order.push_back(dbrecno(bbase));
  }
  int32_t n = 10000;
  i = 0;
  for (int32_t r : order) {
    ++i;
    progress.show(int64_t{i} * 50 / static_cast<int64_t>(order.size()) + 50);
    dbgo(bbase, r);
    dbwritenint(bbase, bb_index, n);
    n += 100;
  }
  dbflush(bbase);
  keep.restore();
  aufbau = true;
}

ReplyGlobals get_bezug(bool pm, std::string& repto, int32_t& reptoanz, std::string& betreff, TSendUUData& sdata,
                       bool indirectquote)
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  if (hds == 1) hd.Clear();

  betreff = hd.betreff.empty() ? getres(343) : hd.betreff;
  const std::string first = hd.GetFirstEmpfaenger();
  const uint8_t nt = hd.netztyp;

  ReplyGlobals g;
  g.bezug = hd.msgid;
  g.orgref = hd.org_msgid;
  g.beznet = nt;
  g.pmreply = pm && first.find('@') == std::string::npos;
  if (ntismaus(nt)) {
    g.replypath = hd.pfad;
    if (first.find('@') == std::string::npos) sdata.replygroup = first;
  }

  if (ntiszconnect(nt) || ntrfc(nt)) {
    fidoto = hd.fido_to.empty() ? std::string() : hd.realname;
  } else {
    if (indirectquote && !hd.fido_to.empty())
      fidoto = hd.fido_to;
    else
      fidoto = hd.absender.substr(0, hd.absender.find('@')).substr(0, 35);
    if (ntisfido(nt) && fidoto.find('#') != std::string::npos) fidoto = hd.realname;
  }

  if (pm) {
    repto = hd.replyto;
    reptoanz = 0;
  } else if (!hd.followup.empty()) {
    repto = "A" + hd.followup.front();
    reptoanz = static_cast<int32_t>(hd.followup.size());
  } else {
    repto.clear();
    reptoanz = 0;
  }
  if (!pm) sdata.references = hd.references;
  sdata.keywords = hd.keywords;
  sdata.distribute = hd.distribution;
  return g;
}

uint8_t usernetztyp(const std::string& adr)
{
  dbseek(ubase, 1, zcutil::upcase(adr));
  if (!dbfound()) return 0;
  return ntboxnetztyp(dbreadnstr(ubase, ub_pollbox));
}

bool seekboard(const std::string& brett)
{
  if (brett.size() < 5) return false;
  KeepIndex keep(bbase);
  dbseek(bbase, 3, brett.substr(1, 4));
  return dbfound();
}

bool seekuser(const std::string& name)
{
  dbseek(ubase, 1, upper437(name));
  return dbfound();
}

bool seekboardname(const std::string& name)
{
  dbseek(bbase, 1, upper437(name));
  return dbfound();
}

bool seekmsgboard()
{
  const std::string brett = dbreadnstr(mbase, mb_brett);
  if (brett.size() < 5) return false;
  dbseek(bbase, 3, brett.substr(1, 4));
  return dbfound();
}

}  // namespace dunrik
