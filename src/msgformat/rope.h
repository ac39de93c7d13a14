// The rope: an in-memory byte content kept as a tree of reference-counted
// pieces, and TRopeStream, a byte stream over such a content.
//
// Appending copies new bytes once into a large leaf and never moves what was
// written before; a whole content is shared between streams at the cost of
// one reference, and a shared piece (count above 1) is never changed in
// place: changes build new nodes around it.
//
// Ownership: every node returned by an alloc_* routine carries one reference
// owned by the caller. Routines documented as "taking over" a reference do
// so only when they succeed; when an allocation fails they throw
// std::bad_alloc and the caller still owns what it handed in. TRopeNodeRef
// holds one reference and drops it when it goes out of scope.
//
// Sizes and positions handed to the node routines are 32-bit signed, so a
// rope holds at most 2,147,483,647 bytes; a larger size throws
// std::out_of_range. Nothing here is thread-safe: a rope and the streams
// sharing it belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "dwlib/stream.h"

namespace dunrik {

enum class TRopeNodeType : uint8_t {
  rntEmpty = 0,
  rntLeaf = 1,
  rntConcat = 2,
  rntSubstring = 3,
  rntFill = 4,
};

struct TRopeNode;
using TRopeNodeP = TRopeNode*;

// One piece of a rope. Only the fields of its kind are used.
struct TRopeNode {
  int32_t ReferenceCount = 0;  // holders: streams, concat and substring nodes
  int64_t Size = 0;            // content bytes the node stands for
  int32_t Depth = 0;  // concat: max of children; substring: source + 1
  TRopeNodeType NodeType = TRopeNodeType::rntEmpty;
  // leaf: the content is the first Size bytes of Data (capacity MaxSize)
  int64_t MaxSize = 0;
  std::unique_ptr<uint8_t[]> Data;
  // concat: Left's content followed by Right's
  TRopeNodeP Left = nullptr;
  TRopeNodeP Right = nullptr;
  // substring: Size bytes of Source's content from StartPos on
  TRopeNodeP Source = nullptr;
  int64_t StartPos = 0;
  // fill: Size copies of FillValue
  uint8_t FillValue = 0;
};

// The largest content a rope holds.
inline constexpr int64_t rope_max_size = 2147483647;
// Capacity of a leaf made for written bytes (or the write's size if larger).
inline constexpr int64_t rope_leaf_capacity = 262144;
// Pieces up to this size (inclusive) are merged into flat leaves.
inline constexpr int64_t rope_merge_limit = 65536;

// A new empty node.
TRopeNodeP alloc_node();
// A fill node: size copies of fillvalue (a negative size counts as 0).
TRopeNodeP alloc_fill_node(int64_t size, uint8_t fillvalue);
// A concat node; takes over the references to both children.
TRopeNodeP alloc_concat_node(TRopeNodeP left, TRopeNodeP right);
// A substring node over source's content from startpos on (clamped to the
// source), at most count bytes in the second form; takes over the reference
// to source.
TRopeNodeP alloc_substr_node(TRopeNodeP source, int64_t startpos);
TRopeNodeP alloc_substr_node(TRopeNodeP source, int64_t startpos,
                             int64_t count);
void addref_node(TRopeNodeP node);
// Drops one reference and frees the node (and its children's references)
// at zero. A null node is ignored.
void release_node(TRopeNodeP node);

// Copies at most count content bytes from position start of node into
// buffer; returns how many (0 at or beyond the end).
int32_t read_node(TRopeNodeP node, int32_t start, void* buffer, int32_t count);
// Puts count bytes into the content at start, replacing node by a new tree
// where needed. Only start 0 (overwrite, or insert in front when insert is
// set) and start == the size (append) are allowed; an empty node also takes
// any start >= 0 and is filled with zero bytes up to it. Any other start
// throws std::invalid_argument and a result above rope_max_size throws
// std::out_of_range; either way node is left as it was.
void write_node(TRopeNodeP& node, int32_t start, const void* buffer,
                int32_t count, bool insert);
// Simplifies the tree in place (merges small pieces into flat leaves);
// full also treats concat nodes. The content is unchanged.
void optimise_node(TRopeNodeP& node, bool full);

// A picture of the tree, one line per node.
std::vector<std::string> node_dump(std::string_view prefix,
                                   std::string_view indent, TRopeNodeP node);
// Writes node_dump to the debug log (badge "dwrope", level 5).
void debug_out_node(std::string_view prefix, std::string_view indent,
                    TRopeNodeP node);

// Holds one reference to a node and drops it on destruction.
class TRopeNodeRef {
 public:
  TRopeNodeRef() = default;
  // Takes over the reference the caller holds.
  explicit TRopeNodeRef(TRopeNodeP node) : node_(node) {}
  TRopeNodeRef(TRopeNodeRef&& other) noexcept : node_(other.take()) {}
  TRopeNodeRef& operator=(TRopeNodeRef&& other) noexcept;
  TRopeNodeRef(const TRopeNodeRef&) = delete;
  TRopeNodeRef& operator=(const TRopeNodeRef&) = delete;
  ~TRopeNodeRef() { release_node(node_); }

  TRopeNodeP get() const { return node_; }
  TRopeNodeP operator->() const { return node_; }
  // The held pointer itself, for routines that replace the node.
  TRopeNodeP& slot() { return node_; }
  // Gives the reference to the caller.
  TRopeNodeP take()
  {
    TRopeNodeP n = node_;
    node_ = nullptr;
    return n;
  }

 private:
  TRopeNodeP node_ = nullptr;
};

// An in-memory byte stream whose content is a rope. Writes are accepted at
// position 0 (overwriting) and at the end of the content (appending); a
// write anywhere else throws std::invalid_argument. Every change of
// position simplifies the tree, so reads after a rewind walk short trees.
// Streams made from one another share their content; a change to one
// never shows in another.
class TRopeStream : public TStream {
 public:
  static constexpr int sofrombeginning = 0;
  static constexpr int sofromcurrent = 1;
  static constexpr int sofromend = 2;

  TRopeStream();
  // Shares source's content and copies its position.
  explicit TRopeStream(const TRopeStream& source);
  TRopeStream& operator=(const TRopeStream&) = delete;
  ~TRopeStream() override;

  // Takes source's content (shared) and position; assigning a stream to
  // itself changes nothing.
  void assign(const TRopeStream& source);

  // Reads at most count bytes at the position and advances it.
  int32_t read(void* buffer, int32_t count) override;
  // Writes count bytes at the position (0 or the end) and advances it;
  // returns count.
  int32_t write(const void* buffer, int32_t count) override;
  // Moves to offset from the origin, clamped to 0 .. size; returns the new
  // position. A move simplifies the tree first.
  int64_t seek(int64_t offset, int origin) override;
  // Truncates (keeping the first bytes) or extends with zero bytes; the
  // position stays where it is.
  void setsize(int64_t newsize) override;
  int64_t size() override { return static_cast<const TRopeStream*>(this)->size(); }
  int64_t size() const;
  int64_t position() const;
  void setposition(int64_t pos) { seek(pos, sofrombeginning); }
  // Simplifies the whole tree and logs it before and after.
  void optimise();

  // The root node, for inspection; lives until the next change.
  TRopeNodeP root() const { return froot_; }

 private:
  TRopeNodeP froot_;  // never null: an empty stream holds an empty node
  int64_t fposition_ = 0;
};

}  // namespace dunrik
