/*
 * Turns numbered UTF-8 source lines into a binary resource image in two stages. readsource checks
 * lines and gathers them in the Sources map; calling it for several files with the same map
 * catches numbers defined twice across files. buildfile then packs the map, in number order, into
 * blocks behind a fixed 208-byte head. Problems are collected in lists, so one run can report
 * several. buildfile returns nothing if its list holds any error, even one that was there before
 * the call.
 */
#include "source.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "cp437.h"

namespace rescomp {

namespace {

constexpr int kMaxBlocks = 4;
constexpr size_t kMaxEntries = 4096;
constexpr size_t kMaxContSize = 65301;
constexpr int kMaxNumber = 32767;
constexpr int kMaxLineNumber = 65535;
constexpr size_t kMaxTextLen = 255;  // the program shows no more of a text
constexpr size_t kHeaderSize = 128;

// Only a "#" in the very first column counts; an indented one is taken as content.
bool ignorable(const std::string& line)
{
  return line.empty() || line[0] == '#' ||
         line.find_first_not_of(" \t") == std::string::npos;
}

// Reads the decimal number at pos; nothing when there is none or it is
// larger than max.
std::optional<int> number(const std::string& s, size_t& pos, int max)
{
  const size_t start = pos;
  long v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + (s[pos] - '0');
    // Testing after each digit keeps v small, so a long run of digits cannot overflow it.
    if (v > max) return std::nullopt;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return static_cast<int>(v);
}

// Appends the low byte first: 513 becomes 01 02. Higher bits are dropped, so callers must keep v
// within 65535.
void put16(std::string& out, size_t v)
{
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}

// Overwrites bytes that must already exist in out; it never extends the string.
void set16(std::string& out, size_t pos, size_t v)
{
  out[pos] = static_cast<char>(v & 0xFF);
  out[pos + 1] = static_cast<char>(v >> 8 & 0xFF);
}

void set32(std::string& out, size_t pos, size_t v)
{
  set16(out, pos, v & 0xFFFF);
  set16(out, pos + 2, v >> 16 & 0xFFFF);
}

}  // namespace

void readsource(const std::string& path, Sources& src)
{
  const auto lines = readlines(path);
  if (!lines) {
    src.errors.push_back(path + ": cannot read the file");
    return;
  }
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string& line = (*lines)[i];
    if (ignorable(line)) continue;
    const Place place{path, static_cast<int>(i + 1)};
    auto fail = [&](const std::string& msg) { src.errors.push_back(place.str() + ": " + msg); };
    size_t pos = 0;
    const auto nr = number(line, pos, kMaxNumber);
    if (!nr || *nr < 1) {
      fail("a line must start with a text number from 1 to 32767");
      continue;
    }
    std::optional<int> lnr;
    if (pos < line.size() && line[pos] == '.') {
      ++pos;
      lnr = number(line, pos, kMaxLineNumber);
      if (!lnr) {
        fail("expected a line number from 0 to 65535 after \"" + std::to_string(*nr) + ".\"");
        continue;
      }
    }
    // A bare number such as "12" passes and gives an empty text, while "12x" is refused.
    if (pos < line.size() && line[pos] != ' ') {
      fail("expected a blank after the number");
      continue;
    }
    std::string err;
    std::string bytes = tocp437text(pos < line.size() ? std::string_view(line).substr(pos + 1)
                                                     : std::string_view(),
                                    err);
    if (!err.empty()) {
      fail(err);
      continue;
    }
    if (bytes.size() > kMaxTextLen) {
      fail(std::to_string(bytes.size()) + " bytes of text, more than the 255 the program shows");
      continue;
    }
    // The entry is created only once the line has passed its own checks, so a rejected line leaves
    // no empty entry to clash with a later, correct one.
    auto [it, fresh] = src.entries.try_emplace(*nr);
    Entry& e = it->second;
    if (fresh) {
      e.split = lnr.has_value();
      e.place = place;
    } else if (e.split != lnr.has_value()) {
      fail("number " + std::to_string(*nr) + " is both a text and a split page (see " +
           e.place.str() + ")");
      continue;
    }
    if (!lnr) {
      if (!fresh) {
        fail("text " + std::to_string(*nr) + " defined twice: " + e.place.str() + " and " +
             place.str());
        continue;
      }
      e.text = Text{std::move(bytes), place};
    } else {
      // The first definition stays in the map; a repeat is only reported.
      auto [lit, lfresh] = e.lines.try_emplace(*lnr, Text{std::move(bytes), place});
      if (!lfresh)
        fail("line " + std::to_string(*nr) + "." + std::to_string(*lnr) + " defined twice: " +
             lit->second.place.str() + " and " + place.str());
    }
  }
}

