/*
 * Edits the network-specific settings of a server, one form for each kind of network or mail
 * protocol. Every form binds its fields to boxpar. Those for the general net, Fido and UUCP
 * settings also read values from the server's database row into locals and write them back after a
 * confirmed form, changing only their own bits of "Script". The QWK form additionally works on the
 * server's QFG record and gets its choices from a board list and from the output of an external
 * converter. The NNTP, POP3, SMTP and IMAP forms store nothing themselves and leave the result in
 * boxpar.
 */
#include "config/servers/nettopics.h"

#include <fstream>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/dbhandles.h"
#include "app/extprog.h"
#include "app/files.h"
#include "app/qwkcfg.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "config/servers/servernames.h"
#include "database/database.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

std::int32_t width(int page) { return static_cast<std::int32_t>(ival(getres2(page, 0))); }

// The characters of a board prefix: every printable one but the blank.
std::string brettchars() { return printablechars(" "); }

// The characters of a server's host name.
std::string hostchars() { return charrange('a', 'z') + charrange('A', 'Z') + charrange('0', '9') + ".-"; }

// Whether the server's outgoing buffer exists: the board prefix stays then.
void setpp_da(const std::string& fn) { formfields.pp_da = existf(ownpath + fn + ".PP"); }

// One yes/no field with its help page (0: none).
void boolfield(std::int32_t row, const std::string& label, bool& b, int help)
{
  // The label and value go on one row at column 3, and help 0 leaves the field without a help page
  // of its own, as the mail protocol forms do.
  maddbool(3, row, label, b);
  if (help != 0) mhnr(help);
}

// Host, user and password of a mail server (labels 2 to 4 of page) on
// rows 2, 4 and 6, with the help pages of the mail-in or the mail-out
// server.
void account(int page, std::string& ip, std::string& id, std::string& pwd, bool out)
{
  // Only the host and the password get a help page here. The host is limited to hostchars(), while
  // user and password take any character.
  maddstring(3, 2, getres2(page, 2), ip, 25, 255, hostchars());
  if (out)
    mhnr(40040);
  else
    mhnr(40020);
  maddstring(3, 4, getres2(page, 3), id, 25, 255, "");
  maddstring(3, 6, getres2(page, 4), pwd, 25, 255, "");
  msecret();
  if (out)
    mhnr(40041);
  else
    mhnr(40021);
}

// The position plus one is the value of bmtyp, so the order must not change. The last entry stands
// for every value outside 1 to 4.
const char* const kBmTypes[] = {"Changesys", "GUP", "Feeder", "AutoSys", "manuell"};

}  // namespace

