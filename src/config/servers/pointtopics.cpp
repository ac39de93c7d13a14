/*
 * Builds the server editor's forms for point data, modem and client transport, and runs or edits a
 * client's external configuration. The three forms follow one path: values that boxpar holds in
 * another shape are converted into locals, the mask edits them, and a confirmed form converts them
 * back, while Esc returns before that step. The number of a field just added is read from
 * amaskp->felder and shared with the field checks through formfields, so it is valid only while
 * that mask is open and is reset afterwards. The external configuration has no mask of this kind;
 * it loops over a file name dialog and saves boxpar itself.
 */
#include "config/servers/pointtopics.h"

#include <fstream>
#include <utility>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "app/language.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "config/lists/firstbox.h"
#include "config/servers/servereditor.h"
#include "config/servers/serverfiles.h"
#include "config/servers/serverlists.h"
#include "config/servers/servernames.h"
#include "config/settings/settingschecks.h"
#include "database/database.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Separates the choices of a pick list where the pieces are put together by hand instead of by
// joinsel.
constexpr const char kSep[] = "\xF9";

// The parameter l is a switch for the two LHA commands alone and brings its own leading blank: "
// -m" gives "lharc a -m $UPFILE $PUFFER", an empty one "lharc a $UPFILE $PUFFER".
std::string packers(const std::string& l)
{
  return joinsel({"pkarc a $UPFILE $PUFFER", "pkpak a $UPFILE $PUFFER"}) + kSep + "lharc a" + l + " $UPFILE $PUFFER" +
         kSep + "lha a" + l + " $UPFILE $PUFFER" + kSep +
         joinsel({"pkzip $UPFILE $PUFFER", "arj a $UPFILE $PUFFER", "rar -std a $UPFILE $PUFFER",
                  "copy $PUFFER $UPFILE"});
}

// These tools replace the file they are given by its packed form, so the commands name only
// $PUFFER and no $UPFILE.
std::string compressors()
{
  return joinsel({"compress -vf -b12 $PUFFER", "compress -vf -b16$PUFFER", "freeze -vif $PUFFER", "gzip -vf $PUFFER",
                  "bzip2 -vf $PUFFER"});
}

std::string unpackers(bool uucp)
{
  if (uucp) return joinsel({"compress -vdf $DOWNFILE", "gzip -vdf $DOWNFILE"});
  return joinsel({"pkxarc $DOWNFILE", "pkunpak $DOWNFILE", "lharc e $DOWNFILE", "lha e $DOWNFILE", "pkunzip $DOWNFILE",
                  "arj e $DOWNFILE", "copy $DOWNFILE $PUFFER", "rar -std e $DOWNFILE"});
}

// One yes/no field with its help page (0: none).
void boolat(std::int32_t x, std::int32_t row, const std::string& label, bool& b, int help)
{
  maddbool(x, row, label, b);
  if (help != 0) mhnr(help);
}

// The connection group of Fido and RFC/UUCP servers on rows row and
// row + 1: the mode, then the phone or the host with its port in the
// same place.
void connfields(std::int32_t row, std::string& mode, BoxRec& b, bool fido)
{
  // The mode is edited as its display text and has to be turned back with connmodeof after the
  // form. Help page, pick list and callbacks apply to the field added last, so each must directly
  // follow its field, and so must the reading of amaskp->felder.
  maddstring(3, row, getres2(920, 70), mode, 6, 6, "");
  mappsel(true, connmodename(1) + kSep + connmodename(2) + kSep + connmodename(3));
  mset1func(conn_setmode);
  mhnr(8006);
  formfields.conn_modefld = amaskp->felder;
  maddstring(3, row + 1, getres2(920, 73), b.telefon, 31, 60, "");
  mhnr(142);
  formfields.conn_telfld = amaskp->felder;
  // Shares its place with the phone field above; conn_setmode, which gets the field numbers
  // through formfields, switches between them by mode.
  maddstring(3, row + 1, getres2(920, 74), b.conn_ip, 18, 60, "");
  mhnr(8008);
  formfields.conn_ipfld = amaskp->felder;
  maddint(43, row + 1, getres2(920, 75), b.conn_port, 6, 5, 1, 65535);
  // 24554 is the usual port of binkp, 540 that of UUCP over TCP.
  mappsel(false, fido ? "24554" : "540");
  formfields.conn_portfld = amaskp->felder;
}

