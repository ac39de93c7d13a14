/*
 * Puts text, fills and saved rectangles on the screen page. Text writes and fills meet in fwrt(),
 * which has the converters brought up to date, converts if needed and passes the bytes to
 * putraw(), where the drawing shift is added. Changing the logical charset only marks the
 * converters stale, and the next write rebuilds them. Saved rectangles go straight to putraw(),
 * since their cells are already in the screen's form. The attribute, cursor, shift and charsets
 * are shared by all callers, so code that changes one for a while has to put it back.
 */
#include "ui/screenoutput.h"

#include <memory>

#include "base/settings.h"
#include "dwlib/charsets/charset_codec.h"
#include "platform/screen.h"
#include "base/resets.h"

namespace dunrik {

std::uint8_t textattr = 7;
std::int32_t wherex = 1;
std::int32_t wherey = 1;

namespace {

TMIMECharsets outputcharset = csCP437;
TMIMECharsets trueoutputcharset = csCP437;
std::unique_ptr<TUTF8Encoder> sourcetoutf8;
std::unique_ptr<TUTF8Decoder> utf8todest;
// True once the converters fit the current pair of charsets; both pointers may still be empty
// then, because equal charsets need none.
bool convertersok = false;
std::int32_t shiftx = 0, shifty = 0;  // where the drawing's coordinates lie on the page

void putraw(std::int32_t x, std::int32_t y, std::string_view s, std::uint8_t attr)
{
  putcells(x + shiftx, y + shifty, s.data(), s.size(), attr);
}

}  // namespace

void fwrt(std::int32_t x, std::int32_t y, std::string_view s)
{
  if (s.empty()) return;
  makeconverters();
  if (!sourcetoutf8 && !utf8todest) {
    putraw(x, y, s, textattr);  // the usual case: no copy
    return;
  }
  putraw(x, y, wrt_convert(s), textattr);
}

void wrt(std::int32_t x, std::int32_t y, std::string_view s)
{
  fwrt(x, y, s);
  // The cursor is neither wrapped nor limited: 5 characters from column 78 leave wherex at 83,
  // even where the text itself went on in the next row.
  gotoxy(x + static_cast<std::int32_t>(s.size()), y);
}

void wrt2(std::string_view s)
{
  fwrt(wherex, wherey, s);
  gotoxy(wherex + static_cast<std::int32_t>(s.size()), wherey);
}

void sdisp(std::uint16_t x, std::uint16_t y, std::string_view s) { fwrt(x, y, s); }

void fillscreenline(std::int32_t x, std::int32_t y, char c, std::int32_t count)
{
  // A negative count would turn into a huge size in the cast below.
  if (count <= 0) return;
  fwrt(x, y, std::string(static_cast<std::size_t>(count), c));
}

void clwin(std::uint16_t l, std::uint16_t r, std::uint16_t o, std::uint16_t u)
{
  // The operands are promoted to int, so r < l gives a count of 0 or less and nothing is drawn.
  for (std::int32_t row = o; row <= u; ++row) fillscreenline(l, row, ' ', r - l + 1);
}

void clrscr()
{
  for (std::int32_t row = 1; row <= screenlines; ++row) fillscreenline(1, row, ' ', screenwidth);
  gotoxy(1, 1);
}

void clreol() { fillscreenline(wherex, wherey, ' ', screenwidth - wherex); }

// Bit 7 comes from color, not from the old attribute: color $0E on $97 gives $1E, so the old bit 7
// is lost. textbackground() keeps it: 1 on $8E gives $9E.
void textcolor(std::uint8_t color) { textattr = (color & 0x8F) | (textattr & 0x70); }

void textbackground(std::uint8_t color) { textattr = static_cast<std::uint8_t>(((color & 7) << 4) | (textattr & 0x8F)); }

void gotoxy(std::int32_t x, std::int32_t y)
{
  wherex = x;
  wherey = y;
  setcursorpos(x + shiftx, y + shifty);
}

void setdrawshift(std::int32_t dx, std::int32_t dy)
{
  shiftx = dx;
  shifty = dy;
  // Moves the hardware cursor along at once; wherex and wherey keep their values, and cells
  // already drawn stay where they are.
  setcursorpos(wherex + shiftx, wherey + shifty);
}

std::int32_t drawshiftx() { return shiftx; }
std::int32_t drawshifty() { return shifty; }

void getscreenchar(std::int32_t x, std::int32_t y, char& c, std::uint16_t& attr)
{
  ScreenCell cell = pagecell(x + shiftx, y + shifty);
  c = static_cast<char>(cell.ch);
  attr = cell.attr;
}

void readscreenrect(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u,
                    std::vector<std::uint8_t>& buffer)
{
  // Cleared before the test, so an empty rectangle does not leave old cells in the buffer.
  buffer.clear();
  if (r < l || u < o) return;
  buffer.reserve(static_cast<std::size_t>(r - l + 1) * (u - o + 1) * 2);
  for (std::int32_t y = o; y <= u; ++y)
    for (std::int32_t x = l; x <= r; ++x) {
      ScreenCell cell = pagecell(x + shiftx, y + shifty);
      buffer.push_back(cell.ch);
      buffer.push_back(cell.attr);
    }
}

void writescreenrect(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u,
                     const std::vector<std::uint8_t>& buffer)
{
  if (r < l || u < o) return;
  const std::size_t width = static_cast<std::size_t>(r - l + 1);
  std::size_t pos = 0;  // cell index into the buffer
  const std::size_t cells = buffer.size() / 2;
  std::string run;
  for (std::int32_t y = o; y <= u && pos < cells; ++y) {
    std::size_t x = 0;
    while (x < width && pos < cells) {
      const std::uint8_t attr = buffer[pos * 2 + 1];
      const std::size_t start = x;
      run.clear();
      // Collects neighbours of equal attribute into one write and stops at the row's end, so
      // attributes 7, 7, 7, 112 in a row make two writes. The first cell always matches, so each
      // round moves pos on.
      while (x < width && pos < cells && buffer[pos * 2 + 1] == attr) {
        run += static_cast<char>(buffer[pos * 2]);
        ++x;
        ++pos;
      }
      textattr = attr;
      putraw(l + static_cast<std::int32_t>(start), y, run, attr);
    }
  }
}

std::string wrt_convert(std::string_view s)
{
  makeconverters();
  std::string out(s);
  // UTF-8 is the middle step: code page 850 to 437 is encoded and then decoded. If either charset
  // is UTF-8 itself, its step has no converter and is skipped.
  if (sourcetoutf8) out = sourcetoutf8->encode(out);
  if (utf8todest) out = utf8todest->decode(out);
  return out;
}

void makeconverters()
{
  if (convertersok) return;
  convertersok = true;
  sourcetoutf8.reset();
  utf8todest.reset();
  if (outputcharset == trueoutputcharset) return;
  if (outputcharset != csUTF8) sourcetoutf8 = createutf8encoder(outputcharset);
  if (trueoutputcharset != csUTF8) utf8todest = createutf8decoder(trueoutputcharset);
}

TMIMECharsets getlogicaloutputcharset() { return outputcharset; }

void setlogicaloutputcharset(TMIMECharsets cs)
{
  outputcharset = cs;
  // The old converters stay until the next makeconverters(), so outputconverting() answers for the
  // previous pair until then.
  convertersok = false;
}

TMIMECharsets getconsoleoutputcharset() { return trueoutputcharset; }

void setconsoleoutputcharset(TMIMECharsets) {}

TMIMECharsets getcharsetfromcp(std::int32_t cp)
{
  switch (cp) {
    case 437: return csCP437;
    case 850: return csCP850;
    case 857: return csCP857;
    case 858: return csCP858;
    case 866: return csCP866;
    case 1250: return csCP1250;
    case 1251: return csCP1251;
    case 1252: return csCP1252;
    case 1255: return csCP1255;
    case 28605: return csISO8859_15;
    case 65000: return csUTF7;
    case 65001: return csUTF8;
  }
  // Relies on the enum listing ISO 8859-1 to 8859-9 in unbroken order: 28595 is four past
  // csISO8859_1. 28605 lies outside this range and has its own case above.
  if (cp >= 28591 && cp <= 28599) return static_cast<TMIMECharsets>(csISO8859_1 + (cp - 28591));
  return csUnknown;
}

TMIMECharsets sysgetconsolecodepage() { return getcharsetfromcp(sysconsolecodepage()); }

void initcharsetsystem() { initcharsetsystem(sysconsolecodepage()); }

void initcharsetsystem(std::int32_t codepage)
{
  outputcharset = csCP437;
  trueoutputcharset = getcharsetfromcp(codepage);
  sourcetoutf8.reset();
  utf8todest.reset();
  convertersok = false;
}

void resetscreenoutput()
{
  textattr = 7;
  // The shift must be cleared before gotoxy(), which adds it when placing the hardware cursor.
  shiftx = shifty = 0;
  gotoxy(1, 1);
  initcharsetsystem();
}

void exitcharsetsystem()
{
  sourcetoutf8.reset();
  utf8todest.reset();
  // Lets a later write build the converters again; the two charsets themselves are kept.
  convertersok = false;
}

bool outputconverting() { return sourcetoutf8 || utf8todest; }

namespace {

const ResetRegistration registeredreset{"ui/screenoutput", resetscreenoutput};

}  // namespace

}  // namespace dunrik
