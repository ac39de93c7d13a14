#include "config/colours/previews.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "app/colours.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik::colourcfg {

namespace {

constexpr int kLeft = 31;  // first column of the preview area

// The width of the lines that span the preview area.
int len() { return screenwidth - 30; }

// text at (x, y) in attribute a; nothing below the last row.
void put(int x, int y, std::uint8_t a, std::string_view text)
{
  if (y < 1 || y > screenlines) return;
  at(a);
  fwrt(x, y, text);
}
// A line spanning the area: text padded to n (default len()).
void line(int y, std::uint8_t a, std::string_view text, int n = 0) { put(kLeft, y, a, forms(text, n ? n : len())); }
void clear(int from, int to, std::uint8_t a)
{
  to = std::min(to, screenlines);
  if (from > to) return;
  at(a);
  clwin(kLeft, static_cast<std::uint16_t>(screenwidth), static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to));
}

// Draws while the mouse pointer is hidden.
template <class F>
void hidden(F draw)
{
  moff();
  draw();
  mon();
}

// The program menu entry of the bar, six columns.
std::string progentry() { return forms(dw_dw, 6); }

// The single-line box characters.
constexpr char kH = '\xC4', kLT = '\xC3', kRT = '\xB4';

// A frame-crossing line of width w.
std::string crossing(int w) { return hbar(w); }

void drawshowcol()
{
  const ColRec& c = col;
  line(1, c.colmenu[0], "  " + progentry() + "  Wartung  Nachricht  NeTcall  Fido  Edit");
  put(33, 1, c.colmenuhigh[0], progentry().substr(0, 1));
  for (auto [x, ch] : {std::pair{41, "W"}, {50, "N"}, {63, "T"}, {70, "F"}, {76, "E"}}) put(x, 1, c.colmenuhigh[0], ch);
  wrkeys(false);
  line(3, c.coltline, dup(len(), '\xDF'));
  line(screenlines - 1, c.coltline, dup(len(), '\xDC'));
  line(4, c.colbretter, "  /Netz/Allgemein");
  line(5, c.colbretter, "  /Netz/Ankuendigungen");
  line(6, c.colbretterinv, "  /Netz/Programme  (gew\x84hlt)");
  line(7, c.colbretter, "  /Netz/Technik");
  line(8, c.colbretterhi, "  /Netz/Verkehr  (markiert)");
  line(9, c.colbretter, "  /Netz/Wetter");
  line(10, c.colbrettertr, "  " + dup(screenwidth - 43, '-') + " Trennzeile");
  line(11, c.colbretter, "  /Privat/Notizen");
  line(12, c.colbretter, "  /Privat/Termine");
  clear(13, screenlines - 2, c.colbretter);
}

// One row of the message list.
std::string msgrow(char mark, char flag, const std::string& size, const std::string& date, const std::string& from,
                   const std::string& subject)
{
  return std::string(1, mark) + flag + rforms(size, 7) + " " + date + " " + forms(from, 24) + subject;
}

// A pull-down menu of level n: window, items, separator, disabled and
// selected item; rows as the level's layout gives them.
struct MenuLayout {
  int l, r, o, u;
  std::vector<std::pair<int, const char*>> items;
  int separator;  // 0: none
  std::pair<int, const char*> disabled, selected;
};

void pulldown(int n, const MenuLayout& m)
{
  const ColRec& c = col;
  wwin(m.l, m.r, m.o, m.u, "", c.colmenu[n], c.colmenu[n]);
  const int inner = m.r - m.l - 1;
  for (const auto& [y, text] : m.items) {
    put(m.l + 1, y, c.colmenu[n], forms(std::string(" ") + text, inner));
    put(m.l + 2, y, c.colmenuhigh[n], std::string_view(text, 1));
  }
  if (m.separator) put(m.l, m.separator, c.colmenu[n], crossing(inner + 2));
  put(m.l + 1, m.disabled.first, c.colmenudis[n], forms(std::string(" ") + m.disabled.second, inner));
  put(m.l + 1, m.selected.first, c.colmenuinv[n], forms(std::string(" ") + m.selected.second, inner));
  put(m.l + 2, m.selected.first, c.colmenuinvhi[n], std::string_view(m.selected.second, 1));
}

