/*
 * Tests a byte stream stored as a tree of reference-counted nodes: leaves with bytes, fills of one
 * repeated value, substrings of another node and concatenations. Table cases build a tree and
 * compare its shape, its content and its reference counts with expectations. A random test then
 * runs the same operations on streams and on plain strings and compares the two. Nodes may be
 * shared between streams, so a write must build around a shared node instead of changing it, and
 * many cases exist to prove this.
 */
#include "msgformat/rope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace dunrik {
namespace {

// A compact picture of a tree's shape, for comparing with expectations.
std::string shape(TRopeNodeP n)
{
  // For a leaf the numbers are the bytes used and the room in its buffer, so "leaf 3/262144" holds
  // three bytes. Substrings and concats describe their children by recursion, which makes one
  // string comparison cover the whole tree.
  switch (n->NodeType) {
    case TRopeNodeType::rntEmpty:
      return "empty";
    case TRopeNodeType::rntLeaf:
      return "leaf " + std::to_string(n->Size) + "/" +
             std::to_string(n->MaxSize);
    case TRopeNodeType::rntFill:
      return "fill " + std::to_string(n->Size) + " of " +
             std::to_string(n->FillValue);
    case TRopeNodeType::rntSubstring:
      return "substring " + std::to_string(n->Size) + " at " +
             std::to_string(n->StartPos) + " of " + shape(n->Source);
    case TRopeNodeType::rntConcat:
      return "concat(" + shape(n->Left) + ", " + shape(n->Right) + ")";
  }
  return "?";
}

std::string content(TRopeNodeP n)
{
  std::string s(static_cast<size_t>(n->Size), '\0');
  // Reads through the node, so no stream position moves. EXPECT is used because ASSERT returns
  // without a value and can't stand in a function that returns a string.
  EXPECT_EQ(read_node(n, 0, s.data(), static_cast<int32_t>(s.size())),
            static_cast<int32_t>(s.size()));
  return s;
}

// Takes one more reference to a node, e.g. to keep a stream's root.
TRopeNodeRef share(TRopeNodeP n)
{
  // The wrapper takes over a reference without adding one, so it has to be counted first.
  // Otherwise the stream and the wrapper would both release the same reference.
  addref_node(n);
  return TRopeNodeRef(n);
}

// The bytes repeat after 251 places, which doesn't divide the usual block sizes, so swapped or
// misplaced blocks change the content. With from, a second piece continues the first.
std::string pattern(size_t n, size_t from = 0)
{
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((from + i) * 7 % 251);
  return s;
}

void write_all(TRopeStream& s, const std::string& data)
{
  ASSERT_EQ(s.write(data.data(), static_cast<int32_t>(data.size())),
            static_cast<int32_t>(data.size()));
}

// Writes at the stream's current position but extends the model at its end, so the stream has to
// stand at its end when this is called.
void write_blocks(TRopeStream& s, std::string& model, size_t total,
                  size_t block)
{
  const std::string data = pattern(total);
  for (size_t at = 0; at < total; at += block)
    write_all(s, data.substr(at, block));
  model += data;
}

std::string read_rest(TRopeStream& s)
{
  std::string out(static_cast<size_t>(s.size()), '\0');
  const int32_t n = s.read(out.data(), static_cast<int32_t>(out.size()));
  out.resize(static_cast<size_t>(std::max(n, 0)));
  return out;
}

// Structural invariants of a tree; also collects every node's holders so
// that the reference counts can be checked against them.
void check_tree(TRopeNodeP n, std::map<TRopeNodeP, int>& holders)
{
  ASSERT_NE(n, nullptr);
  // Each visit stands for one holder: a parent, or the caller for the root. A node met again gets
  // its count raised, but its children are not walked twice, as the shared node holds them only
  // once.
  if (holders[n]++ > 0)
    return;  // shared: its subtree is already counted
  ASSERT_GE(n->Size, 0);
  ASSERT_LE(n->Size, rope_max_size);
  switch (n->NodeType) {
    case TRopeNodeType::rntEmpty:
      ASSERT_EQ(n->Size, 0);
      ASSERT_EQ(n->Depth, 0);
      break;
    case TRopeNodeType::rntLeaf:
      ASSERT_LE(n->Size, n->MaxSize);
      ASSERT_EQ(n->Depth, 0);
      break;
    case TRopeNodeType::rntFill:
      ASSERT_EQ(n->Depth, 0);
      break;
    case TRopeNodeType::rntSubstring:
      check_tree(n->Source, holders);
      ASSERT_GE(n->StartPos, 0);
      // A substring may not reach past the node it is cut from.
      ASSERT_LE(n->StartPos + n->Size, n->Source->Size);
      // Depth grows by one with each substring and not with a concat, which takes the larger depth
      // of its halves. It thus measures nested substrings and not the height of the tree.
      ASSERT_EQ(n->Depth, n->Source->Depth + 1);
      break;
    case TRopeNodeType::rntConcat:
      check_tree(n->Left, holders);
      check_tree(n->Right, holders);
      ASSERT_EQ(n->Size, n->Left->Size + n->Right->Size);
      ASSERT_EQ(n->Depth, std::max(n->Left->Depth, n->Right->Depth));
      break;
  }
}

void check_counts(const std::map<TRopeNodeP, int>& holders)
{
  // Correct only if the walk has met each holder. A stream or wrapper that still holds a node but
  // was not walked makes the real count higher than the collected one.
  for (const auto& [node, count] : holders)
    ASSERT_EQ(node->ReferenceCount, count) << shape(node);
}

// ----- The edge cases, as a table ----------------------------------------

struct EdgeCase {
  const char* name;
  // Builds a tree, extending model by the content it must have, and
  // returns the tree's root.
  std::function<TRopeNodeRef(std::string& model)> run;
  // The expected result of shape() for the finished tree.
  std::string shape;
};

// Two leaves of 30,000 bytes whose buffers are exactly full.
TRopeNodeRef full_leaf(char c)
{
  // Writes more than is needed, cuts the first 30000 bytes out as a substring and lets the
  // optimisation copy them into a leaf of exactly that size. The table case that uses it checks
  // for "leaf 30000/30000".
  TRopeNodeRef n(alloc_node());
  const std::string data(40000, c);
  write_node(n.slot(), 0, data.data(), 40000, false);
  // take() hands the reference over to the new substring node, so the wrapper no longer releases
  // it when it is assigned anew.
  n = TRopeNodeRef(alloc_substr_node(n.take(), 0, 30000));
  optimise_node(n.slot(), false);
  return n;
}

// A stream that got total bytes in writes of block bytes.
std::function<TRopeNodeRef(std::string&)> written(size_t total, size_t block)
{
  // Captures by value, since the lambda is run long after written() has returned.
  return [=](std::string& model) {
    TRopeStream s;
    write_blocks(s, model, total, block);
    // The stream is destroyed on return; the extra reference keeps its tree alive and ends up as
    // the only one to the root.
    return share(s.root());
  };
}

// Where 262000 appears in a shape, a leaf of 262144 bytes has taken 262 blocks of 1000. The next
// block no longer fits into the remaining 144 bytes and goes whole into a new leaf, so 300000
// bytes leave 300000 - 262000 = 38000 for the second.
const std::vector<EdgeCase>& edge_cases()
{
  static const std::vector<EdgeCase> cases = {
      {"100,000 bytes in blocks of 1,000 fill one leaf",
       written(100000, 1000),
       "leaf 100000/262144"},
      {"300,000 bytes in blocks of 1,000 chain a second leaf",
       written(300000, 1000),
       "concat(leaf 262000/262144, leaf 38000/262144)"},
      {"a rewind leaves the two big leaves alone and reads in order",
       [](std::string& model) {
         TRopeStream s;
         write_blocks(s, model, 300000, 1000);
         EXPECT_EQ(s.seek(0, TRopeStream::sofrombeginning), 0);
         EXPECT_EQ(read_rest(s), model);
         return share(s.root());
       },
       "concat(leaf 262000/262144, leaf 38000/262144)"},
      {"one write of 500,000 bytes makes a leaf of exactly that size",
       written(500000, 500000),
       "leaf 500000/500000"},
      {"seeks clamp to 0 and the size; a seek to the position keeps the tree",
       [](std::string& model) {
         TRopeStream s;
         write_all(s, "abc");
         s.setsize(10);
         model = std::string("abc") + std::string(7, '\0');
         EXPECT_EQ(s.seek(3, TRopeStream::sofrombeginning), 3);
         // The growth is still a separate fill here. Only a seek that really moves optimises the
         // tree, which is why the shape is checked again after the seek that stays at 3.
         EXPECT_EQ(shape(s.root()), "concat(leaf 3/262144, fill 7 of 0)");
         EXPECT_EQ(s.seek(0, TRopeStream::sofromcurrent), 3);
         EXPECT_EQ(shape(s.root()), "concat(leaf 3/262144, fill 7 of 0)");
         // This first real move lets the optimisation write the seven zeros into the free room of
         // the leaf.
         EXPECT_EQ(s.seek(-5, TRopeStream::sofrombeginning), 0);
         EXPECT_EQ(s.seek(100, TRopeStream::sofrombeginning), 10);
         EXPECT_EQ(s.seek(-20, TRopeStream::sofromend), 0);
         EXPECT_EQ(s.seek(-4, TRopeStream::sofromend), 6);
         EXPECT_EQ(s.seek(5, 9), 0);  // unknown origin
         return share(s.root());
       },
       "leaf 10/262144"},
      {"reading at the end gives 0 and keeps the position",
       [](std::string& model) {
         TRopeStream s;
         write_all(s, "xyz");
         model = "xyz";
         char buf[4];
         EXPECT_EQ(s.read(buf, 4), 0);
         EXPECT_EQ(s.position(), 3);
         return share(s.root());
       },
       "leaf 3/262144"},
      {"appending to a stream or its copy leaves the other alone",
       [](std::string& model) {
         TRopeStream a;
         write_all(a, "hello");
         TRopeStream b(a);
         EXPECT_EQ(b.position(), 5);
         // Both streams hold the same leaf, so neither may append to it, although it has plenty of
         // room. Each puts a concat around it, which is why the final shape has two leaves and not
         // one of seven bytes.
         write_all(b, " world");
         write_all(a, "!!");
         b.seek(0, TRopeStream::sofrombeginning);
         EXPECT_EQ(read_rest(b), "hello world");
         model = "hello!!";
         return share(a.root());
       },
       "concat(leaf 5/262144, leaf 2/262144)"},
      {"a larger size appends zeros",
       [](std::string& model) {
         TRopeStream s;
         write_all(s, "abc");
         s.setsize(10);
         EXPECT_EQ(s.position(), 3);
         s.seek(0, TRopeStream::sofrombeginning);
         model = std::string("abc") + std::string(7, '\0');
         EXPECT_EQ(read_rest(s), model);
         return share(s.root());
       },
       "leaf 10/262144"},
      {"a smaller size keeps the first bytes",
       [](std::string& model) {
         TRopeStream s;
         write_blocks(s, model, 100, 100);
         s.setsize(40);
         model.resize(40);
         // Shrinking does not pull the position back; it now lies 60 bytes behind the end.
         EXPECT_EQ(s.position(), 100);
         return share(s.root());
       },
       "leaf 40/40"},
      {"size 0 empties the stream and keeps the position",
       [](std::string& model) {
         TRopeStream s;
         write_all(s, "abc");
         s.setsize(0);
         EXPECT_EQ(s.position(), 3);
         char buf[4];
         EXPECT_EQ(s.read(buf, 4), 0);
         model.clear();
         return share(s.root());
       },
       "empty"},
      {"writing behind an emptied content fills the gap with zeros",
       [](std::string& model) {
         TRopeStream s;
         write_all(s, "abc");
         s.setsize(0);
         // The position is still 3 while the content is empty, so three zeros are put in front of
         // the new bytes.
         write_all(s, "de");
         model = std::string(3, '\0') + "de";
         return share(s.root());
       },
       "concat(fill 3 of 0, leaf 2/262144)"},
      {"a full optimisation joins two fills of one value",
       [](std::string& model) {
         TRopeStream s;
         s.setsize(10);
         // Moves away from 0 so that the later seek to 0 is a real move. A seek to the current
         // position would leave the two fills unjoined.
         s.seek(5, TRopeStream::sofrombeginning);
         s.setsize(20);
         EXPECT_EQ(shape(s.root()), "concat(fill 10 of 0, fill 10 of 0)");
         s.seek(0, TRopeStream::sofrombeginning);
         model = std::string(20, '\0');
         return share(s.root());
       },
       "fill 20 of 0"},
      {"a full optimisation moves a right leaf into a left one with room",
       [](std::string& model) {
         auto a = std::make_unique<TRopeStream>();
         write_blocks(*a, model, 30000, 30000);
         TRopeStream b(*a);
         write_all(b, pattern(30000, 30000));  // builds around the shared leaf
         model += pattern(30000, 30000);
         // While the first stream lives, its leaf has two holders and must not change. Dropping it
         // leaves one holder, and the rewind may then move the right leaf's bytes into the left
         // one.
         a.reset();
         EXPECT_EQ(shape(b.root()), "concat(leaf 30000/262144, leaf 30000/262144)");
         b.seek(0, TRopeStream::sofrombeginning);
         return share(b.root());
       },
       "leaf 60000/262144"},
      {"a full optimisation joins two full leaves into a new exact one",
       [](std::string& model) {
         TRopeNodeRef l = full_leaf('l');
         TRopeNodeRef r = full_leaf('r');
         EXPECT_EQ(shape(l.get()), "leaf 30000/30000");
         // The concat node takes over both references. They are given up by take() only
         // afterwards, because the allocation can throw, and the wrappers must then still release
         // their nodes.
         TRopeNodeRef n(alloc_concat_node(l.get(), r.get()));
         l.take();
         r.take();
         optimise_node(n.slot(), true);
         model = std::string(30000, 'l') + std::string(30000, 'r');
         return n;
       },
       "leaf 60000/60000"},
      {"a substring within the right half of a concat moves down",
       [](std::string& model) {
         TRopeStream s;
         write_blocks(s, model, 400000, 1000);
         s.seek(0, TRopeStream::sofrombeginning);
         // Replaces the first 300000 bytes. The rest begins 300000 - 262000 = 38000 bytes into the
         // second leaf, so the substring can refer to that leaf directly and the first one is
         // released.
         write_all(s, std::string(300000, 'w'));
         model.replace(0, 300000, std::string(300000, 'w'));
         return share(s.root());
       },
       "concat(leaf 300000/300000, substring 100000 at 38000 of leaf "
       "138000/262144)"},
      {"a substring within the left half of a concat moves down",
       [](std::string& model) {
         TRopeStream s;
         write_blocks(s, model, 300000, 1000);
         // The kept 200000 bytes lie within the first leaf of 262000, so the second leaf is no
         // longer needed.
         s.setsize(200000);
         model.resize(200000);
         return share(s.root());
       },
       "substring 200000 at 0 of leaf 262000/262144"},
      {"a substring over both halves stays and reads across them",
       [](std::string& model) {
         TRopeStream s;
         write_blocks(s, model, 400000, 1000);
         s.seek(0, TRopeStream::sofrombeginning);
         // The remaining 399998 bytes begin in the first leaf and end in the second, so the
         // substring has to keep the whole concat as its source.
         write_all(s, "ww");
         model.replace(0, 2, "ww");
         return share(s.root());
       },
       "concat(leaf 2/262144, substring 399998 at 2 of concat(leaf "
       "262000/262144, leaf 138000/262144))"},
      {"a substring of a fill becomes a fill",
       [](std::string& model) {
         // Without a length the substring runs to the end of its source: 100000 - 10 = 99990
         // bytes. A piece of a fill needs no source, and 102 is the code of 'f'.
         TRopeNodeRef n(alloc_substr_node(alloc_fill_node(100000, 'f'), 10));
         optimise_node(n.slot(), false);
         model = std::string(99990, 'f');
         return n;
       },
       "fill 99990 of 102"},
      {"an insert at 0 goes in front of the content",
       [](std::string& model) {
         TRopeNodeRef n(alloc_node());
         write_node(n.slot(), 0, "tail", 4, false);
         // The last argument chooses inserting; with false the write would replace the bytes of
         // "tail".
         write_node(n.slot(), 0, "head-", 5, true);
         model = "head-tail";
         return n;
       },
       "concat(leaf 5/262144, leaf 4/262144)"},
  };
  return cases;
}

TEST(Rope, EdgeCases)
{
  for (const EdgeCase& c : edge_cases()) {
    SCOPED_TRACE(c.name);
    std::string model;
    TRopeNodeRef root = c.run(model);
    EXPECT_EQ(shape(root.get()), c.shape);
    EXPECT_EQ(content(root.get()), model);
    // By now the streams of the case are gone and root is the only outside holder, which the walk
    // counts as one. A reference leaked by the case shows up as a count that is too high.
    std::map<TRopeNodeP, int> holders;
    check_tree(root.get(), holders);
    check_counts(holders);
  }
}

TEST(Rope, RefusedWritesAndSizesChangeNothing)
{
  TRopeStream s;
  write_all(s, "abcdef");
  s.seek(3, TRopeStream::sofrombeginning);
  // A write in the middle of the content is refused; it must be at the start or at the end. The
  // position stays where it was.
  EXPECT_THROW(s.write("x", 1), std::invalid_argument);
  EXPECT_EQ(s.position(), 3);

  EXPECT_THROW(s.setsize(rope_max_size + 1), std::out_of_range);
  EXPECT_EQ(s.size(), 6);

  // The largest size costs one fill node; nothing fits behind it.
  s.setsize(rope_max_size);
  EXPECT_EQ(s.seek(0, TRopeStream::sofromend), rope_max_size);
  EXPECT_THROW(s.write("x", 1), std::out_of_range);
  EXPECT_EQ(s.size(), rope_max_size);
  s.seek(-2, TRopeStream::sofromend);
  // Filled with ones, so that the zeros found afterwards must have come from the read.
  char buf[4] = {1, 1, 1, 1};
  EXPECT_EQ(s.read(buf, 4), 2);
  EXPECT_EQ(std::string(buf, 2), std::string(2, '\0'));
  s.seek(0, TRopeStream::sofrombeginning);
  EXPECT_EQ(s.read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");

  TRopeNodeRef big(alloc_fill_node(rope_max_size, 0));
  TRopeNodeRef one(alloc_fill_node(1, 0));
  // The combined size would exceed the limit. Both wrappers keep their references when this
  // throws, so no take() follows here.
  EXPECT_THROW(alloc_concat_node(big.get(), one.get()), std::out_of_range);
}

TEST(Rope, SharingCountsReferences)
{
  auto a = std::make_unique<TRopeStream>();
  write_all(*a, "shared");
  TRopeNodeRef kept = share(a->root());
  EXPECT_EQ(kept->ReferenceCount, 2);
  {
    TRopeStream b(*a);
    EXPECT_EQ(kept->ReferenceCount, 3);
    // Assigning a stream to itself must not release the root before taking it again, and the count
    // must not grow.
    b.assign(b);
    EXPECT_EQ(kept->ReferenceCount, 3);
    TRopeStream c;
    c.assign(b);
    EXPECT_EQ(kept->ReferenceCount, 4);
    // A shared root is never changed: the write builds around it.
    write_all(c, "!");
    // The stream gave up its direct reference, but the new concat holds one in its place, so the
    // number is unchanged.
    EXPECT_EQ(kept->ReferenceCount, 4);
    EXPECT_EQ(shape(c.root()), "concat(leaf 6/262144, leaf 1/262144)");
    EXPECT_EQ(content(kept.get()), "shared");
  }
  // Leaving the block destroyed both streams: 4 - 2 = 2.
  EXPECT_EQ(kept->ReferenceCount, 2);
  a.reset();
  EXPECT_EQ(kept->ReferenceCount, 1);
  EXPECT_EQ(content(kept.get()), "shared");
}

TEST(Rope, DumpPicturesTheTree)
{
  TRopeNodeRef leaf(alloc_node());
  write_node(leaf.slot(), 0, "abc", 3, false);
  TRopeNodeRef sub(alloc_substr_node(alloc_fill_node(100, 0), 10, 20));
  TRopeNodeRef root(alloc_concat_node(leaf.get(), sub.get()));
  leaf.take();
  sub.take();
  std::vector<std::string> lines = node_dump("- ", "  ", root.get());
  // Addresses differ from run to run. Each line must end in one, and it is cut off before the
  // comparison.
  const std::regex address(R"( \(address 0x[0-9A-F]{8,16}\)$)");
  for (std::string& line : lines) {
    EXPECT_TRUE(std::regex_search(line, address)) << line;
    line = std::regex_replace(line, address, "");
  }
  const std::vector<std::string> expected = {
      "- concat node: 3 + 20 bytes",
      "   +- leaf node: 3 bytes",
      "   \\- substring node: 20 bytes",
      "        \\- fill node: 100 bytes",
  };
  EXPECT_EQ(lines, expected);
  TRopeNodeRef empty(alloc_node());
  EXPECT_EQ(std::regex_replace(node_dump("> ", "", empty.get()).at(0),
                               address, ""),
            "> empty node");
}

// ----- The model test: a rope against std::string ------------------------

struct Model {
  std::string data;
  // May lie behind the end of data, because shrinking the stream does not move its position.
  int64_t pos = 0;
};

// Runs random operations on three streams and predicts each result with a string and a position
// per stream. Copying and assigning between the streams make them share nodes, so a write that
// changes a shared node shows up as a difference in another stream.
class RopeModel {
 public:
  explicit RopeModel(uint32_t seed) : rng_(seed)
  {
    for (auto& s : streams_)
      s = std::make_unique<TRopeStream>();
  }

  // Size and position are compared after each operation. Reading all content and walking the trees
  // costs far more and is done on every fiftieth only. The ranges of op are percentages, for
  // example 25 for appending and 20 for reading.
  void step(int nr)
  {
    const size_t i = pick(streams_.size());
    TRopeStream& s = *streams_[i];
    Model& m = models_[i];
    const int op = static_cast<int>(pick(100));
    if (op < 25) {
      append(s, m);
    } else if (op < 32) {
      s.seek(0, TRopeStream::sofrombeginning);
      m.pos = 0;
      write_here(s, m);
    } else if (op < 37) {
      write_here(s, m);
    } else if (op < 55) {
      seek(s, m);
    } else if (op < 75) {
      read(s, m);
    } else if (op < 80) {
      ASSERT_EQ(s.size(), static_cast<int64_t>(m.data.size()));
    } else if (op < 88) {
      setsize(s, m);
    } else if (op < 94) {
      const size_t j = pick(streams_.size());
      // This destroys the stream that s refers to, so s must not be used afterwards; the checks
      // below go through streams_[i] for that reason. The copy is complete before the old stream
      // goes, so i and j may be equal.
      streams_[i] = std::make_unique<TRopeStream>(*streams_[j]);
      models_[i] = models_[j];
    } else {
      const size_t j = pick(streams_.size());
      s.assign(*streams_[j]);
      m = models_[j];
    }
    ASSERT_EQ(streams_[i]->size(), static_cast<int64_t>(models_[i].data.size()));
    ASSERT_EQ(streams_[i]->position(), models_[i].pos);
    if (nr % 50 == 0)
      check_all();
  }

  void check_all()
  {
    // One map serves all three trees, since they may share nodes. A root held by two streams is
    // visited twice and must have a count of two.
    std::map<TRopeNodeP, int> holders;
    for (size_t k = 0; k < streams_.size(); ++k) {
      ASSERT_EQ(content(streams_[k]->root()), models_[k].data) << "stream " << k;
      check_tree(streams_[k]->root(), holders);
    }
    check_counts(holders);
  }

 private:
  // n must be at least 1, as n - 1 would wrap around for 0. The result lies between 0 and n - 1.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string bytes()
  {
    const size_t kind = pick(100);
    // Out of 100 blocks about 70 have up to 500 bytes, 27 have 500 to 5499, and 3 have up to
    // 300000, which can exceed the 262144 bytes of an ordinary leaf.
    const size_t n = kind < 70 ? 1 + pick(500)
                     : kind < 97 ? 500 + pick(5000)
                                 : 1 + pick(300000);
    std::string b(n, '\0');
    for (char& c : b)
      c = static_cast<char>(rng_());
    return b;
  }

  void write_here(TRopeStream& s, Model& m)
  {
    const std::string b = bytes();
    const auto n = static_cast<int32_t>(b.size());
    const auto pos = static_cast<size_t>(m.pos);
    // Tested first because an empty stream accepts a write at any position and fills the gap with
    // zeros. The order matters: a position of 3 on empty content would otherwise land in the
    // branch that expects a refusal.
    if (m.data.empty()) {
      m.data = std::string(pos, '\0') + b;
    } else if (pos == 0) {
      // Overwrites at most the bytes that exist and grows for the rest: five bytes written over
      // three leave five, over eight leave eight.
      m.data.replace(0, std::min(b.size(), m.data.size()), b);
    } else if (pos == m.data.size()) {
      m.data += b;
    } else {
      // Covers a position inside the content as well as one behind its end after shrinking. The
      // model stays unchanged, and step() then confirms that the stream did too.
      ASSERT_THROW(s.write(b.data(), n), std::invalid_argument);
      return;
    }
    ASSERT_EQ(s.write(b.data(), n), n);
    m.pos += n;
  }

  void append(TRopeStream& s, Model& m)
  {
    // Above two million bytes the stream gets a random new size instead, so that appending alone
    // can't let it grow without limit.
    if (m.data.size() > 2000000) {
      setsize(s, m);
      return;
    }
    m.pos = s.seek(0, TRopeStream::sofromend);
    ASSERT_EQ(m.pos, static_cast<int64_t>(m.data.size()));
    write_here(s, m);
  }

  void seek(TRopeStream& s, Model& m)
  {
    const auto size = static_cast<int64_t>(m.data.size());
    const int origin = static_cast<int>(pick(10)) % 4;  // 3: unknown
    // Runs from -100 to size + 99, moved down by half the size unless it counts from the
    // beginning. Targets thus fall on both sides of the valid range, and the clamp below is put to
    // use.
    const int64_t offset = static_cast<int64_t>(pick(size + 200)) - 100 -
                           (origin == 0 ? 0 : size / 2);
    int64_t target = origin == 0   ? offset
                     : origin == 1 ? m.pos + offset
                     : origin == 2 ? size + offset
                                   : 0;
    target = std::clamp<int64_t>(target, 0, size);
    ASSERT_EQ(s.seek(offset, origin), target);
    m.pos = target;
  }

  void read(TRopeStream& s, Model& m)
  {
    const size_t want = pick(8) == 0 ? pick(400000) : pick(5000);
    std::string buf(want, '\x55');
    const int32_t got = s.read(buf.data(), static_cast<int32_t>(want));
    const auto pos = static_cast<size_t>(m.pos);
    // The test for the position is needed because substr() throws when the start lies behind the
    // end, while the stream just reads 0 bytes.
    const std::string expected =
        pos < m.data.size() ? m.data.substr(pos, want) : std::string();
    ASSERT_EQ(got, static_cast<int32_t>(expected.size()));
    ASSERT_EQ(buf.substr(0, expected.size()), expected);
    m.pos += got;
  }

  void setsize(TRopeStream& s, Model& m)
  {
    const size_t size = m.data.size();
    // One time in five the stream is emptied; otherwise the new size may reach one and a half
    // times the old one plus 99, which covers shrinking and growing. The model's position is left
    // alone on purpose.
    const size_t n = pick(5) == 0 ? 0 : pick(size + size / 2 + 100);
    s.setsize(static_cast<int64_t>(n));
    m.data.resize(n, '\0');
  }

  std::mt19937 rng_;
  // Held by pointer so that step() can replace a whole stream with a copy of another.
  std::array<std::unique_ptr<TRopeStream>, 3> streams_;
  std::array<Model, 3> models_;
};

TEST(Rope, AgreesWithStringModel)
{
  // Fixed seeds make a failure repeatable, and the traces name the seed and the operation at which
  // it happened.
  for (uint32_t seed : {1u, 20240601u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RopeModel model(seed);
    for (int nr = 1; nr <= 10000; ++nr) {
      SCOPED_TRACE("operation " + std::to_string(nr));
      model.step(nr);
      // A failed ASSERT leaves only the function it stands in, so the loop has to ask for it.
      // Going on with a stream and a model that disagree would bury the first error.
      if (::testing::Test::HasFatalFailure())
        return;
    }
    model.check_all();
  }
}

}  // namespace
}  // namespace dunrik
