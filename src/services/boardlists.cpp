/*
 * Turns a board list from a message, a file or the clipboard into a server's list file, and takes
 * groups out of its ".RC". Both readers settle the server first, then its manager kind, load its
 * parameters with readboxpar, open a message box and hand over to storelist, which picks the
 * conversion by kind. The order matters: the MagicNET and ProNET conversions take the board prefix
 * from boxpar, and the storing code closes the box its caller opened. Reading from a message works
 * on a private server record, while reading from a file and get_bl_name change the shared one.
 */
#include "services/boardlists.h"

#include "app/boxpar.h"
#include "app/filehelpers.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "msgbase/control.h"
#include "msgbase/extract.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "platform/path.h"
#include "services/boardmanager.h"
#include "services/serviceshooks.h"
#include "ui/buttons.h"
#include "ui/keyhelp.h"

namespace dunrik {

namespace {

// A server record standing in boxpar for one operation.
class BoxparScope {
 public:
  // old_ is saved before boxpar is redirected. The destructor puts it back before rec_ is
  // destroyed, so every return from the operation leaves boxpar on the caller's record.
  BoxparScope() : old_(boxpar) { boxpar = &rec_; }
  ~BoxparScope() { boxpar = old_; }
  BoxparScope(const BoxparScope&) = delete;
  BoxparScope& operator=(const BoxparScope&) = delete;

 private:
  BoxRec rec_;
  BoxPtr old_;
};

// A MagicNET list line: "bestellt" after column 40.
bool zok(const std::string& s) { return lower437(s).find("bestellt", 40) != std::string::npos; }

// The message's text without its header in a new temporary file; "" when
// it could not be extracted.
std::string extracttext()
{
  const std::string tmp = temps(static_cast<std::int32_t>(dbreadint(mbase, "msgsize")) + 1000);
  if (tmp.empty()) return "";
  // A partly written file is erased here, so a caller has something to delete only when it gets a
  // name back.
  if (!extract_msg(0, "", tmp, false, 0)) {
    _era(tmp);
    return "";
  }
  return tmp;
}

// Stores the list in file fn as box's list with base name base (kind as
// mapstype gives it); a MagicNET text without a list stores nothing.
bool storelist(std::uint8_t kind, const std::string& fn, const std::string& base, bool keepbak)
{
  // The caller must have a message box open and boxpar loaded. Each path closes that box exactly
  // once: the two special readers do it themselves, the plain copy does it below.
  if (kind == mk_maf) return readmaflist(fn, base);
  if (kind == mk_pronet) {
    readpromaflist(fn, base);
    return true;
  }
  const std::string bl = ownpath + fileuppercase(base + ".BL");
  // The backup has to precede expandtabs, which writes to the same name.
  if (keepbak && existf(dospath(bl))) makebak(bl, ".BAK");
  const bool ok = expandtabs(fn, bl);
  closebox();
  return ok;
}

}  // namespace

// The program directory wins over the client directory. The ".GR" name is returned without a test,
// so a caller must check that the file exists, as file_abbestellen does.
std::string get_bl_name(const std::string& box)
{
  readboxpar(0, box);
  std::string base = getserverfilename(box, "");
  std::string dir = ownpath;
  if (!existf(dospath(dir + fileuppercase(base + ".BL")))) dir = boxpar->clientpath;
  if (existf(dospath(dir + fileuppercase(base + ".BL")))) return dir + fileuppercase(base + ".BL");
  return dir + fileuppercase(base + ".GR");
}

std::vector<std::string> maflines(const std::vector<std::string>& text, const std::string& magic)
{
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size() && !zok(text[i])) ++i;
  for (; i < text.size(); ++i) {
    const std::string& s = text[i];
    if (!zok(s)) continue;
    std::string name = trim(s.substr(0, 40));
    for (char& c : name)
      if (c == ' ') c = '_';
    // With magic "/MAGIC/", the name "NEWS ALL" becomes "/MAGIC/NEWS_ALL", set in a field of 40 so
    // that the rest keeps its columns. substr(40) cannot throw, because zok found its word at or
    // after position 40.
    out.push_back(forms(magic + name, 40) + s.substr(40));
  }
  return out;
}

std::vector<std::string> promaflines(const std::vector<std::string>& text, const std::string& magic)
{
  std::vector<std::string> out;
  // The last character of magic is dropped because the line brings its own slash at position 31:
  // "/MAGIC/" gives "/MAGIC", and "/NEWS" becomes "/MAGIC/NEWS". Comments, short lines and lines
  // without that slash pass unchanged.
  const std::string prefix = magic.empty() ? magic : magic.substr(0, magic.size() - 1);
  for (const std::string& s : text) {
    if (s.size() < 32 || s[0] == ';' || s[31] != '/')
      out.push_back(s);
    else
      out.push_back(s.substr(0, 31) + prefix + s.substr(31));
  }
  return out;
}