// The packer commands of every net type on rows row and row + 1.
void packerfields(std::int32_t row, std::uint8_t nt, BoxRec& b)
{
  const bool fido = ntisfido(nt), uucp = ntisuucp(nt);
  maddstring(3, row, getres2(920, 23), b.uparcer, 41, 60, "");
  mappsel(false, uucp ? compressors() : packers(fido ? " -m" : ""));
  msetvfunc(unlesskept(b.uparcer, testexecutable));
  mset3proc(set_uparcext);
  mhnr(uucp ? 8020 : 146);
  maddstring(3, row + 1, getres2(920, uucp ? 25 : 24), b.downarcer, 41, 60, "");
  mappsel(false, unpackers(uucp));
  msetvfunc(unlesskept(b.downarcer, testexecutable));
  mset3proc(set_downarcext);
}

// The UUCP block from row on: unpackers, switches, g/G packet sizes and
// the protocols.
// Gives the field number of the size negotiation switch.
std::int32_t uucpfields(std::int32_t row, BoxRec& b, bool (&prot)[6])
{
  // Starting at row 11 the commands take rows 11 to 13, the switches 15 to 18 and the protocols 20
  // and 21, which is why the UUCP dialog is 21 rows high. A further row here needs a larger height
  // in editpointdaten.
  maddstring(3, row, getres2(920, 26), b.unfreezer, 41, 40, "");
  mappsel(false, "freeze -vdif $DOWNFILE");
  msetvfunc(unlesskept(b.unfreezer, testexecutable));
  maddstring(3, row + 1, getres2(920, 27), b.ungzipper, 41, 40, "");
  mappsel(false, "gzip -vdf $DOWNFILE");
  msetvfunc(unlesskept(b.ungzipper, testexecutable));
  maddstring(3, row + 2, getres2(920, 57), b.unbzipper, 41, 40, "");
  mappsel(false, "bzip2 -vdf $DOWNFILE");
  msetvfunc(unlesskept(b.unbzipper, testexecutable));
  mhnr(8026);
  row += 4;
  // Kept because row moves on to the protocols, while the last field of the block goes back up to
  // this row.
  const std::int32_t switches = row;
  boolat(3, row, getres2(920, 36), b.uusmtp, 8017);
  boolat(3, row + 1, getres2(920, 35), b.sizenego, 8014);
  mset1func(uucp_setsznego);
  const std::int32_t sizenegofld = amaskp->felder;
  boolat(3, row + 2, getres2(920, 32), b.varpacketsize, 8012);
  formfields.uucp_gvarfld = amaskp->felder;
  boolat(3, row + 3, getres2(920, 60), b.forcepacketsize, 8013);
  formfields.uucp_gforfld = amaskp->felder;
  maddint(35, row + 1, getres2(920, 62), b.maxfsize, 5, 4, 0, 9999);
  mhnr(8025);
  formfields.uucp_maxsizefld = amaskp->felder;
  maddtext(35 + static_cast<std::int32_t>(getres2(920, 62).size()) + 7, row + 1, "kB", 0);
  // The g protocol knows only powers of two from 64 to 4096 as packet size and windows of up to 7
  // packets, which the two pick lists reflect.
  maddint(35, row + 2, getres2(920, 30), b.maxpacketsize, 5, 4, 64, 4096);
  mappsel(true, joinsel({"64", "128", "256", "512", "1024", "2048", "4096"}));
  mhnr(8010);
  formfields.uucp_gpktfld = amaskp->felder;
  maddint(35, row + 3, getres2(920, 31), b.maxwinsize, 3, 1, 2, 7);
  mappsel(true, joinsel({"7", "6", "5", "4", "3", "2"}));
  mhnr(8011);
  formfields.uucp_gwinfld = amaskp->felder;
  row += 5;
  // t, e, G, g, z, f in two rows of three.
  static constexpr int kLabels[6] = {66, 39, 33, 34, 37, 38};
  // The order of labels, prot and the letters "teGgzf" must agree, as the index is all that ties
  // them together. Index 4, for example, is z and lands in column 3 + 1 * 22 = 25 of the second
  // row.
  for (int i = 0; i < 6; ++i) {
    boolat(3 + (i % 3) * 22, row + i / 3, getres2(920, kLabels[i]), prot[i], 8015);
    const std::int32_t f = amaskp->felder;
    // uup1 and uupl enclose the six protocol fields as a range, so no other field may be added
    // between them. uupl is overwritten in each pass and ends at the last one.
    if (i == 0) formfields.uup1 = formfields.uucp_ptfld = f;
    if (i == 1) formfields.uucp_pefld = f;
    if (i == 2) formfields.uucp_p_gfld = f;
    if (i == 3) formfields.uucp_pgfld = f;
    if (i == 2 || i == 3) mset1func(uucp_setprot);
    formfields.uupl = f;
  }
  // Added last although it stands beside the first switch, so in field order it follows the
  // protocols and stays outside the range uup1 to uupl.
  boolat(35, switches, getres2(920, 61), b.uucp7e1, 8024);
  return sizenegofld;
}

