/*
 * Turns help sources into the bytes of a help file, in three steps that share one Help. readsource
 * converts the lines of a source to code page 437 and files them under the open page, each with
 * its source place in front. finish then strips the places, wraps the lines, collects the cross
 * references and checks limits and page numbers. buildfile lays out header, page records and index
 * without any checks, so it relies on finish having left Help::errors empty. Most problems do not
 * stop the step that finds them, so one run can report several.
 */
#include "helpsource.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cp437.h"
#include "ui/helpformat.h"

namespace helpcomp {

namespace hf = dunrik::helpformat;

namespace {

// Takes digits only, so signs and blanks are refused. The limit of six characters keeps v at
// 999999 or below, far from overflowing an int. v may already be changed when the result is false,
// as with "70000", so callers must test the result first.
bool number(const std::string& s, int& v, int max = 65535)
{
  if (s.empty() || s.size() > 6) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v <= max;
}

std::vector<std::string> words(const std::string& s)
{
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Leaves page pointing at the page that takes the following text lines: a good %page sets it, a
// bad or repeated one sets it to null, other directives leave it alone. The pointer stays valid as
// pages are added because std::map does not move its elements.
void directive(const std::string& line, const std::string& place, Help& help, Page*& page)
{
  const auto w = words(line.substr(1));
  if (w.empty()) return;
  auto err = [&](const std::string& m) { help.errors.push_back(place + ": " + m); };
  // A bad value is reported and leaves the setting as it was. The limit of 200 on width and height
  // lets buildfile write each as one byte.
  auto setnum = [&](int& var, int min, int max) {
    int v = 0;
    if (w.size() != 2 || !number(w[1], v) || v < min || v > max)
      err("%" + w[0] + " needs a number from " + std::to_string(min) + " to " + std::to_string(max));
    else
      var = v;
  };
  if (w[0] == "width") setnum(help.width, 20, 200);
  else if (w[0] == "height") setnum(help.height, 5, 200);
  else if (w[0] == "contents") setnum(help.contents, 1, 65535);
  else if (w[0] == "default") setnum(help.defpage, 1, 65535);
  else if (w[0] == "noheader") help.noheader = true;
  else if (w[0] == "table") help.table = true;
  else if (w[0] == "scramble") help.scrambled = true;
  else if (w[0] == "page") {
    int nr = 0;
    if (w.size() < 2 || !number(w[1], nr) || nr < 1) {
      err("%page needs a page number from 1 to 65535");
      page = nullptr;
      return;
    }
    if (help.pages.count(nr)) {
      err("page " + std::to_string(nr) + " defined twice (first at " + help.pages[nr].place + ")");
      page = nullptr;
      return;
    }
    Page& p = help.pages[nr];
    p.place = place;
    for (std::size_t i = 2; i < w.size(); ++i) {
      const auto eq = w[i].find('=');
      const std::string key = w[i].substr(0, eq);
      int v = 0;
      if (eq == std::string::npos || !number(w[i].substr(eq + 1), v) || (key != "prev" && key != "next"))
        err("unknown page option \"" + w[i] + "\" (prev=N, next=N)");
      else
        (key == "prev" ? p.prev : p.next) = v;
    }
    page = &p;
  } else {
    err("unknown directive %" + w[0]);
  }
}

// Width of a line as the viewer shows it: without the highlight markers,
// a brace escape as one character, the first "#" (or the "\" before it)
// not shown.
int shownwidth(const std::string& s)
{
  // "<<Hi>> {065}" counts 4: H, i, the blank and one for the escape.
  int n = 0;
  bool hash = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((s.compare(i, 2, "<<") == 0 || s.compare(i, 2, ">>") == 0)) {
      ++i;
      continue;
    }
    if (s[i] == '{' && i + 4 < s.size() && s[i + 4] == '}' && isdigit(static_cast<unsigned char>(s[i + 1])) &&
        isdigit(static_cast<unsigned char>(s[i + 2])) && isdigit(static_cast<unsigned char>(s[i + 3])) &&
        s.compare(i + 1, 3, "000") != 0) {
      i += 4;
      ++n;
      continue;
    }
    if (s[i] == '#' && !hash) {
      hash = true;
      continue;
    }
    ++n;
  }
  return n;
}

// A reference "[[words|N]]" at pos: its end, words and target.
bool refat(const std::string& s, std::size_t pos, std::size_t& end, std::string& text, int& target)
{
  if (s.compare(pos, 2, "[[") != 0) return false;
  const auto close = s.find("]]", pos + 2);
  if (close == std::string::npos) return false;
  // The last bar before the close parts words from number, so the words may hold bars themselves:
  // "[[a|b|12]]" gives "a|b" and 12. A bar found before the reference does not count.
  const auto bar = s.rfind('|', close);
  if (bar == std::string::npos || bar < pos + 2) return false;
  if (!number(s.substr(bar + 1, close - bar - 1), target) || target < 1) return false;
  text = s.substr(pos + 2, bar - pos - 2);
  end = close + 2;
  return !text.empty();
}

// One source line into stored lines: references resolved, wrapped at
// blanks to width (a reference is never split), highlights closed at a
// wrap and opened again on the next line.
struct Piece {
  std::string text;
  bool ref = false;
  int target = 0;
};

// Cuts the source into words first, then sets words into line until the next one would exceed
// width. The line numbers of references come from the size of out, so out must hold just the lines
// of this page so far. A malformed reference is reported and the source line adds nothing.
void wrapline(const std::string& src, int width, Page& page, std::vector<std::string>& out,
              const std::string& place, std::vector<std::string>& errors)
{
  std::size_t indent = src.find_first_not_of(' ');
  if (indent == std::string::npos) {
    out.push_back("");
    return;
  }
  // Words, each a list of pieces (text and references glued together),
  // with the blanks that stood before each.
  std::vector<std::vector<Piece>> ws(1);
  std::vector<std::size_t> gaps(1, 0);
  for (std::size_t i = indent; i < src.size();) {
    std::size_t end;
    std::string text;
    int target;
    if (src[i] == ' ') {
      if (!ws.back().empty()) {
        ws.emplace_back();
        gaps.push_back(0);
      }
      ++gaps.back();
      ++i;
      continue;
    }
    if (refat(src, i, end, text, target)) {
      ws.back().push_back({text, true, target});
      i = end;
    } else if (src.compare(i, 2, "[[") == 0 && src.find("]]", i) != std::string::npos) {
      // Reached only when a "]]" follows; a "[[" that is never closed is kept as plain text.
      errors.push_back(place + ": malformed cross reference (write [[words|page]])");
      return;
    } else {
      // Text after a reference gets its own piece but stays in the same word: in "[[Menu|3]]." the
      // full stop cannot wrap away from Menu, nor lengthen the reference.
      if (ws.back().empty() || ws.back().back().ref) ws.back().push_back({});
      ws.back().back().text += src[i++];
    }
  }
  if (ws.back().empty()) {
    ws.pop_back();
    gaps.pop_back();
  }

  auto wordtext = [](const std::vector<Piece>& w) {
    std::string s;
    for (const auto& p : w) s += p.text;
    return s;
  };
  const std::string pad(indent, ' ');
  std::string line = pad;
  std::vector<Ref> linerefs;
  bool open = false;  // a highlight runs on at the end of the line so far
  auto flush = [&] {
    if (open) line += ">>";
    // out does not hold this line yet, so its 1-based number is the size plus one.
    for (auto& r : linerefs) r.line = static_cast<int>(out.size()) + 1;
    page.refs.insert(page.refs.end(), linerefs.begin(), linerefs.end());
    linerefs.clear();
    out.push_back(line);
    line = pad;
    if (open) line += "<<";
  };
  bool empty = true;
  for (std::size_t wi = 0; wi < ws.size(); ++wi) {
    const auto& w = ws[wi];
    const std::string t = wordtext(w);
    const std::string blanks(std::max<std::size_t>(gaps[wi], 1), ' ');
    // The first word of a line is placed whatever its width, so an overlong word overruns the line
    // and is not split.
    if (!empty && shownwidth(line + blanks + t) > width) {
      flush();
      empty = true;
    }
    if (!empty) line += blanks;
    for (const auto& p : w) {
      // The column counts bytes of line, indentation and highlight markers included: after "see "
      // a reference starts at column 5.
      if (p.ref)
        linerefs.push_back({0, static_cast<int>(line.size()) + 1, static_cast<int>(p.text.size()), p.target});
      line += p.text;
      for (std::size_t k = 0; k + 1 < p.text.size(); ++k) {
        if (p.text.compare(k, 2, "<<") == 0) open = true, ++k;
        else if (p.text.compare(k, 2, ">>") == 0) open = false, ++k;
      }
    }
    empty = false;
  }
  // A highlight still open at the end of the source line is closed here. open is cleared before
  // flush, which would otherwise add a second ">>".
  open = open && line.size() > pad.size();
  if (open) line += ">>";
  open = false;
  flush();
}

// A run of three or more blanks becomes kBlanks and a count byte; shorter runs would save nothing
// and are copied. Runs are cut at 255, the most the count byte holds: 300 blanks become runs of
// 255 and 45, four bytes in all.
std::string stored(const std::string& line)
{
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t j = i;
    while (j < line.size() && line[j] == ' ' && j - i < 255) ++j;
    if (j - i >= 3) {
      out += hf::kBlanks;
      out += static_cast<char>(j - i);
      i = j;
    } else {
      out += line[i++];
    }
  }
  return out + hf::kLineEnd;
}

// Low byte first: 0x1234 is stored as 34 12. Higher bits are dropped.
void put16(std::string& s, unsigned v)
{
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& s, unsigned long v)
{
  put16(s, static_cast<unsigned>(v & 0xffff));
  put16(s, static_cast<unsigned>((v >> 16) & 0xffff));
}

}  // namespace

