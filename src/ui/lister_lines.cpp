/*
 * Stores line text in big shared blocks and finds it again through one small record per line. Both
 * add() and a set() that needs more room go through store(), which copies the bytes and reports
 * block and offset for the record. The mark shares a word with the length, so a length has to be
 * masked before it is used as one. Replaced text leaves its old bytes behind; clear() alone gives
 * blocks back, which also ends every view handed out.
 */
#include "ui/lister_lines.h"

#include <cassert>
#include <cstring>
#include <stdexcept>

namespace dunrik {

std::string_view ListerLines::operator[](std::int32_t i) const
{
  assert(i >= 0 && i < count());
  const Line& l = record(static_cast<std::size_t>(i));
  return {blocks_[l.block].data.get() + l.offset, l.length & ~kMarkBit};
}

void ListerLines::store(std::string_view text, std::uint32_t& block, std::uint32_t& offset)
{
  // The top bit of the stored length is the mark, so a length that reached it would read as a
  // marked line.
  if (text.size() >= kMarkBit) throw std::length_error("line too long for the list");
  if (text.size() > kBlockSize / 4) {
    // A long line gets a block of its own; the current block stays open
    // for the short lines that follow.
    Block b;
    b.data = std::make_unique_for_overwrite<char[]>(text.size() == 0 ? 1 : text.size());
    b.size = b.used = text.size();
    std::memcpy(b.data.get(), text.data(), text.size());
    blocks_.push_back(std::move(b));
    block = static_cast<std::uint32_t>(blocks_.size() - 1);
    offset = 0;
    return;
  }
  if (blocks_.empty() || blocks_[current_].size - blocks_[current_].used < text.size()) {
    const std::size_t size = blocks_.empty()                               ? kFirstBlockSize
                             : blocks_[current_].size < kSecondBlockSize ? kSecondBlockSize
                                                                         : kBlockSize;
    Block b;
    b.data = std::make_unique_for_overwrite<char[]>(size);
    b.size = size;
    blocks_.push_back(std::move(b));
    current_ = blocks_.size() - 1;
  }
  Block& b = blocks_[current_];
  std::memcpy(b.data.get() + b.used, text.data(), text.size());
  block = static_cast<std::uint32_t>(current_);
  offset = static_cast<std::uint32_t>(b.used);
  b.used += text.size();
}

void ListerLines::add(std::string_view line)
{
  Line l{};
  store(line, l.block, l.offset);
  l.length = static_cast<std::uint32_t>(line.size());
  if (count_ % kRecordsPerChunk == 0) records_.push_back(std::make_unique_for_overwrite<Line[]>(kRecordsPerChunk));
  record(count_++) = l;
}

void ListerLines::set(std::int32_t i, std::string_view line)
{
  assert(i >= 0 && i < count());
  Line& l = record(static_cast<std::size_t>(i));
  // Set aside because the length word is written anew below.
  const std::uint32_t mark = l.length & kMarkBit;
  const std::uint32_t oldlength = l.length & ~kMarkBit;
  char* at = blocks_[l.block].data.get() + l.offset;
  // The new text may be a view of these same bytes, hence memmove. Longer text goes elsewhere and
  // the old bytes lie unused until clear().
  if (line.size() <= oldlength) {
    // In place: a text of the same length (ROT13, say) costs nothing.
    std::memmove(at, line.data(), line.size());
  } else {
    store(line, l.block, l.offset);
  }
  l.length = static_cast<std::uint32_t>(line.size()) | mark;
}

bool ListerLines::marked(std::int32_t i) const
{
  assert(i >= 0 && i < count());
  return (record(static_cast<std::size_t>(i)).length & kMarkBit) != 0;
}

void ListerLines::setmark(std::int32_t i, bool mark)
{
  assert(i >= 0 && i < count());
  std::uint32_t& length = record(static_cast<std::size_t>(i)).length;
  length = mark ? length | kMarkBit : length & ~kMarkBit;
}

void ListerLines::clear()
{
  records_.clear();
  records_.shrink_to_fit();
  count_ = 0;
  blocks_.clear();
  current_ = 0;
}

std::size_t ListerLines::memoryused() const
{
  // Counts what is reserved, not what is filled: whole chunks and whole blocks, including their
  // unused ends.
  std::size_t n = records_.capacity() * sizeof(records_[0]) + records_.size() * kRecordsPerChunk * sizeof(Line) +
                  blocks_.capacity() * sizeof(Block);
  for (const Block& b : blocks_) n += b.size;
  return n;
}

}  // namespace dunrik
