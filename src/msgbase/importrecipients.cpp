/*
 * Turns the first recipient of a parsed message into an internal code and makes sure that the rows
 * it needs exist. resolverecipient builds the code and raises pm and tobrett in the shared
 * ImportState; fileunder then takes the code, handles the sender's row and the target row, and
 * leaves its verdict in aufnehmen and the key in _brett. That order matters, because adrok reads
 * pm while fileunder runs. The remaining helpers choose the server, group and holding time for new
 * rows.
 */
#include "msgbase/importrecipients.h"

#include "base/appservices.h"
#include "base/debug.h"
#include "base/settings.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/schema.h"
#include "msgformat/zconnect_util.h"
#include "platform/dosfile.h"

namespace dunrik {

// The length is given because the marker contains NUL bytes; built from the bare literal, the
// string would end after the slash.
const std::string to_id("/\0\0\x08\x08TO:", 8);

namespace {

// A null or unopened log is skipped, so callers need no check of their own.
void writelog(TextFile* log, const std::string& text)
{
  if (log && log->isopen()) log->writeln(logstr(text));
}

// The group of a new board: internal boards go to the internal group, a
// net board takes the group of its neighbour in name order.
int32_t newbrettgruppe(const std::string& code)
{
  if (code[0] != 'A') return intgruppe;
  // The search starts at index 2 to pass the slash after the prefix letter: "A/FIDO/TEST" gives
  // the root "A/FIDO".
  const size_t p = code.size() > 2 ? code.find('/', 2) : std::string::npos;
  const std::string root = zcutil::upcase(p != std::string::npos ? code.substr(0, p) : code);
  // Relies on the position left by fileunder's failed search in bbase; the table is searched again
  // only when that row does not share the root.
  if (dbeof(bbase) || !zcutil::upcase(dbreadnstr(bbase, bb_brettname)).starts_with(root))
    dbseek(bbase, 1, root);
  if (dbeof(bbase)) dbgoend(bbase);
  if (dbeof(bbase) || dbreccount(bbase) == 0) return netzgruppe;
  const int32_t g = dbreadintn(bbase, bb_gruppe);
  // A net board never inherits the internal group from its neighbour.
  return g == intgruppe ? netzgruppe : g;
}

// stdhaltezeit stays in force when the group has no row.
int16_t gruppenhaltezeit(int32_t gruppe)
{
  int16_t h = stdhaltezeit;
  withtable("GRUPPEN", [&](DB d) {
    dbseek(d, 2, dblongstr(gruppe));
    if (dbfound()) h = static_cast<int16_t>(dbreadint(d, "haltezeit"));
  });
  return h;
}

}  // namespace

std::string logstr(const std::string& text)
{
  const std::string now = zdate();
  return fdat(now) + " " + ftime(now) + " " + text;
}

// The first match wins: the substitute server, the buffer's server unless pflags bit 0 is set,
// defaultbox for a blank path, and finally the server taken from the path.
std::string pollbox_str(const ImportState& st, bool user)
{
  if (!user && !st.amvertreter.empty()) return st.amvertreter;
  if (user && !st.pmvertreter.empty()) return st.pmvertreter;
  if (!st.pollbox.empty() && (st.pflags & 1) == 0) return st.pollbox;
  if (trim(st.hdp->pfad).empty()) return defaultbox;
  return pfadbox(st.zconnect, st.hdp->pfad);
}

bool adrok(const ImportState& st, const std::string& address)
{
  switch (useraufnahme) {
    case 0: return true;
    case 1: return st.pm || address.find_first_of("%:") == std::string::npos;
    case 3: return st.pm;
    default: return false;
  }
}

std::string resolverecipient(ImportState& st)
{
  THeader& hd = *st.hdp;
  std::string r = hd.GetFirstEmpfaenger();
  st.tobrett = hd.archive || r.starts_with(to_id);
  std::string code;
  if (st.sendbuf) {
    if (!r.starts_with('/') && r.find('@') == std::string::npos) r += "@" + st.pollbox + ".ZER";
    if (r.find('@') != std::string::npos)
      code = "U" + ((st.tobrett && !hd.archive) ? r.substr(std::min<size_t>(8, r.size())) : r);
    else
      code = "A" + r;
  } else {
    const size_t atp = r.find('@');
    if (st.tobrett) {
      if (!r.starts_with(to_id + "/") || atp != std::string::npos) {
        code = "U" + r.substr(std::min<size_t>(hd.archive ? 0 : 8, r.size()), 79);
      } else {
        while (r.size() >= 10 && static_cast<uint8_t>(r[9]) == 0xFF) r.erase(9, 1);
        // Index 8 is the slash after the marker, so the name starts at 9: the marker plus
        // "/Archiv" gives "$/\xAF" followed by "Archiv".
        code = "$/\xAF" + r.substr(std::min<size_t>(9, r.size()));
      }
    } else if (r.size() >= 2 && r[1] == '\xAF') {
      code = "$" + r;
    } else if (atp == std::string::npos && r.starts_with('/')) {
      code = "A" + r;
    } else if (atp == std::string::npos) {
      code = "1/" + r;
      st.pm = true;
    } else {
      code = "1/" + r.substr(0, atp);
      if (userboxname) code += "/" + r.substr(atp + 1);
      st.pm = true;
    }
  }
  // Only the code is replaced; pm and tobrett still describe the message's own recipient.
  if (!st.forcerecipient.empty() && !st.is_spam) code = st.forcerecipient;
  return code;
}

void fileunder(ImportState& st, const std::string& code0)
{
  THeader& hd = *st.hdp;
  const std::string sender = hd.absender.substr(0, 79);
  st.uflags = 0;
  dbseek(ubase, 1, zcutil::upcase(sender));
  if (!dbfound()) {
    if (adrok(st, sender)) {
      addnewuser(sender, pollbox_str(st, true));
      writelog(st.userlog, sender);
    }
    // The copy is accepted even when adrok refused the sender a row.
    st.aufnehmen = true;
  } else if (code0.empty() || code0[0] != 'A') {
    st.aufnehmen = true;
  } else {
    // A known sender's copy for a public board needs the nofilter flag here; a board with its own
    // nofilter flag can still accept it below.
    st.uflags = userflags(ubase);
    st.aufnehmen = hasflag(st.uflags, UserFlag::nofilter);
    if (!st.aufnehmen) st.msgsent = true;
  }
  if (code0.empty()) {
    st.aufnehmen = false;
    return;
  }

  if (code0[0] != 'U') {
    std::string code = code0.substr(0, 81);
    dbseek(bbase, 1, zcutil::upcase(code));
    if (!dbfound()) {
      // Crossposts and control messages do not create boards, so the copy is dropped when its
      // board is unknown.
      if (hd.empfaenger.size() > 1 || (hd.attrib & attrControl) != 0) {
        debuglog("dw3o", "crossposting or cancel msg", 5);
        st.aufnehmen = false;
      } else if (st.aufnehmen) {
        // Must come before bbase is moved again, since the group is taken from the neighbouring
        // row.
        const int32_t gruppe = newbrettgruppe(code);
        const int16_t halte = code[0] == '1' ? 0 : gruppenhaltezeit(gruppe);
        addnewbrett(code, st.brettkommentar, pollbox_str(st, false), halte, gruppe,
                    newbrettflags(hd.netztyp));
        if (newbrettende)
          setbrettindexende();
        else
          setbrettindex();
        writelog(st.bretterlog, code.substr(1));
      }
    } else if (boardflag(bbase, BoardFlag::nofilter)) {
      st.aufnehmen = true;
    }
    if (st.aufnehmen) st._brett = mbrettd(code[0], bbase);
    return;
  }

  std::string name = code0.substr(1);
  dbseek(ubase, 1, zcutil::upcase(name.substr(0, 80)));
  if (!dbfound()) {
    name = name.substr(0, 79);
    const std::string server = pollbox_str(st, true);
    if (name.find('@') == std::string::npos) name = name.substr(0, 79) + "@" + server + ".ZER";
    dbappend(ubase);
    dbwritenstr(ubase, ub_username, name);
    dbwritenstr(ubase, ub_pollbox, server);
    dbwritenint(ubase, ub_haltezeit, stduhaltezeit);
    setuserflags(ubase, newuserflags());
    dbwritenint(ubase, ub_adrbuch, neuusergruppe & 0xFF);
  } else if (dbreadintn(ubase, ub_adrbuch) == 0) {
    dbwritenint(ubase, ub_adrbuch, neuusergruppe);
  }
  // Copies for a user's box are always accepted: both sender branches set aufnehmen for a code
  // that does not begin with "A".
  st._brett = mbrettd('U', ubase);
}

}  // namespace dunrik
