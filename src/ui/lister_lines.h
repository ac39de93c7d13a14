// The lines of a list viewer with a mark per line, kept compactly: the
// bytes of all lines go into large shared blocks and each line is a small
// record (block, offset, length and its mark), so that a text of many
// megabytes costs little more than its own size. Memory is taken as the
// lines come and never moved: fresh memory costs a page fault at its
// first touch (on some machines tens of microseconds per 4 KB), so that a
// list that grew by copying would stall once per doubling, and a large
// block for a few lines would cost the system a mapping and its faults.
//
// A line is handed out as a string_view into the block that holds it. It
// stays valid until that line is replaced or the list is cleared; adding
// lines never moves existing ones.
// Lines are numbered from 0. Indexes outside the list are the caller's
// error (checked by assertion only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

class ListerLines {
 public:
  ListerLines() = default;
  ListerLines(const ListerLines&) = delete;
  ListerLines& operator=(const ListerLines&) = delete;

  std::int32_t count() const { return static_cast<std::int32_t>(count_); }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](std::int32_t i) const;

  // Appends an unmarked line.
  void add(std::string_view line);
  // Replaces the text of line i; its mark stays.
  void set(std::int32_t i, std::string_view line);
  bool marked(std::int32_t i) const;
  void setmark(std::int32_t i, bool mark);
  void clear();
  // Room for n lines in all (a hint; nothing is added).
  void reserve(std::int32_t n) { records_.reserve(static_cast<std::size_t>(n) / kRecordsPerChunk + 1); }

  // Bytes held for lines and records (for measurements).
  std::size_t memoryused() const;

 private:
  struct Line {
    std::uint32_t block;
    std::uint32_t offset;
    std::uint32_t length;  // top bit: the mark
  };
  static constexpr std::uint32_t kMarkBit = 0x80000000u;
  // The first blocks are small (a page of a text's end, a short list), the
  // rest large.
  static constexpr std::size_t kFirstBlockSize = std::size_t{16} << 10;
  static constexpr std::size_t kSecondBlockSize = std::size_t{64} << 10;
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  // The records, in chunks of a fixed count.
  static constexpr std::size_t kRecordsPerChunk = 1024;

  // A block's bytes are not zero-filled: only the first used ones are
  // read, and each of them was written first.
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t used = 0;
  };

  Line& record(std::size_t i) { return records_[i / kRecordsPerChunk][i % kRecordsPerChunk]; }
  const Line& record(std::size_t i) const { return records_[i / kRecordsPerChunk][i % kRecordsPerChunk]; }

  // Copies text into a block; the block and offset that now hold it.
  void store(std::string_view text, std::uint32_t& block, std::uint32_t& offset);

  std::vector<Block> blocks_;
  std::size_t current_ = 0;  // the block that takes short lines
  std::vector<std::unique_ptr<Line[]>> records_;
  std::size_t count_ = 0;
};

}  // namespace dunrik