void drawmenus1()
{
  pulldown(1, {32, 48, 2, 11, {{5, "Statistik"}, {6, "Terminal"}, {7, "Shell"}, {8, "Netcall     F9"}, {10, "Quit"}},
               9, {3, "Extras"}, {4, "Info"}});
}
void drawmenus2()
{
  pulldown(2, {34, 55, 5, 13, {{6, "Speicher"}, {7, "Bretter"}, {8, "Nachrichten"}, {12, "Fragmente"}}, 10,
               {9, "Gruppen"}, {11, "Datenbank"}});
}
void drawmenus3()
{
  pulldown(3, {36, 57, 12, 17, {{13, "Heute"}, {14, "Gestern"}}, 0, {15, "Woche"}, {16, "Monat"}});
}

}  // namespace

void at(std::uint8_t c) { attrtxt(c); }

void wwin(int l, int r, int o, int u, const std::string& txt, std::uint8_t rahmen, std::uint8_t text)
{
  // The frame and its title stay in rahmen whatever the drawing asks.
  const std::uint8_t oldnorm = normattr;
  normattr = rahmen;
  at(rahmen);
  forcecolor = true;
  qrahmen(l, r, o, u, 1, rahmen, false);
  wshadow(l + 1, r + 1, o + 1, u + 1);
  if (!txt.empty()) fwrt(l + 2, o, " " + txt + " ");
  forcecolor = false;
  normattr = oldnorm;
  at(text);
  if (r - l > 1 && u - o > 1)
    clwin(static_cast<std::uint16_t>(l + 1), static_cast<std::uint16_t>(r - 1), static_cast<std::uint16_t>(o + 1),
          static_cast<std::uint16_t>(u - 1));
}

void wrkeys(bool high)
{
  const ColRec& c = col;
  line(2, c.colkeys, "  Alle  Brief  Textfile  Bin\x84r  Spezial  Lesen    ");
  line(screenlines, c.colkeys, "F1-Hilfe  F6-Makros  F9-DOS" + sp(screenwidth - 67) + rforms(dw_dw, 10));
  for (auto [x, ch] : {std::pair{33, "A"}, {39, "B"}, {47, "e"}, {57, "i"}, {63, "S"}, {72, "L"}})
    put(x, 2, c.colkeyshigh, ch);
  for (auto [x, ch] : {std::pair{31, "F1"}, {41, "F6"}, {52, "F9"}}) put(x, screenlines, c.colkeyshigh, ch);
  if (high) {
    put(62, 2, c.colkeysact, " Spezial ");
    put(63, 2, c.colkeysacthi, "S");
  }
}

void showcol() { hidden(drawshowcol); }

void skeys()
{
  hidden([] {
    drawshowcol();
    wrkeys(true);
  });
}

void showmsgs()
{
  hidden([] {
    const ColRec& c = col;
    line(4, c.colmsgsinfo, " /Netz/Programme");
    line(5, c.colmsgs, msgrow(' ', ' ', "812", "02.11.26", "Anna Berger", "Neue Version"));
    line(6, c.colmsgs, msgrow(' ', '>', "1433", "03.11.26", "Bernd Claasen", "Re: Neue Version"));
    line(7, c.colmsgshigh, msgrow('\xFE', ' ', "12k", "04.11.26", "Carla Dietz", "Fehlerliste"));
    line(8, c.colmsgs, msgrow(' ', ' ', "655", "05.11.26", "Dieter Ebert", "Frage zum Import"));
    line(9, c.colmsgshigh, msgrow('\xFE', '>', "2301", "06.11.26", "Eva Fuchs", "Re: Frage zum Import"));
    line(10, c.colmsgsinv, msgrow(' ', ' ', "98k", "07.11.26", "Frank Graf", "Handbuch"));
    line(11, c.colmsgs, msgrow(' ', ' ', "377", "08.11.26", "Gerda Hahn", "Termine"));
    line(12, c.colmsgs, msgrow(' ', '>', "5120", "09.11.26", "Hans Imhof", "Re: Termine"));
    clear(13, screenlines - 2, c.colmsgs);
  });
}

