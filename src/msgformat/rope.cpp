/*
 * Keeps byte contents as trees of counted nodes, with TRopeStream on top. Stream writes go to
 * write_node, which extends an unshared leaf in place or hangs the old tree under a new concat
 * node; stream reads go to read_node, which walks down to leaves and fills. A seek that changes
 * the position runs optimise_node, which folds small pieces together. Writing and optimising
 * decide by ReferenceCount whether a node may be altered, so a holder that is not counted would
 * see its content change.
 */
#include "msgformat/rope.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/debug.h"

namespace dunrik {

namespace {

constexpr std::string_view badge = "dwrope";

// A node that is not yet part of a tree: freed without touching children
// when building a tree fails half-way.
using NodeShell = std::unique_ptr<TRopeNode>;

NodeShell new_shell(TRopeNodeType type)
{
  auto n = std::make_unique<TRopeNode>();
  n->ReferenceCount = 1;
  n->NodeType = type;
  return n;
}

// Tests only the upper bound: 2147483647 itself is allowed, and a negative size passes.
void check_size(int64_t size)
{
  if (size > rope_max_size)
    throw std::out_of_range("rope size " + std::to_string(size) +
                            " above 2147483647");
}

// A leaf without content, of the given capacity.
TRopeNodeP new_leaf(int64_t capacity)
{
  // The bytes are allocated before the node, so unique_ptr frees them if the node cannot be had.
  // They start uninitialised; Size must never cover more than has been copied in.
  auto data = std::make_unique_for_overwrite<uint8_t[]>(
      static_cast<size_t>(capacity));
  NodeShell n = new_shell(TRopeNodeType::rntLeaf);
  n->MaxSize = capacity;
  n->Data = std::move(data);
  return n.release();
}

// A new leaf holding a copy of written bytes; its capacity leaves room for
// further appends.
TRopeNodeP data_leaf(const void* buffer, int32_t count)
{
  // A write of 10 bytes gets a leaf with room for 262144; one of 300000 bytes gets exactly that,
  // with no room for a further append.
  TRopeNodeP n = new_leaf(std::max<int64_t>(rope_leaf_capacity, count));
  std::memcpy(n->Data.get(), buffer, static_cast<size_t>(count));
  n->Size = count;
  return n;
}

// The wiring steps below cannot fail: they take the references handed in.
TRopeNodeP wire_concat(NodeShell shell, TRopeNodeP left, TRopeNodeP right)
{
  TRopeNodeP n = shell.release();
  n->Left = left;
  n->Right = right;
  // The sum is not checked here: callers run check_size first, unless the total stays the same as
  // before.
  n->Size = left->Size + right->Size;
  n->Depth = std::max(left->Depth, right->Depth);
  return n;
}

TRopeNodeP wire_substr(NodeShell shell, TRopeNodeP source, int64_t startpos,
                       int64_t count)
{
  // Clamping keeps the range inside the source, which read_node relies on. With a source of 10
  // bytes, startpos 7 and count 10 become 7 and 3.
  startpos = std::clamp<int64_t>(startpos, 0, source->Size);
  TRopeNodeP n = shell.release();
  n->Source = source;
  n->StartPos = startpos;
  n->Size = std::clamp<int64_t>(count, 0, source->Size - startpos);
  n->Depth = source->Depth + 1;
  return n;
}

// Frees a concat node whose children's references have been passed on.
void free_concat_shell(TRopeNodeP n)
{
  n->Left = nullptr;
  n->Right = nullptr;
  delete n;
}

// Narrows a size or position for the 32-bit node routines; the value survives because contents are
// held to rope_max_size.
int32_t to_count(int64_t n)
{
  return static_cast<int32_t>(n);
}

std::string hexaddr(const void* p)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08" PRIXPTR,
                reinterpret_cast<uintptr_t>(p));
  return buf;
}

