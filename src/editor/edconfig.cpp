/*
 * Supplies what an editor starts from: settings read from and written to a small text file,
 * built-in German texts, colours and default callbacks. edinitdefaults puts these together in the
 * template and remembers the file's name in edconfigfile. The default callbacks ask their
 * questions on the status line through askjn or a line input. Later, einstellungen lets the
 * settings dialog change one open editor, lays the text out for a new margin and writes the
 * settings back to the remembered file.
 */
#include "editor/edconfig.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>

#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "editor/eddisplay.h"
#include "editor/edloop.h"
#include "editor/wrap.h"
#include "editor/parstore.h"
#include "platform/dosfile.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/lineedit.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik::editor {

std::string edconfigfile = "EDITOR.CFG";

void readedconfig(const std::string& fn, EdConfig& c)
{
  TextFile t;
  t.assign(fn);
  t.reset();
  if (ioresult() != 0) return;
  std::string line;
  while (!t.eof()) {
    t.readln(line);
    if (ioresult() != 0) break;
    // The whole line is lowered, values included, so the "N" that writeedconfig writes arrives as
    // "n".
    line = lower437(line);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    // Anything but a plain "n" switches an option on, an empty value included.
    const bool yes = value != "n";
    if (key == "rechterrand") {
      const std::int32_t m = ival(value);
      // A margin of 60 is kept, while 80 or 0 becomes 74; the check comes before the narrowing
      // cast, which could otherwise wrap a large number into the range.
      c.rechter_rand = (m >= kMinMargin && m <= kMaxMargin) ? static_cast<std::uint16_t>(m) : kDefaultMargin;
    } else if (key == "absatzende") {
      c.absatzendezeichen = value.empty() ? ' ' : value[0];
    } else if (key == "autoindent") {
      c.autoindent = yes;
    } else if (key == "persistentblocks") {
      c.persistentblocks = yes;
    } else if (key == "quotereflow") {
      c.quotereflow = yes;
    }
  }
  t.close();
  ioresult();
}

bool writeedconfig(const std::string& fn, const EdConfig& c)
{
  const auto jn = [](bool b) { return std::string(b ? "J" : "N"); };
  return replacelines(fn,
                      {"RechterRand=" + strs(c.rechter_rand), std::string("AbsatzEnde=") + c.absatzendezeichen,
                       "AutoIndent=" + jn(c.autoindent), "PersistentBlocks=" + jn(c.persistentblocks),
                       "QuoteReflow=" + jn(c.quotereflow)},
                      0600);
}

LangData defaultlangdata()
{
  LangData l;
  l.zeile = "Ze";
  l.spalte = "Sp";
  l.ja = 'J';
  l.nein = 'N';
  // Entry 0 is a filler, so that error numbers index the array directly: toolong's error 2 is the
  // paragraph that is too large.
  l.errors = {"",
              "zu wenig freier Speicher",
              "Absatz zu gro\xE1",
              "Fehler beim Laden des Textes",
              "Fehler beim Speichern",
              "Fehler: Datei nicht vorhanden",
              "Text wurde nicht gefunden."};
  l.askquit = "Text speichern (j/n) ";
  // The literal is split because a hex escape takes in every hex digit that follows; the b and e
  // of the word would become part of the character code.
  l.askoverwrite = "Datei existiert schon - \x81" "berschreiben (j/n) ";
  l.askreplace = "Text ersetzen (Ja/Nein/Alle/Esc)";
  l.replacechr = "JNA";
  l.ersetzt = " Textstellen ersetzt";
  l.drucken = "Drucken ...";
  l.menue = {"Block",
             "^Kopieren       *",
             "^Ausschneiden   -",
             "^Einf\x81gen       +",
             "^Laden        ^KR",
             "La^den UUE    ^KU",
             "^Speichern    ^KW",
             "-",
             "S^uchen       ^QF",
             "E^rsetzen     ^QA",
             "Weitersuchen   ^L",
             "-",
             "^Umbruch aus   F3",
             "U^mbruch ein   F4",
             "-",
             "^Optionen",
             "-",
             "Beenden       ESC"};
  return l;
}