void showmenus0()
{
  hidden([] {
    const ColRec& c = col;
    line(1, c.colmenu[0], "   " + progentry() + " Wartung  Nachricht  NeTcall  Fido  Edit");
    for (auto [x, ch] : {std::pair{41, "W"}, {50, "N"}, {63, "T"}, {70, "F"}, {76, "E"}})
      put(x, 1, c.colmenuhigh[0], ch);
    put(33, 1, c.colmenuinv[0], " " + progentry() + " ");
    put(34, 1, c.colmenuinvhi[0], progentry().substr(0, 1));
  });
}

void showmenus1() { hidden(drawmenus1); }
void showmenus2() { hidden(drawmenus2); }
void showmenus3() { hidden(drawmenus3); }

void smsgbox()
{
  hidden([] {
    const ColRec& c = col;
    wwin(40, 70, 10, 15, "Meldung", c.colmboxrahmen, c.colmbox);
    put(43, 12, c.colmbox, "normaler Text");
    put(43, 13, c.colmboxhigh, "hervorgehobener Text");
  });
}

void sdialog()
{
  hidden([] {
    const ColRec& c = col;
    wwin(32, 78, 10, 20, "Eingabefenster", c.coldiarahmen, c.coldialog);
    put(35, 14, c.coldialog, "Eingabefeld:");
    put(35, 16, c.coldialog, "..mit Auswahlliste:");
    put(72, 16, c.coldialog, "\x19");
    put(42, 18, c.coldialog, "Schalter");
    put(35, 12, c.coldiahigh, "hervorgehobener Text");
    put(56, 14, c.coldiainp, " ");
    put(57, 14, c.coldiamarked, "markierte Eingabe");
    put(74, 14, c.coldiainp, "  ");
    put(56, 16, c.coldiainp, " Auswahltext Nr");
    put(71, 16, c.coldiaarrows, "\x10");
    wwin(56, 76, 17, 21, "", c.coldiasel, c.coldiasel);
    for (int i = 1; i <= 3; ++i)
      put(57, 17 + i, i == 1 ? c.coldiaselbar : c.coldiasel, " Auswahltext Nr. " + std::to_string(i) + " ");
    put(35, 18, c.coldiabuttons, " [x] ");
  });
}

void sel1()
{
  hidden([] {
    const ColRec& c = col;
    wwin(49, 61, 10, 18, "", c.colselrahmen, c.colselbox);
    for (auto [y, text] : {std::pair{11, "Anzeige"}, {13, "Bretter"}, {14, "Gruppen"}, {15, "Optionen"},
                           {16, "Pfade"}, {17, "Tasten"}}) {
      put(50, y, c.colselbox, forms(std::string(" ") + text, 11));
      put(51, y, c.colselhigh, std::string_view(text, 1));
    }
    put(50, 12, c.colselbar, forms("\xFB" "Adressen", 11));
  });
}