// Builds one form out of optional groups, chosen by net type. The flags that pick the groups also
// give the height, so a new group has to be added in both places.
void editnet(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk)
{
  if (ntisquickmail(nt) || ntisgsmailbox(nt)) {
    fehler(getres2(736, ntisquickmail(nt) ? 7 : 8));
    // Reported as a cancelled form, so that the caller has nothing to store.
    brk = true;
    return;
  }
  pg.gobar();
  const std::int32_t script = dbreadint(pg.d, "Script");
  std::string replyto = dbreadstr(pg.d, "ReplyTo");
  const std::string maps = dbreadstr(pg.d, "NameOMaps");
  // Bit 4 is stored as it is, bit 8 inverted: msgids is on while the bit is clear.
  bool alias = (script & 4) != 0, msgids = (script & 8) == 0;
  BoxRec& b = *boxpar;
  // The flag lives in the shared formfields, so it is set anew for this server; otherwise the
  // state of the one edited before would still stand.
  setpp_da(fn);
  const bool magic = ntismagicnet(nt), pro = ntispronet(nt);
  const bool hasnet = magic || pro, hasbrett = hasnet || ntismaus(nt) || ntisqwk(nt);
  const bool hasreply = ntiszconnect(nt), hasendalias = ntisznetz(nt) || ntiszconnect(nt);
  const bool hasbrettmails = ntismaus(nt);
  // Each flag counts as 0 or 1 and each group takes two rows; magic needs two more. For a MagicNET
  // server that is 1 + 2 * 3 + 2 = 9, and its last field, the board prefix, lands on row 9.
  const std::int32_t height = 1 + 2 * (hasnet + magic + hasbrett + hasreply + hasendalias + hasbrettmails) + magic * 2;
  const std::int32_t w = ntisznetz(nt) ? 35 : ntiszconnect(nt) ? 50 : ntismaus(nt) ? 40 : 34;
  std::int32_t x = 0, y = 0, row = 2;
  dialog(w, height, getres2(925, 1), x, y);
  if (magic) {
    boolfield(row, getres2(925, 2), msgids, 650);
    // The row is advanced inside the call: the three magic switches stand on rows 2, 4 and 5, and
    // the next group starts on row 7.
    boolfield(row += 2, getres2(925, 3), alias, 653);
    boolfield(row += 1, getres2(925, 4), b.lightlogin, 657);
    row += 2;
  }
  if (hasnet) {
    maddstring(3, row, getres2(925, 5), b.magicnet, 8, 8, "");
    mappsel(true, pro ? joinsel({"ProNET", "TopNET"}) : joinsel({"MagicNET", "LightNET"}));
    mhnr(651);
    row += 2;
  }
  if (hasbrett) {
    maddstring(3, row, getres2(925, 6), b.magicbrett, 17, 25, brettchars());
    mappsel(false, pro ? joinsel({"/PRONET/", "/TOPNET/"}) : joinsel({"/MAGIC/", "/MAUS/", "/"}));
    msetvfunc(testmbretter);
    mhnr(652);
    row += 2;
  }
  if (hasbrettmails) {
    boolfield(row, getres2(920, 55), b.brettmails, 8040);
    row += 2;
  }
  if (hasreply) {
    maddstring(3, row, getres2(925, 8), replyto, 33, 79, "");
    msetvfunc(testreplyto);
    mhnr(656);
    row += 2;
  }
  // The same alias bit as in the magic group, under a label that depends on the net type.
  if (hasendalias) boolfield(row, getres2(925, ntisznetz(nt) ? 7 : 12), alias, 655);
  readmask(brk);
  enddialog();
  if (brk) return;
  pg.gobar();
  // Bits 4 and 8 are rebuilt from the fields and bit 32 is dropped: 45 with alias off and msgids
  // on becomes 1. For net types whose form lacks one of the fields, its variable still holds the
  // value read, so that bit survives.
  dbwriteint(pg.d, "Script", (script & ~(4 | 8 | 32)) + (alias ? 4 : 0) + (msgids ? 0 : 8));
  dbwritestr(pg.d, "ReplyTo", replyto);
  dbwritestr(pg.d, "NameOMaps", maps);
  dbflushclose(pg.d);
}

void editfido(UniselPage& pg, std::uint8_t, const std::string& fn, bool& brk)
{
  pg.gobar();
  std::string maps = dbreadstr(pg.d, "NameOMaps");
  BoxRec& b = *boxpar;
  // The form asks the opposite of what is stored. The local value is turned back into localintl
  // only after a confirmed form.
  bool intl = !b.localintl;
  setpp_da(fn);
  std::int32_t x = 0, y = 0;
  dialog(width(926), 13, getres2(926, 1), x, y);
  maddtext(3, 1, getres2(926, 2), col.coldiahigh);
  maddstring(3, 2, getres2(926, 3), maps, 12, 20, "");
  mappsel(false, joinsel({"Areafix", "Areamgr"}));
  // The name must not be left empty, unlike the file scanner's name further down, which has no
  // check.
  msetvfunc(notempty);
  mhnr(700);
  maddstring(3, 3, getres2(926, 4), b.areapw, 12, 12, "");
  msecret();
  maddbool(3, 4, getres2(926, 5), b.areaplus);
  maddbool(3, 5, getres2(926, 6), b.areabetreff);
  maddbool(3, 6, getres2(926, 12), intl);
  maddtext(3, 8, getres2(926, 9), col.coldiahigh);
  maddstring(3, 9, getres2(926, 10), b.filescanner, 12, 15, "");
  mappsel(false, joinsel({"Allfix", "FileFix", "FileMgr", "FileScan", "JunkTick"}));
  maddstring(3, 10, getres2(926, 11), b.filescanpw, 12, 12, "");
  msecret();
  maddtext(3, 12, getres2(926, 7), col.coldiahigh);
  maddstring(3, 13, getres2(926, 8), b.magicbrett, 12, 25, brettchars());
  mappsel(false, joinsel({"/FIDO/", "/GERNET/", "/VIRNET/"}));
  msetvfunc(testmbretter);
  readmask(brk);
  enddialog();
  if (brk) return;
  b.localintl = !intl;
  pg.gobar();
  dbwritestr(pg.d, "NameOMaps", maps);
  dbflushclose(pg.d);
}