// Runs the change callbacks of the UUCP switches once, so that the
// dependent fields start enabled as the stored values say.
void uucpinitfields(std::int32_t sizenegofld)
{
  // Works only between the adding of the fields and readmask, because getfield reads from the open
  // mask and the callbacks reach the dependent fields by their numbers.
  std::string s = getfield(sizenegofld);
  uucp_setsznego(s);
  s = getfield(formfields.uucp_p_gfld);
  uucp_setprot(s);
}

// The field numbers this unit hands to the field checks, back to none.
void clearfieldnumbers()
{
  // Runs before a form is built and again after it closes, since a number left over from one mask
  // would point to an unrelated field in the next. Zero stands for no field; fidopwfld alone goes
  // back to 4.
  formfields.uparcnr = formfields.downarcnr = formfields.loginfld = 0;
  formfields.conn_modefld = formfields.conn_telfld = formfields.conn_ipfld = formfields.conn_portfld = 0;
  formfields.uup1 = formfields.uupl = 0;
  formfields.uucp_pefld = formfields.uucp_ptfld = formfields.uucp_p_gfld = formfields.uucp_pgfld = 0;
  formfields.uucp_gwinfld = formfields.uucp_gpktfld = formfields.uucp_gvarfld = formfields.uucp_gforfld = 0;
  formfields.uucp_maxsizefld = formfields.emsifield = 0;
  formfields.fidopwfld = 4;
}

}  // namespace

// A mode other than 2 or 3 gets the name of mode 1, just as connmodeof gives 1 for a text it does
// not know.
std::string connmodename(std::uint8_t mode)
{
  return getres2(920, mode == 2 ? 72 : mode == 3 ? 76 : 71);
}

std::uint8_t connmodeof(const std::string& name)
{
  // Unlike the C function of that name, stricmp here is true when the texts are equal. The names
  // come from the language resource, so the comparison must use the same resource that filled the
  // field.
  for (std::uint8_t m : {2, 3})
    if (stricmp(name, connmodename(m))) return m;
  return 1;
}

// Gives the letters of the enabled protocols in fixed order. Over a modem the first two, t and e,
// are left out because they rely on an error-free connection: with t, G and z enabled the result
// is "Gz" for a modem and "tGz" otherwise.
std::string uuprotostring(const bool on[6], bool modem)
{
  static constexpr char kLetters[] = "teGgzf";
  std::string s;
  for (int i = 0; i < 6; ++i)
    if (on[i] && !(modem && i < 2)) s += kLetters[i];
  return s;
}

// Removes the server's own address from the blank-separated list, ignoring case and matching whole
// words only. With own "2:1/1" the list "2:1/1 2:1/10" becomes "2:1/10": the first word matches
// and goes with its blank, the second has a '0' where a word end is needed.
std::string dropownaka(const std::string& list, const std::string& own)
{
  if (own.empty()) return list;
  std::string s = list;
  std::size_t at = 0;
  while (at + own.size() <= s.size()) {
    const bool start = at == 0 || s[at - 1] == ' ';
    const bool end = at + own.size() == s.size() || s[at + own.size()] == ' ';
    if (start && end && stricmp(s.substr(at, own.size()), own)) {
      // The following blank goes too, so at already stands on the next word and must not advance;
      // a repeated address right behind is caught this way.
      s.erase(at, own.size() + (at + own.size() < s.size() ? 1 : 0));
      continue;
    }
    const std::size_t b = s.find(' ', at);
    if (b == std::string::npos) break;
    at = b + 1;
  }
  // Removing the last word leaves the blank that stood before it.
  return trim(s);
}