// Adds the line of n, then those of its children, depth first. The prefix stands before the node's
// own line, the indent before everything below it; a left child gets a bar in its indent so that
// the branch to its right sibling is drawn through.
void dump(std::vector<std::string>& out, std::string_view prefix,
          std::string_view indent, TRopeNodeP n)
{
  std::string line(prefix);
  if (n == nullptr) {
    out.push_back(line + "no node");
    return;
  }
  switch (n->NodeType) {
    case TRopeNodeType::rntEmpty:
      line += "empty node";
      break;
    case TRopeNodeType::rntLeaf:
      line += "leaf node: " + std::to_string(n->Size) + " bytes";
      break;
    case TRopeNodeType::rntFill:
      line += "fill node: " + std::to_string(n->Size) + " bytes";
      break;
    case TRopeNodeType::rntSubstring:
      line += "substring node: " + std::to_string(n->Size) + " bytes";
      break;
    case TRopeNodeType::rntConcat:
      line += "concat node: " + std::to_string(n->Left->Size) + " + " +
              std::to_string(n->Right->Size) + " bytes";
      break;
  }
  out.push_back(line + " (address 0x" + hexaddr(n) + ")");
  const std::string ind(indent);
  if (n->NodeType == TRopeNodeType::rntSubstring) {
    dump(out, ind + " \\- ", ind + "     ", n->Source);
  } else if (n->NodeType == TRopeNodeType::rntConcat) {
    dump(out, ind + " +- ", ind + " |   ", n->Left);
    dump(out, ind + " \\- ", ind + "     ", n->Right);
  }
}

// Such a leaf may be changed in place, provided the nodes above it are unshared too; the callers
// see to that.
bool unshared_leaf(TRopeNodeP n)
{
  return n->NodeType == TRopeNodeType::rntLeaf && n->ReferenceCount == 1;
}

bool unshared_concat(TRopeNodeP n)
{
  return n->NodeType == TRopeNodeType::rntConcat && n->ReferenceCount == 1;
}

int64_t room(TRopeNodeP leaf)
{
  return leaf->MaxSize - leaf->Size;
}

// Appends to an unshared leaf that has the room.
void append_to_leaf(TRopeNodeP leaf, const void* buffer, int32_t count)
{
  std::memcpy(leaf->Data.get() + leaf->Size, buffer,
              static_cast<size_t>(count));
  leaf->Size += count;
}