void edituucp(UniselPage& pg, std::uint8_t, const std::string&, bool& brk)
{
  pg.gobar();
  std::string maps = dbreadstr(pg.d, "NameOMaps");
  std::string replyto = dbreadstr(pg.d, "ReplyTo");
  const std::int32_t script = dbreadint(pg.d, "Script");
  bool alias = (script & 4) != 0;
  BoxRec& b = *boxpar;
  // A value outside 1 to 4 is shown as "manuell", which also keeps the index within the table.
  std::string kind = b.bmtyp >= 1 && b.bmtyp <= 4 ? kBmTypes[b.bmtyp - 1] : kBmTypes[4];
  // The labels line up with the heading above the board-manager fields.
  const auto label = [len = getres2(928, 3).size()](int line) {
    std::string s = getres2(928, line);
    if (s.size() < len) s += sp(static_cast<int>(len - s.size()));
    return s;
  };
  std::int32_t x = 0, y = 0;
  dialog(53, 13, getres2(928, 1), x, y);
  maddstring(3, 2, label(2), replyto, 30, 79, "");
  msetvfunc(testreplyto);
  mhnr(656);
  maddtext(3, 4, getres2(928, 3), col.coldiahigh);
  maddstring(3, 5, label(4), kind, 15, 15, "");
  mappsel(true, joinsel({kBmTypes[0], kBmTypes[1], kBmTypes[2], kBmTypes[3], kBmTypes[4]}));
  mhnr(658);
  maddstring(3, 6, label(5), maps, 15, 15, "");
  mappsel(false, joinsel({"changesys", "GUP", "feeder", "autosys", "postmaster"}));
  mhnr(658);
  maddstring(3, 7, label(6), b.areapw, 12, 12, "");
  msecret();
  mhnr(658);
  maddbool(3, 8, label(7), b.bmdomain);
  mhnr(658);
  maddstring(3, 9, label(8), b.chsysbetr, 30, 50, "");
  mhnr(658);
  maddbool(3, 11, label(9), alias);
  mhnr(655);
  readmask(brk);
  enddialog();
  if (brk) return;
  // 5 is set first and stands unless one of the four named types matches, so bmtyp leaves here
  // within 1 to 5. The comparison ignores case, and stricmp is true for equal texts, unlike the C
  // function of that name.
  b.bmtyp = 5;
  for (std::uint8_t i = 1; i <= 4; ++i)
    if (stricmp(kind, kBmTypes[i - 1])) b.bmtyp = i;
  pg.gobar();
  dbwritestr(pg.d, "NameOMaps", maps);
  dbwritestr(pg.d, "ReplyTo", replyto);
  // Only bit 4 belongs to this form; 20 with alias switched off becomes 16.
  dbwriteint(pg.d, "Script", (script & ~4) + (alias ? 4 : 0));
  dbflushclose(pg.d);
}

