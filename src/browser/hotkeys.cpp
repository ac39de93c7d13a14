// The hot keys of the views: which key runs which command, in which view,
// under which condition and in which order. The letters are the variables
// of app/hotkeys.h (the language file may change them); most compare with
// the upper-cased key, the write keys and a few control keys with the key
// as typed.
#include "app/boxes.h"
#include "app/hotkeys.h"
#include "base/settings.h"
#include "browser/browserhooks.h"
#include "browser/commands.h"
#include "browser/smallcommands.h"
#include "browser/view.h"
#include "database/database.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "ui/keyloop.h"
#include "ui/keys.h"

namespace dunrik {

namespace {

// Control keys arrive as one character. For a letter it is the letter's place in the alphabet: Y
// is the 25th, hence 0x19, and P the 16th, hence 0x10.
const taste keyctrlenter(1, '\x0a');
const taste keyctrly(1, '\x19');
const taste keyctrlbackslash(1, '\x1c');
const taste keyctrlp(1, '\x10');

// Alt+letter: NUL and the letter's scan code.
taste altkey(char letter)
{
  static constexpr uint8_t kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // Only capitals A to Z are valid, as the letter is the index: 'L' takes entry 11. The result has
  // two characters, so tests for a one-character key such as replykey never match it.
  return taste{'\0', static_cast<char>(kScan[letter - 'A'])};
}

// Looks at the mark flag of the screen row under the cursor, not at the table, so no record has to
// be fetched first.
bool separator(const View& v) { return bs.markflag[v.p()] == kLineSeparator; }

// A distribution list under the cursor (user flag bit 2).
bool isverteiler(View& v)
{
  // The record must be made current first, because the test reads the current row of ubase.
  v.gop();
  return isdistlist(ubase);
}

// Commands that need an ordinary user refuse a distribution list.
bool keinverteiler(View& v)
{
  // Shows an error box when it refuses, so callers put it last in their conditions, after the key
  // test. Placed earlier, it would raise the box for unrelated keys pressed on a distribution
  // list.
  if (!isverteiler(v)) return true;
  boxes::rfehler(417);
  return false;
}

// Lets the space bar on a separator line move the cursor on, where on an ordinary row it sets a
// mark.
void pushdown() { pushkey(keydown); }

void boardpick(View& v, const taste& t)
{
  if (bs.empty) return;
  if (t == keyf8) runcommand(v, "gopm");
  if (t == keyctrly) trennzeilensuche(v);
  testsuche(v);
}

// The tests are independent, not a chain: after one command has run, the later ones are still
// checked, unless a branch returns. A new key must therefore not clash with another one valid in
// the same mode.
void boardlist(View& v)
{
  BrowserLevel& l = v.level();
  // A reference, so a command that replaces the turn's key is noticed by later tests of t. The
  // upper-cased c and the mode ext are copies and keep their values from the start of the turn.
  const taste& t = l.t;
  const char c = l.c;
  const bool ext = bs.dispext;
  // These are functions rather than stored flags because a command may empty the list or move the
  // cursor. Each test asks anew; plain also excludes separator lines, which have no record to act
  // on.
  auto full = [&] { return !bs.empty; };
  auto plain = [&] { return !bs.empty && !separator(v); };
  if (t == keyf6) runcommand(v, "makroliste", {"1"});
  if (t == keyctrly) trennzeilensuche(v);
  if (c == k1_u && !ext) runcommand(v, "brett_suche");
  if (t == keytab || t == keystab) {
    // Board and user lists share the set bmarked, so board marks are dropped before the user list
    // opens; its commands would otherwise take them for users.
    _unmark_(v);
    v.selcall(bs.userdispmode == 2 ? kViewUsersByName : kViewUsersBook);
    return;
  }
  if (c == k0_s) {
    bs.dispext = !bs.dispext;
    testbrettalle(v);
    v.setall();
    aufbau = true;
    return;
  }
  // The extended mode holds the commands that create, change and delete boards, the other mode
  // those that write and send. Some keys differ between them: + and - change the holding time
  // here, but search for a board below.
  if (ext) {
    if (c == k0_h || t == keyins) runcommand(v, "neues_brett");
    if (t == taste(1, k0_ch)) {
      runcommand(v, "mapsbrettliste", {"2"});
      v.setall();
    }
    // One mark is enough to delete by marks; without marks the board under the cursor goes. The
    // argument false stands for boards, and the user list passes true.
    if (full() && (c == k0_l || t == keydel))
      runcommand(v, bmarked.empty() ? "loeschbrett" : "multiloesch", bmarked.empty() ? CmdArgs{} : CmdArgs{arg(false)});
    if (full() && c == k0_e) {
      // Unlike deletion, editing needs at least two marks for the multiple form. With a single
      // mark the ordinary edit command runs.
      if (bmarked.size() < 2)
        runcommand(v, "brett_aendern");
      else
        runcommand(v, "multiedit", {arg(false)});
    }
    if (plain() && c == k0_ac) runcommand(v, "brett_aendern2");
    if (plain() && (t == taste("+") || t == taste("-"))) runcommand(v, "add_haltezeit", {t == taste("+") ? "1" : "-1"});
    if (plain() && c == k0_v) runcommand(v, "_verknuepfen", {arg(true)});
    if (full() && c == k0_ct) {
      v.gop();
      runcommand(v, "bretttrennung");
    }
    if (full() && c == k0_p) {
      v.gop();
      runcommand(v, "movebretter");
      v.setall();
    }
  } else {
    if (c == k0_a) runcommand(v, "changebrettall");
    if (c == k0_le || t == altkey('L')) runcommand(v, "set_lesemode");
    // The write keys compare the key as typed, so upper and lower case of one letter can be
    // different commands. The empty test must come before t[0] is read.
    if (plain() && !t.empty() && t[0] == k0_b) runcommand(v, "brief_senden", {arg(false), arg(false), arg(false), "0"});
    if (plain() && !t.empty() && t[0] == k0_sb) runcommand(v, "brief_senden", {arg(false), arg(false), arg(true), "0"});
    if (plain() && c == k0_i) runcommand(v, "datei_senden", {arg(false), arg(true)});
    if (plain() && c == k0_te) runcommand(v, "datei_senden", {arg(false), arg(false)});
    if (full() && (t == taste("+") || t == taste("-"))) runcommand(v, "seek_brett", {arg(t == taste("+"))});
  }
  if (plain() && t == keycr) _msg_window(v);
  if (plain() && t == taste(" ")) _mark_(v);
  if (plain() && l.t == keyctrlenter) msg_window(v, true);
  if (plain() && c == k0_cg) _mark_group(v);
  if (full() && separator(v) && l.t == taste(" ")) pushdown();
  if (full() && l.t == keyf8) runcommand(v, "gopm");
  if (full() && c == k0_ce) _unmark_(v);
  if (full() && c == k0_cw) bs.brettweiter = !bs.brettweiter;
  if (full() && c == k0_cf && pardebug) {
    v.gop();
    runcommand(v, "brettinfo");
  }
  // Stands last and asks again whether the list is empty, since a command above may have removed
  // its last row.
  if (full()) testsuche(v);
}

// The order of the user lists, and in the address book whether users
// outside it show.
void sortandgroupkeys(View& v, bool book)
{
  if (v.level().c == k1_o) {
    usersortbox = !usersortbox;
    v.setall();
    aufbau = true;
  }
  if (v.t() == altkey('A') && book) {
    // Flips between 0 and 1.
    bs.adrbtop = static_cast<uint8_t>(1 - bs.adrbtop);
    aufbau = true;
  }
}

void userlist(View& v)
{
  BrowserLevel& l = v.level();
  const taste& t = l.t;
  const char c = l.c;
  const int8_t dm = l.dispmode;
  const bool ext = bs.dispext;
  auto full = [&] { return !bs.empty; };
  auto plain = [&] { return !bs.empty && !separator(v); };
  if (t == taste("#") && dm == kViewUsersBook) runcommand(v, "jump_adressbuch");
  if ((t == keyctrlbackslash || t == altkey('G')) && dm == kViewUsersBook) runcommand(v, "next_adrbuch");
  if (t == keyf6) runcommand(v, "makroliste", {"2"});
  if (t == keyctrly) trennzeilensuche(v);
  if (c == k0_cg) _mark_group(v);
  sortandgroupkeys(v, dm == kViewUsersBook);
  if (c == k1_s) {
    bs.dispext = !bs.dispext;
    v.setall();
    aufbau = true;
  }
  if (c == k1_a) {
    // The switch changes the view's mode while dm still holds the old one, so the turn ends here.
    userswitch(v);
    return;
  }
  if (ext) {
    if (c == k1_h || t == keyins) runcommand(v, "neuer_user");
    if (c == k1_v) runcommand(v, "neuer_verteiler");
    if (c == k0_ct) {
      v.gop();
      runcommand(v, "usertrennung");
    }
    if (t == keyctrlp) {
      v.gop();
      runcommand(v, "moveuser");
      v.setall();
    }
    if (full() && (c == k1_l || t == keydel)) {
      // The list under the cursor is tested before the marks: on a distribution list the delete
      // key acts on that list even when users are marked.
      if (isverteiler(v))
        runcommand(v, "verteiler_loeschen");
      else if (bmarked.empty())
        runcommand(v, "loeschuser");
      else
        runcommand(v, "multiloesch", {arg(true)});
    }
    if (full() && c == k1_e) {
      // Here the order is the other way round: two or more marks win over a distribution list
      // under the cursor.
      if (bmarked.size() >= 2)
        runcommand(v, "multiedit", {arg(true)});
      else if (isverteiler(v))
        runcommand(v, "verteiler_aendern");
      else
        runcommand(v, "user_aendern", {arg(false)});
    }
    if (plain() && (t == taste("+") || t == taste("-")) && keinverteiler(v))
      runcommand(v, "add_haltezeit", {t == taste("+") ? "1" : "-1"});
    if (plain() && c == k1_cv) runcommand(v, "_verknuepfen", {arg(false)});
  } else {
    if (plain() && !t.empty() && t[0] == k1_b) runcommand(v, "brief_senden", {arg(false), arg(true), arg(false), "0"});
    if (plain() && !t.empty() && t[0] == k1_sb) runcommand(v, "brief_senden", {arg(false), arg(true), arg(true), "0"});
    if (plain() && c == k1_i) runcommand(v, "datei_senden", {arg(true), arg(true)});
    if (plain() && c == k1_te) runcommand(v, "datei_senden", {arg(true), arg(false)});
    // Outside the extended mode + and - jump between marked users, so they do nothing without
    // marks.
    if (plain() && !bmarked.empty() && (t == taste("+") || t == taste("-"))) usersprung(v, t == taste("+"));
  }
  // Both Enter keys do the same here: a distribution list opens for editing, an ordinary user
  // opens the message view.
  if (plain() && (t == keycr || t == keyctrlenter)) {
    if (isverteiler(v))
      runcommand(v, "edverteiler");
    else
      usermsg_window(v);
  }
  if (plain() && c == k1_r && keinverteiler(v)) runcommand(v, "change_adressbuch");
  if (plain() && c == k1_p && keinverteiler(v)) runcommand(v, "edit_password", {arg(false)});
  if (full() && l.t == taste(" ")) {
    if (separator(v))
      pushdown();
    else
      _mark_(v);
  }
  if (full() && c == k1_ce) _unmark_(v);
  if (full() && l.t == altkey('U') && keinverteiler(v)) runcommand(v, "usersuche", {arg(true)});
  if (full() && c == k1_cw) bs.userweiter = !bs.userweiter;
  if (full() && c == k1_u) user_suche(v);
  if (full()) testsuche(v);
}

// Choosing a user offers only moving, sorting and searching; nothing here marks, edits or deletes.
// Switching and sorting also work in an empty list, so it can be left for the other variant.
void userpick(View& v)
{
  BrowserLevel& l = v.level();
  const taste& t = l.t;
  const char c = l.c;
  const int8_t dm = l.dispmode;
  if (t == taste("#") && dm == kViewUserPickBook) runcommand(v, "jump_adressbuch");
  if (t == keyctrlbackslash && dm == kViewUserPickBook) runcommand(v, "next_adrbuch");
  if (c == k1_a) {
    userswitch(v);
    return;
  }
  if (t == keyctrly) trennzeilensuche(v);
  sortandgroupkeys(v, dm == kViewUserPickBook);
  if (!bs.empty) {
    if (c == k1_u) user_suche(v);
    testsuche(v);
  }
}

// The reader takes no arguments beyond the view: what to show and how to treat multipart messages
// go through bs. Both fields, and the current record, must be set before the hook is called.
void readmsg(View& v, int type, int parts)
{
  v.gop();
  bs.readtype = type;
  bs.readparts = parts;
  browserhooks.read_msg(v);
}

// The message views' reading chain: only the first key that matches acts.
bool readchain(View& v, const taste& t, char c)
{
  if (t == keycr)
    readmsg(v, rmnormal, kb_shift() ? mpmulti : mpauto);
  else if (t == taste(",") || t == taste("."))
    runcommand(v, "register_spam", {arg(t == taste("."))});
  else if (t == keyctrlenter)
    readmsg(v, rmnormal, mpnone);
  else if (t == taste(1, k2_cr) || t == taste(1, k2_ch))
    readmsg(v, t == taste(1, k2_cr) ? rmrot13 : rmhexdump, mpnone);
  else if (c == k2_i) {
    v.gop();
    runcommand(v, "msg_info");
  } else if (c == k2_o) {
    v.gop();
    runcommand(v, "showheader");
  } else if (c == k2_h || t == keyins)
    setmstat(v, 1);
  else if (c == k2_l || t == keydel)
    setmstat(v, 2);
  else if (c == k2_k)
    runcommand(v, "killit", {arg(true)});
  else if (c == k2_cu)
    runcommand(v, "user_aendern", {arg(true)});
  else if (c == k2_ct)
    runcommand(v, "edit_password", {arg(true)});
  else if (c == k2_v)
    runcommand(v, "wiedervorlage");
  else
    return false;
  return true;
}

bool replykey(const taste& t)
{
  // Only one-character keys count, compared as typed, because the reply variants may differ only
  // in case.
  if (t.size() != 1) return false;
  for (char k : {k2_b, k2_cb, k2_sb, k2_p, k2_cp, k2_sp, k2_cq})
    if (t[0] == k) return true;
  return false;
}

void messages(View& v)
{
  BrowserLevel& l = v.level();
  if (l.t == keyf6) runcommand(v, "makroliste", {"3"});
  // The special menu puts the key of its chosen command in the turn's place.
  if (l.c == k2_s) runcommand(v, "spezialmenue");
  // A copy, unlike in the other views, and taken only after the special menu has had its chance to
  // change the key. Taken earlier, the tests below would miss the command chosen there.
  const taste t = l.t;
  const char c = l.c;
  const int8_t dm = l.dispmode;
  if (bs.empty && !t.empty() && t[0] == k2_b) {
    // Leaves the view; the board list then writes to the board.
    pushkey(taste(1, k2_b));
    // Both forms of the key are replaced, so whoever looks at this turn next sees Esc and no
    // letter.
    l.t = keyesc;
    l.c = '\0';
    bs.nobrettweiter = true;
    return;
  }
  // In an empty view only the two keys that change which messages are listed still work;
  // everything below needs a message under the cursor.
  if (bs.empty) {
    if (c == k2_a && dm == kViewMessages) runcommand(v, "all_mode");
    if (t == altkey('L') && dm == kViewMessages) runcommand(v, "reset_lesemode");
    return;
  }
  // The result is not used: a key that matched in the chain is still offered to the tests below.
  readchain(v, t, c);
  if (c == k2_u) to_window(v);
  if (c == k2_ce) _unmark_(v);
  if (t == altkey('R')) {
    v.gop();
    runcommand(v, "weiterleit", {"4", arg(true)});
    v.setall();
  }
  if (t == altkey('P')) {
    v.gop();
    runcommand(v, "pm_archiv", {arg(false)});
  }
  if (c == k2_cf) runcommand(v, "datei_senden", {arg(true), arg(false)});
  if (c == k2_ci) runcommand(v, "datei_senden", {arg(true), arg(true)});
  // Space has one meaning per view: it marks in the message view, and in the reply tree while
  // markaktiv is off. The marked view has its own handling further down.
  if (t == taste(" ") && (dm == kViewMessages || (dm == kViewReplyTree && !bs.markaktiv))) _mark_(v);
  if (t == altkey('U') && (dm == kViewMessages || dm == kViewReplyTree)) runcommand(v, "usersuche", {arg(false)});
  if (dm == kViewMessages) {
    if (c == k2_g || t == taste("-")) runcommand(v, "bezuege");
    if (t == altkey('B')) {
      v.gop();
      runcommand(v, "betreffsuche");
      v.setall();
    }
    if (c == k2_ca) {
      bs.dispfto = !bs.dispfto;
      aufbau = true;
    }
  }
  if (dm == kViewReplyTree) {
    if (c == k2_ka) {
      bs.komshowadr = !bs.komshowadr;
      aufbau = true;
    }
    // The minus key goes to the referenced message in both views, but the tree has its own command
    // that moves within the tree.
    if (t == taste("-") || c == k2_g) runcommand(v, "_bezseekbezug");
    if (t == taste("+")) runcommand(v, "_bezseekkommentar");
    // True means left, so the right arrow passes false.
    if (t == keyleft || t == keyrght) runcommand(v, "_bezseek", {arg(t == keyleft)});
    if (t == keyclft || t == keycrgt) runcommand(v, t == keyclft ? "replytreeofs_left" : "replytreeofs_right");
  }
  if (dm == kViewMarked) {
    if (t == taste(" ")) markedunmark(v);
    if (c == k2_ea) {
      bs.markunversandt = !bs.markunversandt;
      aufbau = true;
    }
  }
  // The key itself is passed on, case included, so that the command can tell the reply variants
  // apart.
  if (replykey(t)) runcommand(v, "_brief_senden", {std::string(1, t[0])});
  if (c == k2_cw) runcommand(v, "switch_weiterschalt");
  if (c == k2_cd) runcommand(v, "switchdatum");
  if (t == altkey('A')) {
    v.gop();
    runcommand(v, "weiterleit", {"5", arg(false)});
    v.setall();
  }
  // With the German setting the letter R works as well, whatever k2_r holds.
  if (c == k2_r || (deutsch && c == 'R')) {
    v.gop();
    runcommand(v, "print_msg", {arg(true)});
  }
  if (c == k2_cn) {
    bs.showrealos = !bs.showrealos;
    aufbau = true;
  }
  if (c == k2_bb) runcommand(v, "bezugsbaum");
  if (t == taste("!") && pardebug) {
    v.gop();
    runcommand(v, "disprecno");
  }
  // The same two keys are handled in the branch for empty views, which returns before reaching
  // this line, so neither command runs twice.
  if (c == k2_a && dm == kViewMessages) runcommand(v, "all_mode");
  if (t == altkey('L') && dm == kViewMessages) runcommand(v, "reset_lesemode");
  if (t == taste(1, k2_m)) runcommand(v, "togglemessageidrequest");
}

void automsgs(View& v)
{
  const taste& t = v.t();
  const char c = v.level().c;
  // Tested before the empty check, so a first entry can be created in an empty list.
  if (t == keyins || c == k3_h) runcommand(v, "_auto_new");
  if (bs.empty) return;
  if (c == k3_e) runcommand(v, "_auto_edit");
  if (t == keydel || c == k3_l) {
    v.gop();
    runcommand(v, "auto_del");
  }
  if (c == k3_a) runcommand(v, "_auto_active");
  if (t == keycr) runcommand(v, "auto_read");
  if (c == k3_t) runcommand(v, "auto_editfile");
  if (c == k3_i) {
    v.gop();
    runcommand(v, "auto_fileinfo");
  }
  if (c == k3_s) runcommand(v, "_auto_post");
  if (c == k3_k) runcommand(v, "_auto_copy");
}

}  // namespace

// Exact match of a one-character key. Alt keys, with NUL in front, and the empty key do not match.
bool iskey(const taste& t, char k) { return t.size() == 1 && t[0] == k; }

// Hands the turn's key to the one handler for the current mode. Modes that share a handler are
// told apart inside it by dispmode, and a mode not listed here has no hot keys of its own.
void viewhotkeys(View& v)
{
  switch (v.dispmode()) {
    case kViewBoardPick: boardpick(v, v.t()); break;
    case kViewBoards: boardlist(v); break;
    case kViewUsersBook:
    case kViewUsersByName: userlist(v); break;
    case kViewUserPickBook:
    case kViewUserPickByName: userpick(v); break;
    case kViewMessages:
    case kViewMarked:
    case kViewReplyTree: messages(v); break;
    case kViewAutoMsgs: automsgs(v); break;
    default: break;
  }
}

}  // namespace dunrik
