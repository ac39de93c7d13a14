// The simple pick list.
#include "ui/picklist.h"

#include <algorithm>

#include "base/numfmt.h"
#include "base/strings.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

// Starts with a do-nothing function because wslct() calls selp without a test, and calling an
// empty std::function throws.
std::function<void(const slcttyp&)> selp = seldummy;
bool warrows = false;
std::uint8_t warrcol = 7;

void seldummy(const slcttyp&) {}

void initpicklist()
{
  selp = seldummy;
  warrows = false;
  warrcol = 7;
}

namespace {

}  // namespace

// The position is kept in two parts: pa entries are scrolled off above the page and po is the row
// on it, so the current entry is pa + po. Each key changes these two, and the redraw follows from
// what changed.
void wslct(std::int32_t anz, pntslcta ta, std::uint16_t handle, std::uint16_t pos, bool abs1,
           std::uint16_t& n, bool& brk)
{
  n = 0;
  if (anz <= 0 || ta == nullptr) {
    brk = true;
    return;
  }
  anz = std::min<std::int32_t>(anz, 500);
  std::int32_t l = 0, r = 0, o = 0, u = 0;
  if (!wslotrect(handle, l, r, o, u)) {
    brk = true;
    return;
  }
  // Text runs from column l + 2 to r - 1: with l = 10 and r = 30 that is 18 columns, 12 to 29.
  const std::int32_t width = std::max<std::int32_t>(0, r - l - 2);
  // Rewrites the texts in the caller's own array, so they stay formatted to this width afterwards.
  for (std::int32_t i = 1; i <= anz; ++i) (*ta)[i].EL = forms((*ta)[i].EL, width);
  const std::int32_t y0 = o + (abs1 ? 1 : 0);
  // Rows y0 + 1 to u - 1 hold entries: o = 5 and u = 15 give 9, or 8 with abs1.
  const std::int32_t w = u - y0 - 1;
  if (w < 1) {
    brk = true;
    return;
  }
  const CurType oldcur = lastcur;
  std::int32_t pa = 0;
  std::int32_t po = std::clamp<std::int32_t>(pos, 1, anz);
  // A start below the first page lands on its last row: entry 12 with w = 9 gives pa = 3, po = 9.
  if (po > w) {
    pa = po - w;
    po = w;
  }
  auto attrof = [&](std::int32_t i) { return (*ta)[i].ZU ? normattr : highattr; };
  auto drawentry = [&](std::int32_t row, std::uint8_t attr) {
    std::int32_t i = pa + row;
    attrtxt(attr);
    fwrt(l + 2, y0 + row, i <= anz ? (*ta)[i].EL : std::string(width, ' '));
  };
  auto drawpage = [&] {
    for (std::int32_t row = 1; row <= w; ++row)
      drawentry(row, pa + row <= anz ? attrof(pa + row) : normattr);
    if (warrows) {
      attrtxt(warrcol);
      fwrt(l, o + 1, pa > 0 ? "\x1e" : "\xb3");
      fwrt(l, u - 1, pa + w < anz ? "\x1f" : "\xb3");
    }
  };
  drawpage();
  bool done = false;
  while (!done) {
    drawentry(po, invattr);
    selp((*ta)[pa + po]);
    taste t;
    get(t, curoff);
    const std::int32_t oldpa = pa;
    const std::int32_t oldpo = po;
    if (t == keydown || t == keytab || t == "2") {
      if (pa + po < anz) {
        if (po < w) ++po;
        else ++pa;
      }
    } else if (t == keyup || t == keystab || t == "8") {
      if (pa + po > 1) {
        if (po > 1) --po;
        else --pa;
      }
    } else if (t == keyhome || t == "7") {
      // Home and End move within the visible page, not the whole list, and step past one
      // highlighted entry at most.
      po = 1;
      if (!(*ta)[pa + po].ZU && pa + po < anz) ++po;
    } else if (t == keyend || t == "1") {
      po = std::min(w, anz - pa);
      if (!(*ta)[pa + po].ZU && po > 1) --po;
    } else if (t == keypgup || t == "9") {
      if (pa == 0) po = 1;
      else pa = std::max<std::int32_t>(0, pa - w);
    } else if (t == keypgdn || t == "3") {
      if (w + pa >= anz) po = anz - pa;
      else pa = std::min(anz - po, w + pa);
    } else if (t == keycpgu || t == keychom) {
      pa = 0;
      po = 1;
    } else if (t == keycpgd || t == keycend) {
      pa = std::max<std::int32_t>(0, anz - w);
      po = anz - pa;
    } else if (t == keycr) {
      brk = false;
      done = true;
    } else if (t == keyesc) {
      brk = true;
      done = true;
    }
    // A scroll repaints the page; otherwise only the row just left loses its inverse colour. The
    // new row is inverted at the top of the loop.
    if (pa != oldpa) drawpage();
    else if (po != oldpo) drawentry(oldpo, attrof(pa + oldpo));
  }
  // Set after Esc too, so the caller must look at brk before using n.
  n = static_cast<std::uint16_t>(pa + po);
  cursor(oldcur);
}

// Each pass carries the greatest remaining text to the end. Whole entries are swapped, so ZU and
// NU travel with their text.
void sort_list(pntslcta pa, std::int32_t anz)
{
  if (pa == nullptr) return;
  anz = std::min<std::int32_t>(anz, 500);
  // An exchange sort that swaps only strictly greater neighbours: stable.
  for (std::int32_t i = anz; i > 1; --i)
    for (std::int32_t j = 1; j < i; ++j)
      if (upper437((*pa)[j].EL) > upper437((*pa)[j + 1].EL)) std::swap((*pa)[j], (*pa)[j + 1]);
}

}  // namespace dunrik