// Expects an unshared concat node. The cases are tried from top to bottom, and the children are
// only entered when no merge fits. Afterwards node may point to a different node, which then
// carries the caller's reference.
void optimise_concat(TRopeNodeP& node, bool full)
{
  TRopeNodeP l = node->Left;
  TRopeNodeP r = node->Right;
  if (l->Size == 0 && r->Size == 0) {
    node->Left = nullptr;
    node->Right = nullptr;
    node->NodeType = TRopeNodeType::rntEmpty;
    node->Size = 0;
    node->Depth = 0;
    release_node(l);
    release_node(r);
  } else if (l->Size == 0 || r->Size == 0) {
    // The concat's reference to the non-empty child passes to node, so only the empty child is
    // released.
    TRopeNodeP keep = l->Size == 0 ? r : l;
    free_concat_shell(node);
    node = keep;
    release_node(keep == r ? l : r);
  } else if (l->NodeType == TRopeNodeType::rntFill &&
             r->NodeType == TRopeNodeType::rntFill &&
             l->FillValue == r->FillValue) {
    // Size already holds the sum of both fills and stays as it is.
    node->Left = nullptr;
    node->Right = nullptr;
    node->NodeType = TRopeNodeType::rntFill;
    node->FillValue = l->FillValue;
    node->Depth = 0;
    release_node(l);
    release_node(r);
  } else if (unshared_leaf(l) && room(l) >= r->Size) {
    // The left leaf has a count of 1, so r cannot be the same node and the copy never overlaps.
    read_node(r, 0, l->Data.get() + l->Size, to_count(r->Size));
    l->Size += r->Size;
    free_concat_shell(node);
    node = l;
    release_node(r);
  } else if (unshared_leaf(r) && room(r) >= l->Size &&
             l->Size <= rope_merge_limit) {
    // The left content has to go in front, so the right bytes move up first. With 100 bytes left
    // and 5000 right, the right ones go to 100..5099 and the left ones then fill 0..99.
    uint8_t* data = r->Data.get();
    std::memmove(data + l->Size, data, static_cast<size_t>(r->Size));
    read_node(l, 0, data, to_count(l->Size));
    r->Size += l->Size;
    free_concat_shell(node);
    node = r;
    release_node(l);
  } else if (l->Size + r->Size <= rope_merge_limit) {
    const int64_t total = l->Size + r->Size;
    // Allocated before the node is altered, so a failure leaves the concat intact. The capacity is
    // just the total, so a later append needs a new leaf.
    auto data = std::make_unique_for_overwrite<uint8_t[]>(
        static_cast<size_t>(total));
    read_node(l, 0, data.get(), to_count(l->Size));
    read_node(r, 0, data.get() + l->Size, to_count(r->Size));
    node->Left = nullptr;
    node->Right = nullptr;
    node->NodeType = TRopeNodeType::rntLeaf;
    node->Data = std::move(data);
    node->MaxSize = total;
    node->Depth = 0;
    release_node(l);
    release_node(r);
  } else {
    // Too large to merge, so each half is simplified by itself. That can replace the children,
    // hence the depth is worked out again.
    optimise_node(node->Left, full);
    optimise_node(node->Right, full);
    node->Depth = std::max(node->Left->Depth, node->Right->Depth);
  }
}

// Shortens the way from a substring node to its bytes. Each round moves the source down by one
// concat, until the node turns into a fill or a leaf or can go no further; the half left behind
// loses a holder and can be freed.
void optimise_substr(TRopeNodeP& node)
{
  for (;;) {
    TRopeNodeP src = node->Source;
    if (src->NodeType == TRopeNodeType::rntFill) {
      // Any piece of a fill is a fill of the same value, so StartPos no longer matters. The value
      // must be read before src is released, which may free it.
      node->Source = nullptr;
      node->StartPos = 0;
      node->NodeType = TRopeNodeType::rntFill;
      node->FillValue = src->FillValue;
      node->Depth = 0;
      release_node(src);
      return;
    }
    if (node->Size <= rope_merge_limit) {
      // Copying a small piece out ends its hold on the source; otherwise a few bytes could keep a
      // large tree in memory.
      TRopeNodeRef leaf(new_leaf(node->Size));
      read_node(node, 0, leaf->Data.get(), to_count(node->Size));
      leaf->Size = node->Size;
      release_node(node);
      node = leaf.take();
      return;
    }
    if (!unshared_concat(src))
      return;
    TRopeNodeP half;
    const int64_t leftsize = src->Left->Size;
    // With halves of 100000 and 200000 bytes, a substring of 120000 bytes from 150000 lies in the
    // right half, from 50000 on.
    if (node->StartPos >= leftsize) {
      half = src->Right;
      node->StartPos -= leftsize;
    } else if (node->StartPos + node->Size <= leftsize) {
      half = src->Left;
    } else {
      // Spanning both halves: left as it is; reads walk through the concat.
      return;
    }
    // Must come before src is released: src is unshared and goes away, and could take half with
    // it.
    addref_node(half);
    node->Source = half;
    node->Depth = half->Depth + 1;
    release_node(src);
  }
}

}  // namespace

// The old node is released first, so moving a reference onto itself has to be caught; it would
// release the node it is meant to keep.
TRopeNodeRef& TRopeNodeRef::operator=(TRopeNodeRef&& other) noexcept
{
  if (this != &other) {
    release_node(node_);
    node_ = other.take();
  }
  return *this;
}

