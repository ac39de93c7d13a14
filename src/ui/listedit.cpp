// The list editor and the multi-field editor.
#include "ui/listedit.h"

#include <algorithm>

#include "base/numfmt.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

// Runs readedit() in table mode over several cells of one screen and turns the way each edit ended
// into the next cell to enter. editsf() does this for a column of list texts, editms() for fields
// at free positions, which are redrawn on every pass, tested when left and may bring their own
// editor. Leaving past the last cell ends with brk false, Esc with brk true. Position, mark and
// field number are globals shared with callers and callbacks.
std::int8_t esfx = 8;
std::int8_t esfy = 9;
char esfch = '>';
std::int32_t editmsp = 0;

namespace {

// Clamped because readedit() takes an 8-bit width: 300 becomes 255 instead of wrapping to 44.
std::uint8_t cellwidth(std::int32_t nu) { return static_cast<std::uint8_t>(std::clamp(nu, 0, 255)); }

void trimtrailing(std::string& s)
{
  const auto last = s.find_last_not_of(' ');
  s.erase(last == std::string::npos ? 0 : last + 1);
}

void drawfield(const msfield& f)
{
  if (f.width == 0) {
    if (!f.edit) return;
    std::string s = f.text;
    // With p at -1 the editor only draws; it gets a copy of the text, so drawing cannot change the
    // field.
    std::int8_t p = -1;
    EndeEdTyp en = enno;
    f.edit(static_cast<std::uint8_t>(f.x), static_cast<std::uint8_t>(f.y), s, p, en);
  } else {
    fwrt(f.x, f.y, f.width > 0 ? forms(f.text, f.width) : f.text);
  }
}

}  // namespace

void editsf(slcta& liste, std::int32_t n, bool& brk)
{
  n = std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(liste.size()) - 1);
  const bool nomark = esfch == '*';
  moff();
  for (std::int32_t i = 1; i <= n; ++i)
    fillscreenline(esfx, esfy - 1 + i, ' ', liste[static_cast<std::size_t>(i)].NU);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string& el = liste[static_cast<std::size_t>(i)].EL;
    fwrt(esfx, esfy - 1 + i, nomark ? el : std::string(1, esfch) + " " + el);
  }
  mon();
  std::int32_t i = 1;
  std::uint8_t px = 0;
  brk = false;
  while (i >= 1 && i <= n && !brk) {
    slcttyp& e = liste[static_cast<std::size_t>(i)];
    EndeEdTyp en = enno;
    readedit(esfx + (nomark ? 0 : 2), esfy - 1 + i, "", e.EL, cellwidth(e.NU), chml[1], px, edittabelle, en);
    switch (en) {
      case enlinks:
        px = 60;  // the previous line is entered at its end
        --i;
        break;
      case enrechts:
      case enreturn:
        px = 0;
        ++i;
        break;
      case enoben: --i; break;
      case enunten: ++i; break;
      case enabbr: brk = true; break;
      case enpgdn: i = n + 1; break;
      default: break;
    }
  }
}

void dummyproc(std::string&, bool& ok) { ok = true; }

// As a field's editor it draws nothing, and entering the field ends editms() with brk set.
void dummyed(std::uint8_t, std::uint8_t, std::string&, std::int8_t&, EndeEdTyp& en) { en = enabbr; }

void editms(std::int32_t n, std::vector<msfield>& feld, bool /*eoben*/, bool& brk)
{
  n = std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(feld.size()));
  for (std::int32_t k = 0; k < n; ++k) feld[static_cast<std::size_t>(k)].cursor = 0;
  editmsp = 1;
  std::int8_t lastcursor = 0;
  brk = false;
  while (editmsp >= 1 && editmsp <= n && !brk) {
    moff();
    for (std::int32_t k = 0; k < n; ++k) drawfield(feld[static_cast<std::size_t>(k)]);
    mon();
    msfield& f = feld[static_cast<std::size_t>(editmsp - 1)];
    // For curpos 2 the last cursor is capped by the text: left at 12, a text of 5 characters is
    // entered at 5.
    if (f.curpos == 0) f.cursor = 0;
    else if (f.curpos == 2)
      f.cursor = static_cast<std::int8_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(lastcursor, 0)),
                                                                std::min<std::size_t>(f.text.size(), 127)));
    // A field that runs no editor counts as left downwards, so the loop moves on.
    EndeEdTyp en = enunten;
    if (f.width == 0) {
      if (f.edit) f.edit(static_cast<std::uint8_t>(f.x), static_cast<std::uint8_t>(f.y), f.text, f.cursor, en);
    } else if (f.width > 0) {
      std::uint8_t px = static_cast<std::uint8_t>(std::max<int>(f.cursor, 0));
      readedit(f.x, f.y, "", f.text, static_cast<std::uint8_t>(f.width), chml[1], px, edittabelle, en);
      f.cursor = static_cast<std::int8_t>(std::min<int>(px, 127));
      trimtrailing(f.text);
    }
    lastcursor = f.cursor;
    if (en == enabbr) {
      brk = true;
    } else {
      bool ok = true;
      if (f.test) f.test(f.text, ok);
      // A rejected text turns any ending but Esc into enno, which enters the same field again.
      if (!ok) en = enno;
    }
    // A one-character field filled by typing keeps the cursor.
    if (f.width == 1 && en == enrechts && lastkey != keyrght) en = enno;
    moff();
    drawfield(f);
    mon();
    // Leaving before the move keeps editmsp on the field where Esc was pressed.
    if (brk) break;
    std::int32_t dir = 0;
    switch (en) {
      case enlinks:
      case enoben:
        dir = -1;
        editmsp = std::max<std::int32_t>(1, editmsp - 1);
        break;
      case enrechts:
      case enunten:
      case enreturn:
        dir = 1;
        ++editmsp;
        break;
      case enpgdn: editmsp = n + 1; break;
      default: break;
    }
    // Passes over shown-only fields in the direction of travel: with 2 and 3 at width -1, Enter in
    // 1 leads to 4.
    while (dir != 0 && editmsp >= 2 && editmsp <= n && feld[static_cast<std::size_t>(editmsp - 1)].width == -1)
      editmsp += dir;
    if (editmsp < 1) editmsp = 1;
  }
}

void resetlistedit()
{
  esfx = 8;
  esfy = 9;
  esfch = '>';
  editmsp = 0;
}

namespace {

const ResetRegistration registeredreset{"ui/listedit", resetlistedit};

}  // namespace

}  // namespace dunrik