// Returns the board names from the server's ".BL" file, in file order. A file that cannot be
// opened gives an empty list, and editqwk then offers no choices.
std::vector<std::string> appqwkechos(const std::string& fn)
{
  std::vector<std::string> out;
  std::ifstream f(dospath(ownpath + fn + ".BL"), std::ios::binary);
  std::string line;
  while (std::getline(f, line)) {
    // The file is read in binary mode, so the carriage return of a CR LF line end is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string head = line.substr(0, 3);
    // The first three characters hold the board number, and lines with a number below 1 are
    // skipped. Board 0 counts only when written exactly as "  0", which tells it from a heading
    // that merely yields 0.
    if (head != "  0" && ival(trim(head)) < 1) continue;
    // The name starts at the fifth character: " 12 GENERAL" gives "GENERAL". The outer trim
    // removes blanks left at the end by the cut to 50 characters, the length of the echo fields in
    // editqwk.
    out.push_back(trim(trim(line.size() > 4 ? line.substr(4) : "").substr(0, 50)));
  }
  return out;
}

// Asks the converter for its list of numbers and names by running it with its output sent to a
// temporary file. When nothing was written there, the list is empty.
std::vector<std::pair<int, std::string>> readnmta()
{
  std::vector<std::pair<int, std::string>> out;
  const std::string tmp = temps(4096);
  CommandValues values;
  runshell(values.form("$CONVERTER -nmt >$LIST", {{"$CONVERTER", dospath(ownpath + kQwkConverter)}, {"$LIST", dospath(tmp)}}),
           350, 3);
  std::ifstream f(dospath(tmp), std::ios::binary);
  std::string line;
  // The size is tested first, so reading stops after ten entries.
  while (out.size() < 10 && std::getline(f, line)) {
    line = trim(line);
    const std::size_t b = line.find(' ');
    if (line.empty()) continue;
    const std::string rest = b == std::string::npos ? "" : trim(line.substr(b));
    // A line such as "3 Some Name" gives 3 and "Some Name"; without a blank, the whole line is the
    // number and the name is empty. The cut to 30 matches the field in editqwk, which finds the
    // number again by comparing names.
    out.emplace_back(ival(line.substr(0, b)), trim(rest.substr(0, 30)));
  }
  // Closed before the deletion, since some systems refuse to delete an open file.
  f.close();
  safedeletefile(tmp);
  return out;
}

void editqwk(UniselPage&, std::uint8_t, const std::string& fn, bool& brk)
{
  BoxRec& b = *boxpar;
  // The additional fields need both the server's QFG file and the converter; otherwise the form
  // shows the board prefix alone.
  const bool extras = existf(ownpath + fn + ".QFG") && existf(ownpath + kQwkConverter);
  QfgRec q;
  std::vector<std::pair<int, std::string>> nmts;
  std::string nmt, echos;
  if (extras) {
    readqfg(fn, q);
    nmts = readnmta();
    // The record stores a number, the form shows a name. When the converter does not list the
    // number, the field starts empty.
    for (const auto& [n, name] : nmts)
      if (n == q.nmt) nmt = name;
    // The character F9 (hex) separates the entries of a selection list, with none before the
    // first.
    for (const std::string& e : appqwkechos(fn)) echos += (echos.empty() ? "" : "\xF9") + e;
  }
  setpp_da(fn);
  std::int32_t x = 0, y = 0;
  dialog(width(933), extras ? 12 : 3, getres2(933, 1), x, y);
  maddstring(3, 2, getres2(933, 2), b.magicbrett, 21, 25, brettchars());
  mappsel(false, joinsel({"/FIDO/", "/QWK/", "/"}));
  msetvfunc(testmbretter);
  mhnr(980);
  if (extras) {
    std::string names;
    for (const auto& [n, name] : nmts) names += (names.empty() ? "" : "\xF9") + name;
    maddstring(3, 4, getres2(933, 3), nmt, 21, 30, "");
    mappsel(true, names);
    // Each tuple holds the label's line on page 933, the row and the target in q. The labels are
    // not consecutive: 4, 5 and 9.
    for (auto [line, row, s] : {std::tuple{4, 5, &q.netecho}, {5, 6, &q.privecho}, {9, 7, &q.emailecho}}) {
      maddstring(3, row, getres2(933, line), *s, 21, 50, "");
      if (!echos.empty()) mappsel(false, echos);
    }
    maddint(3, 9, getres2(933, 6), q.midtyp, 2, 1, 0, 9);
    maddbool(3, 11, getres2(933, 7), q.hdr);
  }
  readmask(brk);
  enddialog();
  // Without the additional fields q was never read, so it must not be written over the server's
  // file.
  if (brk || !extras) return;
  // Turns the chosen name back into its number. If no name matches, q.nmt keeps the number read,
  // so an unlisted one is not lost.
  for (const auto& [n, name] : nmts)
    if (stricmp(name, nmt)) q.nmt = static_cast<std::uint8_t>(n);
  // The board prefix is held in boxpar and in the QFG record, and this keeps the two equal.
  q.bretter = b.magicbrett;
  writeqfg(fn, q);
}