bool readmaflist(const std::string& fn, const std::string& bfile)
{
  const std::vector<std::string> lines = maflines(readmapslines(fn), boxpar->magicbrett);
  // Tested before writing, so a text without list lines leaves an existing ".BL" as it was.
  if (lines.empty()) {
    closebox();
    fehler(getres2(736, 9));
    return false;
  }
  writemapslines(ownpath + fileuppercase(bfile + ".BL"), lines);
  closebox();
  return true;
}

void readpromaflist(const std::string& fn, const std::string& bfile)
{
  writemapslines(ownpath + fileuppercase(bfile + ".BL"), promaflines(readmapslines(fn), boxpar->magicbrett));
  closebox();
}

void mapsreadlist(const std::string& via)
{
  if (!mbase || dbbof(mbase) || dbeof(mbase)) return;
  const bool automatic = automessaging;
  const std::string absender = dbreadstr(mbase, "absender");
  const std::string betreff = dbreadstr(mbase, "betreff");
  std::string box = systemname(absender);
  MapsBox row = mapsboxrow(box);
  if (automatic) {
    // Only the server's own manager, through that server, replaces a list
    // unasked; the user can still read any other in from the message.
    const std::size_t at = absender.find('@');
    // Three things must agree, ignoring case: the sender's system is a known server, it is the one
    // the mail came through, and the part before "@" is its manager's name. Only an unknown server
    // also raises an error box; the other cases are just logged.
    if (!row.found || fnupper(row.boxname) != fnupper(via) || at == std::string::npos ||
        fnupper(absender.substr(0, at)) != fnupper(row.nameomaps)) {
      if (!row.found) trfehler1(804, box, 20);
      debuglog("dw8", "board list from " + absender + " via " + via + " left for the user", 2);
      return;
    }
  }
  std::string base;
  if (row.found) {
    base = row.dateiname;
  } else {
    // Reached only when a user started the reading, since an automatic run with an unknown server
    // has already returned.
    box = servicespicker->unisel(1, defaultbox);
    if (box.empty()) return;
    base = getserverfilename(box, "");
  }
  // The import may be using boxpar: this operation reads into its own.
  BoxparScope scope;
  const std::uint8_t kind = mapstype(box);
  readboxpar(0, box);
  if (kind == mk_maf || kind == mk_pronet) {
    message(getreps2(736, 10, fnupper(box)));
    const std::string tmp = extracttext();
    if (tmp.empty()) {
      closebox();
      return;
    }
    storelist(kind, tmp, base, false);
    _era(tmp);
    return;
  }
  // A subject containing "brett" or "list" in any case, or one of the three named manager kinds,
  // goes ahead without a question; anything else needs the user's consent.
  if (upper437(betreff).find("BRETT") == std::string::npos && betreff != "Gruppenliste" &&
      lower437(betreff).find("list") == std::string::npos && kind != mk_areamgr && kind != mk_changesys &&
      kind != mk_gup) {
    if (!readjn(getres(805), true)) return;
  }
  if (absender.find('@') == std::string::npos) {
    trfehler(805, 60);
    return;
  }
  message(getreps(806, fnupper(box)));
  const std::string tmp = extracttext();
  if (tmp.empty()) {
    closebox();
    return;
  }
  storelist(kind, tmp, base, true);
  _era(tmp);
  if (!automatic) wkey(1, false);
}

void mapsreadfile()
{
  const std::string box = servicespicker->unisel(1, defaultbox);
  if (box.empty()) return;
  std::string fn = "*.*";
  bool useclip = true;
  if (!readfilename(getres(821), fn, true, useclip)) return;
  const std::uint8_t kind = mapstype(box);
  const std::string base = mapsboxrow(box).dateiname;
  // storelist depends on this, because the conversions read magicbrett from boxpar.
  readboxpar(0, box);
  message(getreps(806, fnupper(box)));
  // Leaving here on failure keeps the source file, so the reading can be tried again.
  if (!storelist(kind, fn, base, false)) return;
  // A clipboard file is temporary and goes unasked; a file of the user's own is deleted only after
  // a question that defaults to no.
  if (useclip)
    _era(fn);
  else if (readjn(getreps(817, fn), false))
    _era(fn);
}

void file_abbestellen(const std::string& box, const std::string& groupsfile)
{
  const std::string list = get_bl_name(box);
  if (!existf(dospath(list))) {
    rfehler(807);
    return;
  }
  // Both possible endings, ".BL" and ".GR", are three characters long, so cutting three leaves the
  // base name with its directory.
  const std::string rc = list.substr(0, list.size() - 3) + ".RC";
  std::vector<std::string> lines = readmapslines(rc);
  for (const std::string& g : readmapslines(groupsfile)) {
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      // Only the text before the first space is compared, so "comp.test -20 HdrOnly" matches
      // "comp.test"; a line without a space is compared whole.
      if (it->substr(0, it->find(' ')) == g) {
        lines.erase(it);
        // erase invalidates the iterator, so the search must stop here; each named group removes
        // at most one line.
        break;
      }
    }
  }
  writemapslines(rc, lines);
}

}  // namespace dunrik