taste askjn(edp ed, int nr, char dflt)
{
  const std::string q = language ? (nr == 1 ? language->askquit : language->askoverwrite) : std::string();
  const char ja = language ? language->ja : 'J';
  const char nein = language ? language->nein : 'N';
  taste answer(1, dflt);
  for (;;) {
    std::string line = q + answer;
    // Padding to the window's width wipes what stood on the status line before; a longer text is
    // cut to the width.
    line.resize(static_cast<std::size_t>(std::max<Column>(ed->w, 0)), ' ');
    moff();
    textattr = ed->col.colstatus;
    fwrt(ed->x, ed->y, line);
    mon();
    gotoxy(ed->x + static_cast<int>(q.size()), ed->y);
    taste k;
    get(k, curnorm);
    if (k == keyesc) {
      answer = k;
      break;
    }
    // Enter returns whatever is shown. Any printable key is shown, so after typing X and Enter the
    // answer is "X", neither yes nor no, and callers must allow for that.
    if (k == keycr) break;
    if (k.size() == 1 && static_cast<unsigned char>(k[0]) >= ' ') {
      answer = taste(1, static_cast<char>(std::toupper(static_cast<unsigned char>(k[0]))));
      if (answer[0] == ja || answer[0] == nein) break;
    }
  }
  showstat(*ed);
  return answer;
}

// The template must exist before the settings are read into it, and akted is set to the template
// only when it is filled.
void edinitdefaults(bool color, const std::string& cfgfile)
{
  EdData& d = newdefaults();
  d.insertmode = true;
  d.forcecr = true;
  if (color) {
    d.col = EdColrec{};
  } else {
    d.col.coltext = 7;
    d.col.colstatus = 15;
    d.col.colmarked = 112;
    d.col.colendmark = 0;
    d.col.colquote.fill(0);
    d.col.colmenu = 112;
    d.col.colmenuhi = 15;
    d.col.colmenuinv = 7;
    d.col.colmenuhiinv = 7;
  }
  d.procs.msgproc = [](const std::string& text, bool) {
    message = text;
    errsound();
  };
  // language is looked up when the question is asked, so texts installed later also supply the
  // default letter.
  d.procs.quitfunc = [](edp ed) { return askjn(ed, 1, language ? language->ja : 'J'); };
  d.procs.overwrite = [](edp ed, const std::string&) { return askjn(ed, 2, language ? language->ja : 'J'); };
  d.procs.fileproc = [](edp ed, std::string& name, bool save, bool uu) {
    const std::string prompt = std::string("Block ") + (save ? "speichern" : "laden") + (uu ? " und UU-kodieren" : "") + ": ";
    moff();
    textattr = ed->col.colstatus;
    fwrt(ed->x, ed->y, std::string(static_cast<std::size_t>(std::max<Column>(ed->w, 0)), ' '));
    mon();
    // Leaves 20 columns for the prompt: a window 80 wide gives an input of 60. The clamp keeps a
    // narrow window from producing a length below 1.
    const int ml = std::clamp<int>(std::min(ed->w - 20, 70), 1, 255);
    bool brk = false;
    name.clear();
    bd(static_cast<std::uint8_t>(ed->x), static_cast<std::uint8_t>(ed->y), prompt, name,
       static_cast<std::uint8_t>(ml), 1, brk);
    // An empty name tells the caller that the input was cancelled.
    if (brk) name.clear();
    showstat(*ed);
  };
  // Without a search dialog of its own, the template sounds an error and reports that there is
  // nothing to search for.
  d.procs.findfunc = [](edp, std::string&, bool&) {
    errsound();
    return false;
  };
  d.procs.replfunc = [](edp, std::string&, std::string&, bool&) {
    errsound();
    return false;
  };
  edconfigfile = cfgfile;
  readedconfig(cfgfile, d.config);
  akted = defaults;
  edsetlanguage(defaultlangdata());
  freedellist();
}

void EdLoop::einstellungen()
{
  if (!ed.procs.cfgfunc) {
    errsound();
    return;
  }
  bool brk = false;
  ed.procs.cfgfunc(ed.config, brk);
  if (brk) return;
  // A blank in use stays a blank; only a visible end mark takes the new setting.
  if (ed.absatzende != ' ') ed.absatzende = ed.config.absatzendezeichen;
  const Column rand = std::clamp<Column>(ed.config.rechter_rand, 1, 255);
  if (rand != ed.rrand) {
    rows();
    // firstline counts display lines at the old margin. When the window starts inside the cursor's
    // paragraph, it is set to the line that holds the cursor at the new margin, so the cursor
    // stays in view. This needs the cursor's position from before rrand changes.
    if (actabs(ed) == ed.firstpar && ed.firstline > 1) {
      position cur;
      getposition(ed, cur);
      ed.firstline = lineofoffset(*cur.absatz, std::min(cur.offset, cur.absatz->size), rand);
    }
    ed.rrand = rand;
    recountstartline(ed);
  }
  writeedconfig(edconfigfile, ed.config);
  ed.redisplay = true;
}

}  // namespace dunrik::editor