void readsource(const std::string& path, Help& help)
{
  const auto lines = rescomp::readlines(path);
  if (!lines) {
    help.errors.push_back(path + ": cannot read the file");
    return;
  }
  // Starts at null for each file, so a source cannot continue a page that the previous one left
  // open.
  Page* page = nullptr;
  bool skipping = false;  // after a bad %page, until the next one
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const std::string place = path + ":" + std::to_string(i + 1);
    const std::string& l = (*lines)[i];
    if (l.compare(0, 2, "%%") == 0) continue;
    if (!l.empty() && l[0] == '%') {
      directive(l, place, help, page);
      skipping = page == nullptr && l.compare(0, 5, "%page") == 0;
      continue;
    }
    if (!page) {
      if (!skipping && l.find_first_not_of(" \t") != std::string::npos)
        help.errors.push_back(place + ": text before the first %page");
      continue;
    }
    std::string err;
    std::string bytes = rescomp::tocp437text(l, err);
    if (!err.empty()) {
      help.errors.push_back(place + ": " + err);
      continue;
    }
    // stored() writes kLineEnd and kBlanks as codes of its own, so the same bytes in the text
    // could not be told from them.
    for (char c : bytes)
      if (c == hf::kLineEnd || c == hf::kBlanks || c == '\t') {
        help.errors.push_back(place + ": control character in the text (write {007} and the like)");
        bytes.clear();
        break;
      }
    // The source place of each line is kept in front of it until finish().
    page->lines.push_back(place + '\x01' + bytes);
  }
}