void editpointdaten(UniselPage& pg, std::uint8_t nt, const std::string&, bool& brk)
{
  const bool fido = ntisfido(nt), uucp = ntisuucp(nt), zc = ntiszconnect(nt);
  pg.gobar();
  std::string point = dbreadstr(pg.d, "pointname");
  const std::string box = dbreadstr(pg.d, "boxname");
  // Bit 4 of Script holds the node switch; the other bits belong to other settings and are kept
  // for writing back after the form.
  const std::int32_t script = dbreadint(pg.d, "Script");
  bool node = (script & 4) != 0;
  std::int32_t pointnr = static_cast<std::int32_t>(ival(point));
  BoxRec& b = *boxpar;
  std::string mode = connmodename(b.conn_mode);
  bool prot[6];
  // The search is case-sensitive, as G and g are different protocols. The letters must stay in the
  // order that uuprotostring uses.
  for (int i = 0; i < 6; ++i) prot[i] = b.uuprotos.find("teGgzf"[i]) != std::string::npos;
  clearfieldnumbers();
  formfields.own_nt = nt;
  formfields.own_name = upper437(box);
  formfields.editpnt = nt;
  // Each height has to fit the last row used in the branch below: 9 for ZConnect, 16 for Fido, 21
  // for UUCP.
  const std::int32_t height = zc ? 9 : fido ? 16 : uucp ? 21 : 11;
  std::int32_t x = 0, y = 0, sizenegofld = 0;
  dialog(66, height, kompname(pg.d), x, y);
  if (fido) {
    // Fido points are numbers and are edited as such; the text for the row is made from pointnr
    // after the form.
    maddint(3, 1, getres2(920, 2), pointnr, 6, 6, 0, 32767);
    mhnr(151);
    maddstring(3, 2, getres2(920, 15), b.passwort, 12, 18, "");
    msecret();
    formfields.fidopwfld = amaskp->felder;
    maddint(3, 3, getres2(920, 3), b.fpointnet, 5, 5, 0, 32767);
    mset3proc(fidotestpasslen);
    connfields(5, mode, b, true);
    packerfields(8, nt, b);
    maddstring(3, 11, getres2(920, 53), b.additionalservers, 41, 127, "");
    msetvfunc(testakaservers);
    mhnr(154);
    boolat(3, 13, getres2(920, 46), b.f4d, 156);
    boolat(3, 14, getres2(920, 47), b.ftosscan, 156);
    boolat(35, 13, "EMSI", b.emsienable, 0);
    formfields.emsifield = amaskp->felder;
    boolat(35, 14, getres2(920, 48), b.gettime, 0);
    boolat(3, 15, getres2(920, 49), b.packetpw, 8000);
    // Bound to a local, because this switch is stored in the row's Script column and not in
    // boxpar.
    boolat(35, 15, getres2(920, 50), node, 0);
    boolat(3, 16, getres2(920, 51), b.notsempty, 8003);
    boolat(35, 16, getres2(920, 52), b.extpfiles, 8003);
  } else if (uucp) {
    maddstring(3, 2, getres2(920, 16), b.loginname, 15, 20, "");
    mhnr(8016);
    formfields.loginfld = amaskp->felder;
    maddstring(3, 3, getres2(920, 17), b.passwort, 15, 20, "");
    msecret();
    mhnr(141);
    maddstring(3, 4, getres2(920, 18), point, 20, 25, "");
    mset3proc(uucp_getloginname);
    mhnr(140);
    connfields(6, mode, b, false);
    packerfields(9, nt, b);
    sizenegofld = uucpfields(11, b, prot);
    masksetqfunc(testuucp);
  } else {
    maddstring(3, 2, getres2(920, 10), point, 20, 25, ">");
    if (zc) msetvfunc(testzcpointname);
    mhnr(140);
    maddstring(3, 3, getres2(920, 11), b.passwort, 20, 20, ntgrosspw(nt) ? ">" : "");
    msecret();
    std::int32_t row = 5;
    if (zc) {
      maddstring(3, 5, getres2(920, 12), b.telefon, 17, 60, "");
      mhnr(142);
      maddstring(44, 5, getres2(920, 13), b.zerbid, 4, 4, ">");
      msetvfunc(zidtest);
      mhnr(143);
      // ZConnect uses row 5 for phone and serial number, so its packer commands move from rows 5
      // and 6 to rows 7 and 8.
      row = 7;
    }
    packerfields(row, nt, b);
    if (zc) {
      maddstring(3, 9, getres2(920, 43), b.uparcext, 3, 3, ">");
      mhnr(148);
      formfields.uparcnr = amaskp->felder;
      boolat(30, 9, getres2(920, 44), b.janusplus, 8018);
    } else {
      maddstring(3, 8, getres2(920, 40), b.uparcext, 3, 3, ">");
      mappsel(false, joinsel({"ZIP", "LZH", "ARJ", "RAR"}));
      mset3proc(testarcext);
      mhnr(148);
      formfields.uparcnr = amaskp->felder;
      maddstring(3, 9, getres2(920, 42), b.downarcext, 3, 3, ">");
      mappsel(false, joinsel({"ZIP", "LZH", "ARJ", "RAR"}));
      mset3proc(testarcext);
      mhnr(148);
      formfields.downarcnr = amaskp->felder;
    }
  }
  // Shows the phone or the host fields to match the stored mode. It has to wait until connfields
  // has noted the field numbers, and it works on a copy so that the callback cannot change the
  // text bound to the mask.
  if (fido || uucp) {
    std::string m = mode;
    conn_setmode(m);
  }
  if (uucp) uucpinitfields(sizenegofld);
  readmask(brk);
  enddialog();
  clearfieldnumbers();
  if (brk) return;
  // Nets with a single password keep the second one equal to the first.
  if (ntonepw(nt)) b.o_passwort = b.passwort;
  if (fido) {
    b.conn_mode = connmodeof(mode);
    point = std::to_string(pointnr);
    b.additionalservers = dropownaka(b.additionalservers, box);
  }
  if (uucp) {
    b.conn_mode = connmodeof(mode);
    // Needs conn_mode from the line before: mode 1 is the modem, for which t and e are dropped
    // even if they were ticked.
    b.uuprotos = uuprotostring(prot, b.conn_mode == 1);
  }
  b.pointname = point;
  // Selects the row again, so that the writes below hit the record under the bar wherever the
  // table stands after the form.
  pg.gobar();
  // Replaces bit 4 alone: a Script of 6 with the switch off becomes 2, a Script of 2 with it on
  // becomes 6.
  if (fido) dbwriteint(pg.d, "Script", (script & ~4) + (node ? 4 : 0));
  dbwritestr(pg.d, "pointname", point);
  dbflushclose(pg.d);
}