void sel2()
{
  hidden([] {
    const ColRec& c = col;
    wwin(33, 78, 7, 19, "", c.colsel2rahmen, c.colsel2box);
    static constexpr std::pair<const char*, const char*> rows[] = {
        {"ARC", "Archiv-Packer"},  {"ARJ", "Archiv-Packer"},      {"LZH", "Archiv-Packer"},
        {"ZIP", "Archiv-Packer"},  {"ZOO", "Archiv-Packer"},      {"TXT", "reiner Text"},
        {"GIF", "Grafik"},         {"WAV", "Klang"},              {"EXE", "Programm"}};
    for (int i = 0; i < 9; ++i)
      put(34, 8 + i, 8 + i == 11 ? c.colsel2bar : c.colsel2box,
          forms(" " + forms(rows[i].first, 8) + rows[i].second, 44));
    put(33, 17, c.colsel2rahmen, crossing(46));
    put(36, 18, c.colbutton, " Ja ");
    put(43, 18, c.colbutton, "  Nein  ");
    put(53, 18, c.colbutton, "  Vielleicht  ");
    put(35, 18, c.colbuttonarr, "\x10");
    put(40, 18, c.colbuttonarr, "\x11");
    for (auto [x, ch] : {std::pair{37, "J"}, {45, "N"}, {55, "V"}}) put(x, 18, c.colbuttonhigh, ch);
  });
}

void subox()
{
  hidden([] {
    const ColRec& c = col;
    wwin(35, 75, 10, 18, "Kalender u.\x84.", c.colutility, c.colutility);
    put(40, 12, c.colutility, "normaler Text");
    put(40, 14, c.colutihigh, "hervorgehobener Text");
    put(40, 16, c.colutiinv, "inverser Text");
  });
}

void shelp()
{
  hidden([] {
    const ColRec& c = col;
    wwin(35, 76, 12, 18, "", c.colhelp, c.colhelp);
    int x = 37;
    auto text = [&x](int y, std::uint8_t a, std::string_view s) {
      put(x, y, a, s);
      x += static_cast<int>(s.size());
    };
    text(14, c.colhelp, "Dies ist ein ");
    text(14, c.colhelphigh, "hervorgehobener");
    text(14, c.colhelp, " Hilfstext");
    x = 37;
    text(15, c.colhelp, "mit ");
    text(15, c.colhelpqvw, "Querverweis");
    text(15, c.colhelp, " und ");
    text(15, c.colhelpslqvw, "gew\x84hltem");
    text(15, c.colhelp, " Querver-");
    put(37, 16, c.colhelp, "weis.");
  });
}

void slister()
{
  hidden([] {
    const ColRec& c = col;
    line(1, c.colliststatus, "    1    20       \x1F    F1-Hilfe");
    static constexpr std::pair<const char*, const char*> head[] = {{"Empf\x84nger", "/Netz/Programme"},
                                                                   {"Betreff", "Neue Version"},
                                                                   {"Absender", "anna@example.org (Anna Berger)"},
                                                                   {"Datum", "02.11.26, 14:05"}};
    for (int i = 0; i < 4; ++i) line(2 + i, c.collistheader, forms(head[i].first, 11) + ": " + head[i].second);
    line(6, c.collistheader, dup(len(), '-'));
    clear(7, screenlines, c.collisttext);
    put(31, 18, c.collisttext, "- normaler Text -");
    put(31, 24, c.collisttext, "markiertes");
    put(47, 25, c.collisttext, "Wort");
    for (int l = 9; l >= 1; --l) {
      put(31, 17 - l, c.collistquote[l],
          forms(dup(l, '>') + " Quote Ebene " + std::to_string(l) + "  (hervorgehoben)", len() - 1));
      put(48 + l, 17 - l, c.collistqhigh[l], "hervorgehoben");
    }
    put(31, 20, c.collistselbar, forms("- Auswahlbalken -", len() - 1));
    put(31, 22, c.collistmarked, forms("- markierte Zeile -", len()));
    put(42, 24, c.collistfound, "Wort");
    put(31, 25, c.collisthigh, "hervorgehobenes");
    put(31, 27, c.collistsignatur, "--");
    put(31, 28, c.collistsignatur, "Signatur");
    for (int y = 2; y <= screenlines; ++y) put(screenwidth, y, c.collistscroll, y >= 6 && y <= 10 ? "\xDB" : "\xB0");
  });
}