TRopeNodeP alloc_node()
{
  return new_shell(TRopeNodeType::rntEmpty).release();
}

TRopeNodeP alloc_fill_node(int64_t size, uint8_t fillvalue)
{
  check_size(size);
  NodeShell n = new_shell(TRopeNodeType::rntFill);
  n->Size = std::max<int64_t>(size, 0);
  n->FillValue = fillvalue;
  return n.release();
}

TRopeNodeP alloc_concat_node(TRopeNodeP left, TRopeNodeP right)
{
  if (left == nullptr || right == nullptr)
    throw std::invalid_argument("rope concat of a missing node");
  check_size(left->Size + right->Size);
  return wire_concat(new_shell(TRopeNodeType::rntConcat), left, right);
}

TRopeNodeP alloc_substr_node(TRopeNodeP source, int64_t startpos)
{
  if (source == nullptr)
    throw std::invalid_argument("rope substring of a missing node");
  return alloc_substr_node(source, startpos, source->Size);
}

TRopeNodeP alloc_substr_node(TRopeNodeP source, int64_t startpos,
                             int64_t count)
{
  if (source == nullptr)
    throw std::invalid_argument("rope substring of a missing node");
  return wire_substr(new_shell(TRopeNodeType::rntSubstring), source, startpos,
                     count);
}

void addref_node(TRopeNodeP node)
{
  if (node != nullptr)
    ++node->ReferenceCount;
}

// At a count of 0 the node gives up one reference to each child and is deleted. A child with other
// holders lives on; one without goes the same way.
void release_node(TRopeNodeP node)
{
  if (node == nullptr)
    return;
  try {
    // Logged before the count drops, while the tree below can still be walked.
    debug_out_node("- ", "  ", node);
    debuglog(badge, "release node at address 0x" + hexaddr(node), 5);
  } catch (const std::bad_alloc&) {
    // The trace never raises; releasing must go on.
  }
  if (--node->ReferenceCount > 0)
    return;
  switch (node->NodeType) {
    case TRopeNodeType::rntConcat:
      release_node(node->Left);
      release_node(node->Right);
      break;
    case TRopeNodeType::rntSubstring:
      release_node(node->Source);
      break;
    default:
      break;
  }
  delete node;
}

int32_t read_node(TRopeNodeP node, int32_t start, void* buffer, int32_t count)
{
  if (node == nullptr || count <= 0 || start < 0 || start >= node->Size)
    return 0;
  // Each level clips the count to its own Size, so the children are only asked for bytes they
  // have.
  const int32_t n = to_count(std::min<int64_t>(count, node->Size - start));
  auto* out = static_cast<uint8_t*>(buffer);
  switch (node->NodeType) {
    case TRopeNodeType::rntEmpty:
      return 0;
    case TRopeNodeType::rntLeaf:
      std::memcpy(out, node->Data.get() + start, static_cast<size_t>(n));
      return n;
    case TRopeNodeType::rntFill:
      std::memset(out, node->FillValue, static_cast<size_t>(n));
      return n;
    case TRopeNodeType::rntSubstring:
      return read_node(node->Source, to_count(start + node->StartPos), out, n);
    case TRopeNodeType::rntConcat: {
      const int64_t leftsize = node->Left->Size;
      int32_t got = 0;
      // With 10 bytes on the left, start 7 and n 8, the left gives 3 bytes and the right is read
      // from 7 - 10 + 3 = 0 for the other 5. With start 12 the left is skipped and the right is
      // read from 2.
      if (start < leftsize)
        got = read_node(node->Left, start, out,
                        to_count(std::min<int64_t>(n, leftsize - start)));
      if (start + n > leftsize)
        got += read_node(node->Right, to_count(start - leftsize + got),
                         out + got, n - got);
      return got;
    }
  }
  return 0;
}