// Fido and UUCP servers in connection mode 2 or 3 are refused with a message, and brk is set so
// that the caller sees an unconfirmed form. Other nets have no such mode and go straight to the
// form.
void editmodemdaten(UniselPage& pg, std::uint8_t nt, const std::string&, bool& brk)
{
  BoxRec& b = *boxpar;
  const bool fido = ntisfido(nt), client = ntisclient(nt);
  if ((fido || ntisuucp(nt)) && b.conn_mode >= 2) {
    fehler(getres2(921, 13));
    brk = true;
    return;
  }
  pg.gobar();
  // The help pages in field order: 160 to 170, for the client 30130 on.
  const auto help = [client](int i, int clienti) { mhnr(client ? 30130 + clienti : 160 + i); };
  std::string port = "COM" + std::to_string(b.bport);
  std::int32_t x = 0, y = 0;
  dialog(static_cast<std::int32_t>(ival(getres2(921, 0))), fido ? 9 : 10, kompname(pg.d), x, y);
  maddint(3, 2, getres2(921, 1), b.connwait, 6, 4, 1, 1000);
  help(0, 0);
  if (!fido) {
    maddint(3, 3, getres2(921, 2), b.loginwait, 6, 4, 1, 1000);
    help(1, 1);
  }
  maddint(3, 4, getres2(921, 3), b.redialwait, 6, 4, 2, 1000);
  help(2, 2);
  maddint(3, 5, getres2(921, 4), b.redialmax, 6, 4, fido ? 2 : 1, 1000);
  help(3, 3);
  if (!fido) {
    maddint(35, 2, getres2(921, 5), b.retrylogin, 6, 4, 1, 100);
    help(4, 4);
  }
  // Has no help page of its own, so the dial-up pages jump from 164 to 166 at the next field,
  // while the client pages run on from 30134 to 30135.
  if (!fido && !ntisuucp(nt)) maddint(35, 3, getres2(921, 6), b.packwait, 6, 4, 1, 9999);
  maddint(35, 4, getres2(921, 7), b.connectmax, 6, 4, 1, 10);
  help(6, 5);
  maddint(35, 5, getres2(921, 8), b.mincps, 6, 4, 0, 9999);
  // Acts on the minimum rate field just added. Fido can edit it in any case, UUCP never, and other
  // nets only if at least one of the two transfer programs is Zmodem.
  if (ntisuucp(nt) || (!fido && !stricmp(b.uploader, "ZMODEM") && !stricmp(b.downloader, "ZMODEM"))) mdisable();
  maddstring(3, 7, getres2(921, 9), b.modeminit, 41, 60, "");
  help(8, 6);
  maddstring(3, fido ? 9 : 10, getres2(921, 10), port, 4, 4, ">");
  mappsel(true, joinsel({"COM1", "COM2", "COM3", "COM4"}));
  help(9, 7);
  maddint(35, fido ? 9 : 10, getres2(921, 11), b.baud, 6, 6, 150, 115200);
  mappsel(false, joinsel({"300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
  msetvfunc(testbaud);
  help(10, 8);
  // After the field's lead, its six digits, the overflow mark, the pick arrow and a blank.
  maddtext(35 + static_cast<std::int32_t>(getres2(921, 11).size()) + 11, fido ? 9 : 10, getres2(921, 12), 0);
  readmask(brk);
  enddialog();
  if (brk) return;
  // Only the last character counts, so "COM3" gives 3; an empty text or one without a final digit
  // from 1 to 9 leaves the port as it was.
  if (!port.empty() && port.back() >= '1' && port.back() <= '9') b.bport = static_cast<std::uint8_t>(port.back() - '0');
}

// Gives the entries of one section, at most kServersDatMax, and an empty list if the file or the
// section is missing. Blank lines and those starting with '#' or ';' are skipped.
std::vector<std::string> readserversdat(const std::string& section)
{
  std::vector<std::string> names;
  std::ifstream f(dospath(ownpath + "SERVERS.DAT"), std::ios::binary);
  if (!f) return names;
  // Without a closing bracket on purpose of the comparison below, which tests only the start of
  // the line: "POP3" finds "[POP3]" and also a heading with more text behind the name.
  const std::string head = "[" + section;
  std::string line;
  bool found = false;
  while (!found && std::getline(f, line)) found = startswithnocase(trim(line), head);
  // The size is tested before reading, so a full list ends the loop without taking another line
  // from the file.
  while (found && names.size() < kServersDatMax && std::getline(f, line)) {
    line = trim(line);
    if (line.starts_with("[")) break;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    names.push_back(line);
  }
  return names;
}

void edittransport(UniselPage& pg, std::uint8_t nt, const std::string&, bool& brk)
{
  BoxRec& b = *boxpar;
  pg.gobar();
  formfields.own_nt = nt;
  formfields.own_name = upper437(dbreadstr(pg.d, "boxname"));
  const auto choices = [](const std::string& section) {
    std::string s;
    for (const std::string& n : readserversdat(section)) s += (s.empty() ? "" : kSep) + n;
    return s;
  };
  const std::string portchars = charrange('0', '9') + " ";
  // The fallback servers are edited by server name but stored in another form; boxtobfg reverses
  // this after a confirmed form.
  std::string mailfallback = bfgtobox(b.clientmailfallback), newsfallback = bfgtobox(b.clientnewsfallback);
  // The form works in units of 1024 and drops the remainder: a stored 20000 shows as 19 and is
  // written back as 19456. Zero stays zero.
  std::int32_t newslimit = b.clientnewsmaxlen / 1024;
  const auto server = [&](std::int32_t row, std::string& v, const std::string& section, int help) {
    maddstring(3, row, getres2(920, 113), v, 19, 160, "");
    const std::string c = choices(section);
    // Without entries in SERVERS.DAT the field gets no pick list and is simply typed.
    if (!c.empty()) mappsel(false, c);
    mhnr(help);
  };
  const auto portfield = [&](std::int32_t row, std::string& v, const std::string& c) {
    // A text and not a number, limited to digits and blanks, with room for 50 characters.
    maddstring(45, row, getres2(920, 114), v, 6, 50, portchars);
    mappsel(false, c);
  };
  const auto fallback = [](std::int32_t row, std::string& v) {
    maddstring(3, row, getres2(920, 116), v, 19, 20, "");
    mappcustomsel(singleserversel, false);
    msetvfunc(addserverstest);
  };
  const auto secret = [](std::int32_t row, std::string& v) {
    maddstring(3, row, getres2(920, 119), v, 19, 75, "");
    msecret();
  };
  // Envelope address with its check, user and password of a mail server.
  const auto account = [&](std::int32_t row, std::string& env, testfunc check, std::string& user, std::string& pass) {
    maddstring(3, row, getres2(920, 117), env, 19, 160, "");
    msetvfunc(std::move(check));
    maddstring(3, row + 1, getres2(920, 118), user, 19, 160, "");
    secret(row + 2, pass);
  };
  std::int32_t x = 0, y = 0;
  dialog(76, 20, kompname(pg.d), x, y);
  // Two rules divide the dialog into incoming mail, outgoing mail and news. The outer characters
  // are code page 437 junctions, which join the lines to the frame at columns 0 and 77.
  for (std::int32_t r : {7, 14}) maddtext(0, r, "\xC3" + dup(76, '\xC4') + "\xB4", col.coldiarahmen);
  maddtext(3, 1, getres2(920, 110), col.coldiahigh);
  maddtext(3, 8, getres2(920, 111), col.coldiahigh);
  maddtext(3, 15, getres2(920, 112), col.coldiahigh);
  server(2, b.clientmailinserver, "POP3", 30130);
  formfields.mailinserverfld = amaskp->felder;
  portfield(2, b.clientmailinport, joinsel({"110", "25", "143", "585", "993"}));
  maddstring(45, 3, getres2(920, 115), b.clientmailinprotocol, 5, 5, ">");
  mappsel(false, joinsel({"POP3", "SMTP", "IMAP4"}));
  account(3, b.clientmailinenv, check_envelope, b.clientmailinuser, b.clientmailinpass);
  maddbool(45, 4, getres2(920, 120), b.clientmailinuseenvto);
  maddbool(45, 5, getres2(920, 121), b.clientmailinkeep);
  maddbool(45, 6, getres2(920, 122), b.clientmailinapop);
  server(9, b.clientmailoutserver, "SMTP", 30150);
  portfield(9, b.clientmailoutport, "25");
  // Fields are numbered in the order they are added, so the fallback in row 13 comes before the
  // account in rows 10 to 12; reordering these calls changes the way through the form.
  fallback(13, mailfallback);
  account(10, b.clientmailoutenv, multi_mailstring, b.clientmailoutuser, b.clientmailoutpass);
  maddbool(45, 10, getres2(920, 123), b.clientmailoutsmtpafterpop);
  maddbool(45, 11, getres2(920, 124), b.clientmailoutsmtplogin);
  server(16, b.clientnewsserver, "NNTP", 30170);
  portfield(16, b.clientnewsport, "119");
  fallback(19, newsfallback);
  maddstring(3, 17, getres2(920, 118), b.clientnewsuser, 19, 160, "");
  secret(18, b.clientnewspass);
  maddbool(45, 17, getres2(920, 125), b.clientnewslist);
  maddint(45, 18, getres2(920, 126), newslimit, 6, 3, 0, 999);
  mappsel(false, joinsel({"0", "5", "10", "20", "50", "100", "200", "500", "999"}));
  maddint(45, 19, getres2(920, 127), b.clientnewsmax, 6, 5, 0, 99999);
  mappsel(false, joinsel({"0", "10", "100", "200", "500", "1000", "2000", "5000", "10000", "20000", "50000", "99999"}));
  readmask(brk);
  enddialog();
  // Reset before the test of brk, so that the number does not outlive the mask after Esc either.
  formfields.mailinserverfld = 0;
  if (brk) return;
  // A confirmed form is followed by a notice of ten resource lines, 130 to 139, which waits for a
  // key before the converted values go into boxpar.
  msgbox(63, 14, _hinweis_, x, y);
  for (int i = 0; i < 10; ++i) mwrt(x + 3, y + 2 + i, getres2(920, 130 + i));
  errsound();
  dunrik::wait(curoff);
  closebox();
  b.clientmailfallback = boxtobfg(mailfallback);
  b.clientnewsfallback = boxtobfg(newsfallback);
  b.clientnewsmaxlen = newslimit * 1024;
}

// The name is put into boxpar before writebox so that the file gets it. The comparison ignores
// case, so an equal name causes no write.
void save_boxpar(const std::string& fn, const std::string& name)
{
  const bool changed = !stricmp(name, boxpar->clientexterncfg);
  boxpar->clientexterncfg = name;
  if (changed) writebox(fn, boxpar);
}

namespace {

// A directory path with one separator at its end, as the file layer sees it.
std::string dirof(const std::string& dir)
{
  // Trailing slashes are cut off so that two spellings of a directory compare equal: "/a/b/" and
  // "/a/b" both give "/a/b". A lone "/" is kept, as the loop stops at one character.
  std::string d = dospath(dir);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

// A drive letter with colon counts as rooted even if no separator follows it.
bool isrooted(const std::string& s)
{
  return (s.size() > 1 && s[1] == ':') || s.starts_with("\\") || s.starts_with("/");
}

// The name as stored: "<DW>\" for the program directory, bare in the
// client directory.
std::string storedname(const std::string& path, const std::string& cdir)
{
  // The client directory is tested first, because it may lie below the program directory and the
  // bare name has to win there. With program directory "/dw" a file "/dw/tools/x.bat" becomes
  // "<DW>\tools/x.bat"; a file elsewhere keeps its full path.
  std::string dir, name, ext;
  fsplit(path, dir, name, ext);
  if (dirof(dir) == dirof(cdir)) return name + ext;
  const std::string own = dirof(ownpath) + "/", full = dospath(path);
  if (full.starts_with(own)) return "<DW>\\" + full.substr(own.size());
  return path;
}

}  // namespace

// Saves through save_boxpar on its own and does not touch brk. Programs and "start" lines are run,
// anything else is opened in the editor.
void editextern(UniselPage&, std::uint8_t, const std::string& fn, bool&)
{
  BoxRec& b = *boxpar;
  std::string cdir = trim(b.clientpath);
  // A relative client path is taken below the program directory; the separator added next lets
  // names be appended directly.
  if (!cdir.empty() && !isrooted(cdir)) cdir = ownpath + cdir;
  if (!cdir.empty() && cdir.back() != '\\' && cdir.back() != '/') cdir += '\\';
  if (trim(b.clientpath).empty() || !ispath(cdir)) {
    rfehler1(951, upper437(cdir));
    keyboard("ec");
    return;
  }
  std::string name = trim(b.clientexterncfg);
  // Undoes what storedname did: the mark "<DW>\" is five characters long. Bare names then get the
  // client directory, and the step after that shortens names in that directory again for display.
  if (startswithnocase(name, "<DW>\\")) name = ownpath + name.substr(5);
  if (!name.empty() && !isrooted(name)) name = cdir + name;
  if (!name.empty() && dirof(name.substr(0, name.find_last_of("\\/") + 1)) == dirof(cdir))
    name = name.substr(name.find_last_of("\\/") + 1);
  pushhp(30180);
  // A continue opens the dialog again with the current name, a break ends the topic. All ways out
  // of the loop reach pophp, which has to balance pushhp.
  while (readextcfgfilename(getres2(927, 42), name, cdir, true)) {
    name = trim(name);
    if (name.empty()) {
      // An emptied name is saved at once, and the dialog stays open for another choice.
      save_boxpar(fn, "");
      continue;
    }
    // A command line that starts with "start" comes back from the dialog
    // with the client directory in front.
    {
      std::string d, n, e;
      fsplit(name, d, n, e);
      if (startswithnocase(n + e, "start ") && dospath(d) == dospath(adddirsepa(cdir))) name = n + e;
    }
    const bool windows = startswithnocase(name, "start ");
    std::string prog = name, args;
    if (!windows) {
      // The first blank ends the program name: "conf.exe -x" gives "conf.exe" and "-x". A "start"
      // line is left whole.
      const std::size_t blank = name.find(' ');
      if (blank != std::string::npos) {
        prog = name.substr(0, blank);
        args = trim(name.substr(blank));
      }
      if (!isrooted(prog)) prog = cdir + prog;
    }
    std::string dir, base, ext;
    fsplit(prog, dir, base, ext);
    const bool dos = !windows && (stricmp(ext, ".EXE") || stricmp(ext, ".COM") || stricmp(ext, ".BAT"));
    // A missing program is reported and asked for again, whereas a missing file to edit may be
    // created below.
    if (dos && !existf(prog)) {
      rfehler1(907, upper437(prog));
      continue;
    }
    if (dos || windows) {
      // The server's file name goes in as one word, whatever it holds.
      CommandValues values;
      // "start" hands a program to the system to run on its own; here the
      // shell runs the rest of the line.
      std::string cmd = windows ? trim(name.substr(6)) : values.ref("$PROGRAM", dospath(prog)) + (args.empty() ? "" : " " + args);
      values.putname(cmd, "$CONFIG", fn);
      runshell(cmd, 600, 1);
    } else {
      // A file to edit has no arguments, so the whole input is its name again, blanks included.
      prog = isrooted(name) ? name : cdir + name;
      if (!existf(prog) && !readjn(getres(2725), false)) continue;
      editfile(prog, false, false, false, 0, false);
    }
    if (!windows) {
      // If the file still does not exist after the editor was left, the old setting stays.
      if (!existf(prog)) break;
      // Arguments are put back only for programs; a "start" line skips this step and is stored as
      // entered.
      name = storedname(prog, cdir) + (dos && !args.empty() ? " " + args : "");
    }
    save_boxpar(fn, trim(name));
    break;
  }
  pophp();
}

}  // namespace dunrik