void seditor()
{
  hidden([] {
    const ColRec& c = col;
    line(1, c.coledithead, forms("Empf\x84nger: /Netz/Programme", len() - 6) + "14:05 ");
    line(2, c.coledithead, "Betreff  : Neue Version");
    line(3, c.coleditstatus, " Z 12   S 1      1234 Bytes   TEXT.TMP");
    clear(4, screenlines, c.coledittext);
    put(31, 7, c.coledittext, "- normaler Text -");
    put(31, 9, c.coleditquote[3], ">>> Quote Ebene 3");
    put(31, 10, c.coleditquote[2], ">> Quote Ebene 2");
    put(31, 11, c.coleditquote[1], "> zitierter Text (Quote)");
    put(31, 13, c.coleditmarked, "- markierter Text -");
    put(31, 14, c.coleditendmark, "\x04");
    // The pop-up menu: 20 columns from column 57, rows 7 to 19.
    const std::uint8_t m = c.coleditmenu;
    put(57, 7, m, "\xDA" + dup(6, kH) + " Men\x81 " + dup(6, kH) + "\xBF");
    static constexpr std::pair<int, const char*> items[] = {
        {8, " Block        ^KB "}, {9, " Suchen       ^QF "}, {10, " Ersetzen     ^QA "}, {11, " Gehe zu      ^QG "},
        {12, " Umbruch      ^OB "}, {14, " Drucken          "}, {15, " Kopieren         "}, {17, " Laden            "},
        {18, " Abbruch          "}};
    for (auto [y, text] : items) put(57, y, m, std::string("\xB3") + text + "\xB3");
    for (int y : {13, 16}) put(57, y, m, std::string(1, kLT) + dup(18, kH) + kRT);
    put(57, 19, m, "\xC0" + dup(18, kH) + "\xD9");
    wshadow(58, 77, 8, 20);
    for (int y : {9, 10, 11, 12, 14, 17}) put(59, y, c.coleditmenuhi, std::string(1, copychr(59, y)));
    put(60, 15, c.coleditmenuhi, std::string(1, copychr(60, 15)));
    put(62, 18, c.coleditmenuhi, std::string(1, copychr(62, 18)));
    put(58, 8, c.coleditmenuinv, std::string_view(items[0].second));
    put(59, 8, c.coledithiinv, "B");
  });
}

void smailer()
{
  hidden([] {
    const ColRec& c = col;
    wwin(31, 78, 6, 19, "", c.colmailer, c.colmailer);
    put(31, 8, c.colmailer, crossing(48));
    put(31, 17, c.colmailer, crossing(48));
    put(69, 7, c.colmailer, "00:02:17");
    put(33, 9, c.colmailer, "Senden");
    put(33, 11, c.colmailer, "Dateigr\x94\xE1" "e");
    put(33, 12, c.colmailer, "\x81" "bertragen");
    put(33, 14, c.colmailer, "Restzeit");
    put(57, 11, c.colmailer, "Blockgr\x94\xE1" "e");
    put(57, 12, c.colmailer, "Durchsatz        cps");
    put(57, 14, c.colmailer, "Fehler");
    put(33, 7, c.colmailerhi2, "\x10 Beispiel-Box, Musterstadt, 2:240/999");
    put(43, 9, c.colmailerhigh, "NODEDIFF.A12");
    put(44, 11, c.colmailerhigh, rforms("48213", 9));
    put(44, 12, c.colmailerhigh, rforms("20480", 9));
    put(45, 14, c.colmailerhigh, rforms("0:09", 9));
    put(67, 9, c.colmailerhigh, "CRC-32");
    put(68, 11, c.colmailerhigh, rforms("1024", 5));
    put(68, 12, c.colmailerhigh, rforms("2850", 5));
    put(68, 14, c.colmailerhigh, rforms("0", 5));
    put(33, 16, c.colmailerhigh, dup(20, '\xB1'));
  });
}

}  // namespace dunrik::colourcfg