void write_node(TRopeNodeP& node, int32_t start, const void* buffer,
                int32_t count, bool insert)
{
  if (count <= 0)
    return;
  if (node == nullptr)
    throw std::invalid_argument("rope write into a missing node");
  const int64_t size = node->Size;

  if (node->NodeType == TRopeNodeType::rntEmpty || size <= 0) {
    // Writing behind the start of an empty content fills the gap with zeros.
    const int64_t gap = std::max<int32_t>(start, 0);
    // Start 5 with 3 bytes makes a fill of 5 zeros, a leaf of 3 and a size of 8.
    check_size(gap + count);
    TRopeNodeRef leaf(data_leaf(buffer, count));
    TRopeNodeP result;
    if (gap == 0) {
      result = leaf.take();
    } else {
      TRopeNodeRef fill(alloc_fill_node(gap, 0));
      // The guards keep both references until the concat exists, so a throw here frees the new
      // pieces and leaves node alone.
      result = alloc_concat_node(fill.get(), leaf.get());
      fill.take();
      leaf.take();
    }
    release_node(node);
    node = result;
    return;
  }

  if (start == 0 && insert) {
    check_size(size + count);
    TRopeNodeRef leaf(data_leaf(buffer, count));
    node = alloc_concat_node(leaf.get(), node);
    leaf.take();
    return;
  }

  if (start == 0) {
    TRopeNodeRef leaf(data_leaf(buffer, count));
    // A write that covers the whole content, or runs past its end, replaces the tree. No size
    // check is needed, as count alone cannot exceed the limit.
    if (count >= size) {
      release_node(node);
      node = leaf.take();
      return;
    }
    // Both nodes are allocated up front, because nothing may fail once wire_substr has taken over
    // node. Writing 3 bytes over 10 gives a leaf of 3 and a substring from 3, whose count of 10 is
    // clamped to 7.
    NodeShell substr = new_shell(TRopeNodeType::rntSubstring);
    NodeShell concat = new_shell(TRopeNodeType::rntConcat);
    TRopeNodeP rest = wire_substr(std::move(substr), node, count, size);
    node = wire_concat(std::move(concat), leaf.take(), rest);
    // A short rest is copied into a leaf of its own, which lets go of the overwritten bytes. The
    // left leaf has depth 0, so the right depth is the maximum.
    optimise_node(node->Right, false);
    node->Depth = node->Right->Depth;
    return;
  }

  if (start == size) {
    check_size(size + count);
    if (unshared_leaf(node) && room(node) >= count) {
      append_to_leaf(node, buffer, count);
    } else if (unshared_concat(node) && unshared_leaf(node->Right) &&
               room(node->Right) >= count) {
      append_to_leaf(node->Right, buffer, count);
      // The concat's Size covers both children and must grow with its right leaf.
      node->Size += count;
    } else {
      // The old tree becomes the left child untouched; further small writes then find room in the
      // new right leaf.
      TRopeNodeRef leaf(data_leaf(buffer, count));
      NodeShell concat = new_shell(TRopeNodeType::rntConcat);
      node = wire_concat(std::move(concat), node, leaf.take());
    }
    return;
  }

  throw std::invalid_argument("rope write at " + std::to_string(start) +
                              ", neither the start nor the end of " +
                              std::to_string(size) + " bytes");
}

void optimise_node(TRopeNodeP& node, bool full)
{
  // A shared node is skipped with everything below it, since other holders read through it.
  if (node == nullptr || node->ReferenceCount > 1)
    return;
  if (node->NodeType == TRopeNodeType::rntConcat) {
    if (full)
      optimise_concat(node, full);
  } else if (node->NodeType == TRopeNodeType::rntSubstring) {
    optimise_substr(node);
  }
}

std::vector<std::string> node_dump(std::string_view prefix,
                                   std::string_view indent, TRopeNodeP node)
{
  std::vector<std::string> out;
  dump(out, prefix, indent, node);
  return out;
}