void finish(Help& help)
{
  auto& errors = help.errors;
  if (help.defpage == 0) errors.push_back("no %default page");
  auto exists = [&](int nr) { return help.pages.count(nr) > 0; };
  for (auto& [nr, page] : help.pages) {
    while (!page.lines.empty() && page.lines.back().substr(page.lines.back().find('\x01') + 1)
                                          .find_first_not_of(' ') == std::string::npos)
      page.lines.pop_back();
    std::vector<std::string> out;
    for (const std::string& l : page.lines) {
      const auto cut = l.find('\x01');
      const std::string place = l.substr(0, cut);
      const std::string text = l.substr(cut + 1);
      // The title gets 7 columns less, 45 at the default width of 52; if it wraps, its
      // continuation lines keep that limit.
      const bool title = out.empty() && !help.noheader;
      wrapline(text, title ? help.width - 7 : help.width, page, out, place,
               errors);
    }
    page.lines = out;
    const std::string p = "page " + std::to_string(nr) + " (" + page.place + ")";
    if (page.lines.size() > hf::kMaxLines)
      errors.push_back(p + ": more than " + std::to_string(hf::kMaxLines) + " lines");
    if (page.refs.size() > hf::kMaxRefs)
      errors.push_back(p + ": more than " + std::to_string(hf::kMaxRefs) + " cross references");
    std::size_t size = 0;
    for (const auto& l : page.lines) size += stored(l).size();
    if (size > hf::kMaxText) errors.push_back(p + ": text larger than " + std::to_string(hf::kMaxText) + " bytes");
    // buildfile writes column and length as one byte each.
    for (const auto& r : page.refs)
      if (r.column > 255 || r.length > 255)
        errors.push_back(p + ": cross reference beyond column 255");
    for (const auto& r : page.refs)
      if (!exists(r.target)) errors.push_back(p + ": cross reference to missing page " + std::to_string(r.target));
    // 0 stands for no neighbour and is not checked.
    if (page.prev && !exists(page.prev)) errors.push_back(p + ": prev names missing page " + std::to_string(page.prev));
    if (page.next && !exists(page.next)) errors.push_back(p + ": next names missing page " + std::to_string(page.next));
    // An alias is "^^" followed directly by digits, as in "^^12"; a blank between them makes
    // number() fail.
    if (!page.lines.empty() && page.lines[0].compare(0, 2, "^^") == 0) {
      int target = 0;
      if (!number(page.lines[0].substr(2), target) || !exists(target))
        errors.push_back(p + ": alias names no existing page");
    }
  }
  if (help.defpage && !exists(help.defpage)) errors.push_back("the %default page does not exist");
  if (help.contents && !exists(help.contents)) errors.push_back("the %contents page does not exist");
  if (help.pages.size() > 65535) errors.push_back("more than 65535 pages");
}

