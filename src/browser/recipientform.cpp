// The recipient form of a new message (recipient, subject and, with more
// than one server, the server) and the test of its recipient field, which
// completes board and user names, pseudonyms, "SYSOP" and Fido nodes and
// moves the form's server to the recipient's.
#include "app/boxes.h"
#include "base/uihooks.h"
#include "app/colours.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/forms.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/boards.h"
#include "msgformat/nettype.h"
#include "nodelist/nodelistcfg.h"
#include "send/copylist.h"
#include "send/sendforms.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Runs the form through callbacks that share formstate. readdirect stores the default server, the
// field numbers and the label position there before it starts the mask. While the mask runs,
// dtestpollbox changes the server from its own field, and empftest changes it through takebox when
// the recipient belongs to another one. The working server is formstate.pbox, which reaches the
// caller's box after the mask has ended.
constexpr int kRecipientForm = 2718;
constexpr int kNoSubject = 618;
constexpr uint8_t kFido = 30;

bool isvertname(const std::string& s) { return s.size() >= 2 && s.front() == '[' && s.back() == ']'; }

// The server of a recipient replaces the form's, unless the user chose the
// form's by hand and the two net types take the same addresses.
void takebox(const std::string& box)
{
  if (box.empty()) return;
  if (formstate.rdforcebox && ntadrcompatible(ntboxnetztyp(box), formstate.pb_netztyp)) return;
  formstate.pbox = box;
  // pb_field is 0 in a form without a server field, so just pbox changes then. The net type is
  // left as it was; empftest refreshes it afterwards.
  if (formstate.pb_field > 0) setfield(formstate.pb_field, box);
}

}  // namespace

// Shortens the user part to keep the address within 79 characters: a system of 20 characters
// leaves 79 - 20 - 1 = 58 for the user. The system itself is not cut, so a very long one leaves
// the user empty.
std::string shrinkempf(const std::string& user, const std::string& system)
{
  const int keep = 79 - static_cast<int>(system.size()) - 1;
  return user.substr(0, static_cast<std::size_t>(keep < 0 ? 0 : keep)) + "@" + system;
}

void dnotepollbox(std::string& s) { formstate.rdorgbox = s; }

bool dtestpollbox(std::string& s)
{
  formstate.pbox = s;
  bool found = seekformbox(s);
  if (!found && !trim(s).empty()) {
    std::string lang, box;
    withtable("PSEUDOS", [&](DB d) {
      dbseek(d, 1, upper437(trim(s)));
      if (!dbfound()) return;
      found = true;
      lang = dbreadstr(d, "langname");
      box = dbreadstr(d, "pollbox");
    });
    // A pseudonym typed as the server fills both fields: its langname goes to the recipient and
    // its server here, or the default server when it has none or an unknown one. The Enter key put
    // into the keyboard buffer then confirms the entry.
    if (found) {
      formstate.pbox = box.empty() || !isbox(box) ? defaultbox : box;
      s = formstate.pbox;
      formstate.pb_netztyp = ntboxnetztyp(formstate.pbox);
      if (formstate.userfld > 0) setfield(formstate.userfld, lang);
      _keyboard(std::string_view(keycr));
    }
  }
  if (!found) {
    rfehler(2702);
    return false;
  }
  pb_wrntyp(s);
  set_ubrett();
  if (!stricmp(s, formstate.rdorgbox)) formstate.rdforcebox = true;
  return true;
}