void editnntp(UniselPage&, std::uint8_t, const std::string&, bool& brk)
{
  BoxRec& b = *boxpar;
  std::int32_t x = 0, y = 0;
  dialog(width(950), 12, getres2(950, 1), x, y);
  maddstring(3, 2, getres2(950, 2), b.nntp_ip, 25, 255, hostchars());
  mhnr(40060);
  // The range is that of a TCP port, at most five digits.
  maddint(3, 4, getres2(950, 3), b.nntp_port, 6, 5, 0, 65535);
  maddstring(3, 6, getres2(950, 4), b.nntp_id, 25, 255, "");
  maddstring(3, 8, getres2(950, 5), b.nntp_pwd, 25, 255, "");
  msecret();
  mhnr(40062);
  // Wide enough for the largest value, which a narrower field would cut.
  maddint(3, 10, getres2(950, 6), b.nntp_initialnewscount, 6, 7, 0, 1000000);
  maddint(3, 12, getres2(950, 7), b.nntp_maxnews, 6, 7, 0, 1000000);
  readmask(brk);
  enddialog();
}

void editpop3(UniselPage&, std::uint8_t, const std::string&, bool& brk)
{
  BoxRec& b = *boxpar;
  std::int32_t x = 0, y = 0;
  dialog(width(951), 14, getres2(951, 1), x, y);
  // Fills rows 2, 4 and 6, so the switches can start on row 8; false selects the help pages for
  // incoming mail.
  account(951, b.pop3_ip, b.pop3_id, b.pop3_pwd, false);
  boolfield(8, getres2(951, 5), b.pop3_clear, 0);
  boolfield(9, getres2(951, 6), b.pop3_apop, 0);
  boolfield(10, getres2(951, 7), b.pop3_onlynew, 0);
  boolfield(11, getres2(951, 8), b.pop3_forceonearea, 0);
  maddint(3, 13, getres2(951, 9), b.pop3_maxmailsize, 6, 6, 0, 100000);
  readmask(brk);
  enddialog();
}

void editsmtp(UniselPage&, std::uint8_t, const std::string&, bool& brk)
{
  BoxRec& b = *boxpar;
  std::int32_t x = 0, y = 0;
  dialog(width(952), 10, getres2(952, 1), x, y);
  // The same three rows as for incoming mail, with true for the outgoing help pages.
  account(952, b.smtp_ip, b.smtp_id, b.smtp_pwd, true);
  boolfield(8, getres2(952, 5), b.smtp_secureloginmandatory, 0);
  boolfield(9, getres2(952, 6), b.smtpafterpop, 0);
  readmask(brk);
  enddialog();
}

void editimap(UniselPage&, std::uint8_t, const std::string&, bool& brk)
{
  BoxRec& b = *boxpar;
  std::int32_t x = 0, y = 0;
  dialog(width(953), 12, getres2(953, 1), x, y);
  account(953, b.imap_ip, b.imap_id, b.imap_pwd, false);
  boolfield(8, getres2(953, 5), b.imap_clear, 0);
  // The label numbers skip 6 here, so they do not run along with the rows.
  boolfield(9, getres2(953, 7), b.imap_onlynew, 0);
  boolfield(10, getres2(953, 8), b.imap_forceonearea, 0);
  readmask(brk);
  enddialog();
}

}  // namespace dunrik