std::string buildfile(const Help& help)
{
  std::string out = "Help file\r\n\x1a";
  out.resize(hf::kWidthAt, '\0');
  out += static_cast<char>(help.width);
  out += static_cast<char>(help.height);
  put16(out, static_cast<unsigned>(help.pages.size()));
  put16(out, static_cast<unsigned>(help.contents));
  put16(out, static_cast<unsigned>(help.defpage));
  // The index follows the pages, so its offset is not known yet; four zero bytes keep the place
  // until the end.
  const std::size_t indexpos = out.size();
  put32(out, 0);
  out += static_cast<char>(help.noheader ? 1 : 0);
  out += static_cast<char>(help.table ? 1 : 0);
  // The flag is inverted: 1 marks plain text, 0 scrambled.
  out += static_cast<char>(help.scrambled ? 0 : 1);
  std::string index;
  // The map yields pages in ascending order, so the index is sorted by number. A record is 9 bytes
  // of header, 6 for each reference, then the text: 2 references and 100 bytes of text take 121
  // bytes.
  for (const auto& [nr, page] : help.pages) {
    put16(index, static_cast<unsigned>(nr));
    put32(index, out.size());
    std::string text;
    for (const auto& l : page.lines) text += stored(l);
    if (help.scrambled) hf::scramble(text.data(), text.size());
    put16(out, 0);
    put16(out, static_cast<unsigned>(page.prev));
    put16(out, static_cast<unsigned>(page.next));
    put16(out, static_cast<unsigned>(text.size()));
    out += static_cast<char>(page.refs.size());
    for (const auto& r : page.refs) {
      put16(out, static_cast<unsigned>(r.line));
      out += static_cast<char>(r.column);
      out += static_cast<char>(r.length);
      put16(out, static_cast<unsigned>(r.target));
    }
    out += text;
  }
  const unsigned long ipos = out.size();
  for (int k = 0; k < 4; ++k) out[indexpos + k] = static_cast<char>((ipos >> (8 * k)) & 0xff);
  return out + index;
}

}  // namespace helpcomp