void debug_out_node(std::string_view prefix, std::string_view indent,
                    TRopeNodeP node)
{
  for (const std::string& line : node_dump(prefix, indent, node))
    debuglog(badge, line, 5);
}

TRopeStream::TRopeStream() : froot_(alloc_node()) {}

TRopeStream::TRopeStream(const TRopeStream& source)
    : froot_(source.froot_), fposition_(source.fposition_)
{
  // The root now has a second holder, so the next write through either stream builds new nodes
  // around it.
  addref_node(froot_);
}

TRopeStream::~TRopeStream()
{
  release_node(froot_);
}

void TRopeStream::assign(const TRopeStream& source)
{
  // Taking the new reference first makes assigning to itself harmless.
  addref_node(source.froot_);
  release_node(froot_);
  froot_ = source.froot_;
  fposition_ = source.fposition_;
}

int32_t TRopeStream::read(void* buffer, int32_t count)
{
  const int32_t n = read_node(froot_, to_count(fposition_), buffer, count);
  fposition_ += n;
  return n;
}

int32_t TRopeStream::write(const void* buffer, int32_t count)
{
  if (count > 0) {
    // Checked before narrowing the position. The position advances only after write_node has
    // succeeded, so a throw leaves the stream as it was.
    check_size(fposition_ + count);
    write_node(froot_, to_count(fposition_), buffer, count, false);
    fposition_ += count;
  }
  return count;
}

int64_t TRopeStream::seek(int64_t offset, int origin)
{
  const int64_t size = froot_->Size;
  int64_t target = 0;
  bool overflow = false;
  switch (origin) {
    case sofrombeginning:
      target = offset;
      break;
    case sofromcurrent:
      overflow = __builtin_add_overflow(fposition_, offset, &target);
      break;
    case sofromend:
      overflow = __builtin_add_overflow(size, offset, &target);
      break;
    default:
      break;
  }
  // A sum that overflows lies outside the content; the sign of offset tells on which side. An
  // unknown origin leaves the target at 0.
  if (overflow)
    target = offset < 0 ? 0 : size;
  target = std::clamp<int64_t>(target, 0, size);
  // Seeking to the present position leaves the tree alone. Optimising keeps the content, so the
  // size read above still holds.
  if (target != fposition_)
    optimise();
  fposition_ = target;
  return target;
}

void TRopeStream::setsize(int64_t newsize)
{
  check_size(newsize);
  const int64_t size = froot_->Size;
  if (newsize <= 0) {
    if (froot_->NodeType != TRopeNodeType::rntEmpty) {
      // Allocated before the old root is dropped, so froot_ stays valid if the allocation fails.
      TRopeNodeP empty = alloc_node();
      release_node(froot_);
      froot_ = empty;
    }
  } else if (newsize < size) {
    // The substring takes over the stream's reference to the old root, so there is nothing to
    // release. A result of up to 65536 bytes is copied out at once.
    froot_ = alloc_substr_node(froot_, 0, newsize);
    optimise_node(froot_, false);
  } else if (newsize > size) {
    // The zeros take no memory of their own: growing from 100 to 1000000 bytes adds one fill node
    // of size 999900.
    TRopeNodeRef fill(alloc_fill_node(newsize - size, 0));
    froot_ = alloc_concat_node(froot_, fill.get());
    fill.take();
  }
}

int64_t TRopeStream::size() const
{
  return froot_->Size;
}

int64_t TRopeStream::position() const
{
  return fposition_;
}

void TRopeStream::optimise()
{
  debuglog(badge, "optimising tree", 4);
  debuglog(badge, "before:", 5);
  debug_out_node("- ", "  ", froot_);
  optimise_node(froot_, true);
  debuglog(badge, "after:", 5);
  debug_out_node("- ", "  ", froot_);
}

}  // namespace dunrik