std::vector<std::string> readheader(const std::string& path, std::vector<std::string>& errors)
{
  std::vector<std::string> out;
  const auto lines = readlines(path);
  if (!lines) {
    errors.push_back(path + ": cannot read the file");
    return out;
  }
  size_t total = 0;
  for (size_t i = 0; i < lines->size(); ++i) {
    if (ignorable((*lines)[i])) continue;
    std::string err;
    std::string bytes = tocp437text((*lines)[i], err);
    if (!err.empty()) errors.push_back(path + ":" + std::to_string(i + 1) + ": " + err);
    // The 2 is for the CR LF that buildfile puts after each line.
    total += bytes.size() + 2;
    // A line that failed to convert is still added, as an empty string, so it does not cause a
    // wrong line count as well.
    out.push_back(std::move(bytes));
  }
  if (out.size() != 3)
    errors.push_back(path + ": a header has three lines (the third names the language), not " +
                     std::to_string(out.size()));
  else if (total > kHeaderSize)
    errors.push_back(path + ": the header lines take " + std::to_string(total) +
                     " bytes with their line ends, more than 128");
  return out;
}

std::string pagebytes(const std::map<int, Text>& lines)
{
  std::string out;
  put16(out, lines.size());
  size_t off = 0;
  for (const auto& [nr, text] : lines) {
    put16(out, static_cast<size_t>(nr));
    put16(out, off);
    off += text.bytes.size();
  }
  for (const auto& [nr, text] : lines) out += text.bytes;
  return out;
}

std::string buildfile(const Sources& src, const std::vector<std::string>& header,
                      std::vector<std::string>& errors)
{
  struct Item {
    int nr;
    bool split;
    std::string bytes;
  };
  struct Block {
    std::vector<Item> items;
    size_t contsize = 0;
  };
  std::vector<Block> blocks(1);
  for (const auto& [nr, e] : src.entries) {
    Item item{nr, e.split, e.split ? pagebytes(e.lines) : e.text.bytes};
    // This limit also covers the 16-bit offsets inside a split page: a page that passes is too
    // short for them to wrap.
    if (item.bytes.size() > kMaxContSize) {
      errors.push_back(e.place.str() + ": page " + std::to_string(nr) + " takes " +
                       std::to_string(item.bytes.size()) +
                       " bytes, more than the 65301 of a block");
      continue;
    }
    // Items stay in ascending order and earlier blocks are not revisited. With 65000 bytes used,
    // an item of 400 would make 65400, so it opens a new block.
    if (blocks.back().items.size() == kMaxEntries ||
        blocks.back().contsize + item.bytes.size() > kMaxContSize)
      blocks.emplace_back();
    blocks.back().contsize += item.bytes.size();
    blocks.back().items.push_back(std::move(item));
  }
  if (blocks.size() > kMaxBlocks) {
    size_t total = 0;
    for (const Block& b : blocks) total += b.contsize;
    errors.push_back("the texts need " + std::to_string(blocks.size()) +
                     " blocks, more than the 4 of a resource file (" +
                     std::to_string(src.entries.size()) + " numbers, " + std::to_string(total) +
                     " bytes; a block holds 4096 numbers and 65301 bytes)");
  }
  if (!errors.empty()) return {};

  std::string out;
  for (const std::string& l : header) out += l + "\r\n";
  if (out.size() < kHeaderSize) out += '\x1A';  // end of the text part
  // Reserves the whole head: 128 bytes for the header text, 16 that start with the block count,
  // and four 16-byte block records, used or not. The first block therefore starts at 208.
  out.resize(144 + 4 * 16, '\0');
  set16(out, 128, blocks.size());
  for (size_t b = 0; b < blocks.size(); ++b) {
    const Block& block = blocks[b];
    const size_t h = 144 + 16 * b;
    set16(out, h, block.items.size());
    // Must be taken before anything of this block is appended, since the current size is where its
    // item table will begin.
    set32(out, h + 2, out.size());
    set16(out, h + 6, block.contsize);
    // The last item has the block's highest number, because the map is walked in order.
    set16(out, h + 8, block.items.empty() ? 0 : block.items.back().nr);
    size_t off = 0;
    for (const Item& item : block.items) {
      // Numbers end at 32767, which leaves the top bit free to mark a split page: page 5 is stored
      // as 8005h.
      put16(out, static_cast<size_t>(item.nr) | (item.split ? 0x8000u : 0u));
      put16(out, off);
      off += item.bytes.size();
    }
    for (const Item& item : block.items) out += item.bytes;
  }
  return out;
}

}  // namespace rescomp