bool empftest(std::string& s)
{
  // The lookups below leave the board and user tables' order as it was.
  struct KeepIndex {
    uint16_t b = dbgetindex(bbase), u = dbgetindex(ubase);
    ~KeepIndex()
    {
      dbsetindex(bbase, b);
      dbsetindex(ubase, u);
    }
  } keep;
  const std::string entrybox = formstate.pbox;
  send::ccstate._userautocreate = true;
  // An empty field passes so that the user can move on; readdirect treats it as a cancelled form.
  if (trim(s).empty()) return true;
  const bool brett = s[0] == '/' && s.find('@') == std::string::npos;
  if (brett && formstate._pmonly) {
    rfehler(2709);
    return false;
  }
  const bool vert = isvertname(trim(s));
  if (vert) s = trim(s);
  if (!brett && !vert) {
    if (upper437(trim(s)) == "SYSOP") {
      s = shrinkempf(trim(s), formstate.pbox + ntautodomain(formstate.pbox, true));
    } else if (s.find('@') == std::string::npos || s.back() == '@') {
      std::string lang, box;
      bool pseudo = false;
      withtable("PSEUDOS", [&](DB d) {
        dbseek(d, 1, upper437(s));
        if (!dbfound()) return;
        pseudo = true;
        lang = dbreadstr(d, "langname");
        box = dbreadstr(d, "pollbox");
      });
      if (pseudo) {
        s = lang;
        takebox(box);
      } else {
        if (s.find('@') == std::string::npos && formstate.pb_netztyp == kFido && nodelist && nodelist->fopen) testfido(s);
        // The added "@" ends the name, so the seek can lead from "Anna" to "Anna@host" but not to
        // "Annabel@host". An exact hit is not needed: the record where the seek stops is taken
        // when it begins with the typed text.
        if (s.find('@') == std::string::npos) s += "@";
        dbseek(ubase, 1, upper437(s));
        const std::string next = dbeof(ubase) ? std::string() : dbreadnstr(ubase, ub_username);
        if (!next.empty() && startswithnocase(next, s)) {
          s = next;
        } else {
          if (!s.empty() && s.back() == '@') s.pop_back();
          s = shrinkempf(s, formstate.pbox + ntautodomain(formstate.pbox, true));
        }
      }
    }
    const std::size_t at = s.find('@');
    if (at != std::string::npos && s.find('.', at) == std::string::npos) {
      s += ntautodomain(formstate.pbox, false);
      if (s.size() > 79) s.resize(79);
    }
  }
  // Tested again because a pseudonym may have put another kind of name into s.
  const bool isbrett = s[0] == '/' && s.find('@') == std::string::npos;
  bool found = false;
  if (!vert) {
    if (isbrett)
      dbseek(bbase, 1, "A" + upper437(s));
    else
      found = seekuser(s);
    attrtxt(found ? col.coldialog : col.coldiahigh);
    wrt(formstate.empfx, formstate.empfy, getres2(kRecipientForm, 2));
    // A board not found under "A" is refused when it exists under "1" or is just "/". Otherwise
    // cc_testempf gets a copy, so s keeps its text, and the board must be found afterwards.
    if (isbrett && !found) {
      dbseek(bbase, 1, "1" + upper437(s));
      if (dbfound() || s == "/") {
        errsound();
        return false;
      }
      std::string c = s;
      if (!send::cc_testempf(c)) return false;
      found = seekboardname("A" + s);
      if (!found) return false;
    }
    if (found) {
      std::string box;
      if (isbrett) {
        box = dbreadnstr(bbase, bb_pollbox);
      } else {
        box = dbreadnstr(ubase, ub_pollbox);
        const std::string adresse = dbreadxstr(ubase, "adresse");
        if (!trim(adresse).empty()) s = adresse;
      }
      takebox(box);
    }
  }
  // takebox left the net type alone, so it is brought up to date here, before the address test at
  // the end uses it.
  if (!stricmp(formstate.pbox, entrybox) && formstate.pb_field > 0) {
    formstate.pb_netztyp = ntboxnetztyp(formstate.pbox);
    std::string b = formstate.pbox;
    pb_wrntyp(b);
  }
  if (const std::size_t p = s.find('@'); p != std::string::npos)
    s = trim(s.substr(0, p)) + "@" + trim(s.substr(p + 1));
  formstate.testmailstring_nt = formstate.pb_netztyp;
  if (vert) {
    // Names in brackets are looked up in the user table with a leading byte 4 and a trailing "@V",
    // so "[Team]" is sought as byte 4 followed by "[Team]@V". readdirect returns the same form.
    if (seekuser("\x04" + s + "@V")) return true;
    errsound();
    return false;
  }
  // A board name is no mail address; it was checked against the boards.
  if (isbrett) return true;
  return testmailstring(s);
}

void readdirect(const std::string& txt, std::string& empf, std::string& betr, std::string& box, bool pmonly,
                bool& brk)
{
  bool several = false;
  withtable("BOXEN", [&](DB d) { several = dbreccount(d) > 1; });
  // The server field takes two more rows: the dialog height grows from 5 to 7 and the recipient
  // moves from row 2 to row 4.
  const int32_t p = several ? 2 : 0;
  int32_t x = 0, y = 0;
  boxes::dialog(58, 5 + p, txt, x, y);
  box = formstate.pbox = defaultbox;
  formstate.pb_netztyp = ntboxnetztyp(formstate.pbox);
  formstate.empfx = x + 2;
  formstate.empfy = y + 1 + p;
  formstate.rdforcebox = false;
  formstate.brettfld = -1;
  formstate.adrfieldpos = -1;
  if (several) {
    maddstring(3, 2, getres2(kRecipientForm, 1), box, 15, 20, "");
    mhnr(408);
    mappcustomsel(boxselproc, false);
    mset0proc(dnotepollbox);
    msetvfunc(dtestpollbox);
    // Fields count from 1 in the order they are added: server 1, recipient 2. Without a server
    // field, the values -1 and 0 switch off the setfield calls, which test for numbers above 0.
    formstate.userfld = 2;
    formstate.ntyp_x = x;
    formstate.ntyp_y = y + 1;
    formstate.pb_field = 1;
  } else {
    formstate.userfld = -1;
    formstate.ntyp_y = 0;
    formstate.pb_field = 0;
  }
  maddstring(3, p + 2, getres2(kRecipientForm, 2), empf, 40, 79, ntgrossuser(ntboxnetztyp(defaultbox)) ? ">" : "");
  mhnr(409);
  mappcustomsel(send::picker(pmonly ? seluser : auto_empfsel), false);
  msetvfunc(empftest);
  maddstring(3, p + 4, getres2(kRecipientForm, 3), betr, 40, 255, "");
  mhnr(410);
  formstate._pmonly = pmonly;
  const bool oldsel = sel_verteiler;
  sel_verteiler = true;
  // Moves the cursor past the server field, so that typing starts at the recipient.
  if (several) _keyboard(std::string_view(keydown));
  readmask(brk);
  sel_verteiler = oldsel;
  betr = trim(betr);
  // Uses the net type as the recipient left it, so the limit fits the final server; 0 or less
  // leaves the subject uncut.
  const int32_t maxlen = ntbetrefflen(formstate.pb_netztyp);
  if (maxlen > 0 && static_cast<int32_t>(betr.size()) > maxlen) betr.resize(static_cast<std::size_t>(maxlen));
  box = formstate.pbox;
  enddialog();
  if (trim(empf).empty()) {
    brk = true;
  } else if (!brk && betr.empty() && !readjn(getres(kNoSubject), false)) {
    brk = true;
  }
  if (isvertname(trim(empf))) empf = "\x04" + trim(empf) + "@V";
}

}  // namespace dunrik
