/*
 * Exercises streams and the filter chains built from them, above all who frees what. A chain is a
 * unique_ptr to its outermost stream: connectstream puts a filter in front, unconnectstream takes
 * it off, and a write passes from the front inward. A filter owns its inner stream when given a
 * unique_ptr and only borrows it when given a raw pointer; the alive counters make the difference
 * visible. The later tests cover line reading, copying, windows and seeking, and file streams in a
 * temporary directory.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "dwlib/filterstream.h"
#include "dwlib/stream.h"

namespace dunrik {
namespace {

// A filter that upper-cases what is written and counts its instances, so
// tests see which streams of a chain are alive.
class UpperStream : public TCoDecStream {
 public:
  static inline int alive = 0;
  UpperStream() { ++alive; }
  ~UpperStream() override { --alive; }
  int32_t write(const void* buffer, int32_t count) override {
    // Works on a copy because the caller's buffer is const; the unsigned char cast keeps toupper
    // defined for bytes above 0x7F.
    std::string s(static_cast<const char*>(buffer), static_cast<size_t>(count));
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FOtherStream->writebuffer(s.data(), count);
    // The filter keeps its own count: position() on the chain reports this one, not the inner
    // stream's.
    FPosition += count;
    return count;
  }
};

class CountedMemoryStream : public TMemoryStream {
 public:
  static inline int alive = 0;
  CountedMemoryStream() { ++alive; }
  ~CountedMemoryStream() override { --alive; }
};

std::string readall(TStream& s) {
  std::string out;
  char buf[7];
  int32_t n;
  while ((n = s.read(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

TEST(StreamChain, OwnedChainFreesEverythingOnce) {
  {
    std::unique_ptr<TStream> chain = std::make_unique<CountedMemoryStream>();
    // Taken before any filter goes on, because connectstream leaves the new filter in chain and
    // the memory stream inside it. The pointer is good only while the chain lives.
    auto* mem = static_cast<TMemoryStream*>(chain.get());
    connectstream(chain, std::make_unique<UpperStream>());
    connectstream(chain, std::make_unique<UpperStream>());
    EXPECT_EQ(UpperStream::alive, 2);
    write_s(*chain, "abc");
    EXPECT_EQ(mem->data(), "ABC");
    EXPECT_EQ(chain->position(), 3);
  }
  EXPECT_EQ(UpperStream::alive, 0);
  EXPECT_EQ(CountedMemoryStream::alive, 0);
}

TEST(StreamChain, NullStreamChainNeverOwnsCallersStream) {
  TMemoryStream mine;
  std::unique_ptr<TStream> chain = std::make_unique<TNullCoDecStream>(&mine);
  // A pass-through as filter is dropped and changes nothing.
  TStream* before = chain.get();
  connectstream(chain, std::make_unique<TNullCoDecStream>());
  EXPECT_EQ(chain.get(), before);

  connectstream(chain, std::make_unique<UpperStream>());
  connectstream(chain, std::make_unique<UpperStream>());
  auto* front = dynamic_cast<TConnectableStream*>(chain.get());
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(dynamic_cast<TNullCoDecStream*>(chain.get()), nullptr);
  write_s(*chain, "x");
  // Frees both filters but not mine, since the chain began with a raw pointer and the filter next
  // to mine only borrows it.
  chain.reset();
  EXPECT_EQ(UpperStream::alive, 0);
  write_s(mine, "y");  // still usable
  EXPECT_EQ(mine.data(), "Xy");
}

TEST(StreamChain, UnconnectYieldsInnerOrPassThrough) {
  TMemoryStream mine;
  std::unique_ptr<TStream> chain = std::make_unique<TNullCoDecStream>(&mine);
  connectstream(chain, std::make_unique<UpperStream>());   // does not own mine
  connectstream(chain, std::make_unique<UpperStream>());   // owns the first
  // Drops the outer filter and keeps the one it owned. The second call drops a filter that only
  // borrowed its inner stream, so chain gets a borrowing pass-through to mine instead of becoming
  // null.
  unconnectstream(chain);
  EXPECT_EQ(UpperStream::alive, 1);
  unconnectstream(chain);
  EXPECT_EQ(UpperStream::alive, 0);
  auto* null = dynamic_cast<TNullCoDecStream*>(chain.get());
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->otherstream(), &mine);
  EXPECT_FALSE(null->destroysotherstream());
  chain.reset();
  write_s(mine, "ok");
  EXPECT_EQ(mine.data(), "ok");

  std::unique_ptr<TStream> plain = std::make_unique<TMemoryStream>();
  EXPECT_THROW(unconnectstream(plain), std::bad_cast);
}

TEST(StreamChain, ReconnectFreesOwnedInner) {
  UpperStream filter;
  filter.connect(std::make_unique<CountedMemoryStream>());
  EXPECT_TRUE(filter.destroysotherstream());
  TMemoryStream other("abcdef");
  other.seek(4, soFromBeginning);
  filter.connect(&other);
  EXPECT_EQ(CountedMemoryStream::alive, 0);
  EXPECT_FALSE(filter.destroysotherstream());
  EXPECT_THROW(filter.connect(static_cast<TStream*>(nullptr)), std::invalid_argument);
}

TEST(Streams, ReadlnSplitsOnlyAtCrLf) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"ab\r\ncd", {"ab", "cd", ""}},
      {"a\nb\r\n", {"a\nb", ""}},
      {"", {""}},
      {"x\r", {"x\r", ""}},
      {"x\r\r\ny\r", {"x\r", "y\r"}},
      {std::string(200, 'L') + "\r\nz", {std::string(200, 'L'), "z"}},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.input);
    // At the end of the data readln_s yields an empty string rather than throwing, so its result
    // alone does not tell the end from a blank line. A CR without LF behind it belongs to the
    // text.
    for (const auto& want : c.lines) EXPECT_EQ(readln_s(s), want) << c.input;
  }
  // The stream stands right behind the terminator.
  TMemoryStream s("ab\r\ncd");
  readln_s(s);
  EXPECT_EQ(s.position(), 4);
}

TEST(Streams, WritelnAndCopyFromMiddle) {
  TMemoryStream in;
  writeln_s(in, "first");
  write_s(in, "");
  write_s(in, "second");
  EXPECT_EQ(in.data(), "first\r\nsecond");
  // "first" plus CR LF is 7 bytes, so the copy starts at "second": copystream takes what follows
  // the current position and does not rewind.
  in.seek(7, soFromBeginning);
  TMemoryStream out;
  TNullCoDecStream wrapped(&out);
  copystream(in, wrapped);
  EXPECT_EQ(out.data(), "second");

  TMemoryStream big(std::string(20000, 'q'));
  TMemoryStream o1, o2;
  copystreammult(big, {&o1, &o2});
  EXPECT_EQ(o1.data().size(), 20000u);
  EXPECT_EQ(o1.data(), o2.data());
}

TEST(Streams, PartialStreamWindow) {
  std::string data(1000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  std::unique_ptr<TStream> chain = std::make_unique<TMemoryStream>(data);
  connectstream(chain, std::make_unique<TPartialStream>(100, 200));
  EXPECT_EQ(chain->seek(0, soFromBeginning), 0);
  EXPECT_EQ(readall(*chain), data.substr(100, 100));
  // Positions count from the window's start and are held within 0 to 100: 500 becomes 100, -50
  // becomes 0, and -10 from the end gives 90.
  EXPECT_EQ(chain->seek(500, soFromBeginning), 100);
  EXPECT_EQ(chain->seek(-50, soFromBeginning), 0);
  EXPECT_EQ(chain->seek(-10, soFromEnd), 90);
  EXPECT_EQ(chain->seek(0, soFromCurrent), 90);
  EXPECT_EQ(chain->size(), 100);
  EXPECT_THROW(chain->seek(0, 7), EStreamError);

  chain->seek(95, soFromBeginning);
  // At 95 only five bytes are left, so six are refused and the position stays, which lets the next
  // write of five fit exactly. It fills bytes 195 to 199 of the inner stream, and byte 200 keeps
  // its value.
  EXPECT_THROW(write_s(*chain, "123456"), EStreamError);
  write_s(*chain, "12345");
  unconnectstream(chain);
  EXPECT_EQ(static_cast<TMemoryStream*>(chain.get())->data().substr(195, 6),
            std::string("12345") + data[200]);
}

TEST(Streams, CodecDefaultsRefuse) {
  TMemoryStream inner("abc");
  inner.seek(1, soFromBeginning);
  TNullCoDecStream null(&inner);  // starts at 1
  UpperStream codec;
  codec.connect(&inner);
  try {
    codec.setsize(1);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Stream does not allow to set size");
  }
  char c;
  EXPECT_THROW(codec.read(&c, 1), EReadError);
  write_s(codec, "x");
  // The codec stands at 1 after one byte. Asking for that position works from either origin; a
  // real move forward is refused.
  EXPECT_EQ(codec.seek(0, soFromCurrent), 1);
  EXPECT_EQ(codec.seek(1, soFromBeginning), 1);
  EXPECT_THROW(codec.seek(1, soFromCurrent), EStreamError);
  EXPECT_THROW(codec.size(), EStreamError);
  // A rewind goes back to where the inner stream was when connected.
  EXPECT_EQ(codec.seek(0, soFromBeginning), 0);
  EXPECT_EQ(inner.position(), 1);
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a writable array, not a pointer to
    // a literal.
    char tmpl[] = "/tmp/dunrik_stream_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(TempDir, FileStreamsAndTemporaryFileDeletion) {
  std::string name = dir + "/work.tmp";
  {
    TTemporaryFileStream t(name, fmCreate);
    writeln_s(t, "line");
    t.seek(0, soFromBeginning);
    EXPECT_EQ(readln_s(t), "line");
    EXPECT_EQ(t.size(), 6);
    EXPECT_TRUE(std::filesystem::exists(name));
  }
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_THROW(TFileStream(dir + "/missing", fmOpenRead), EFOpenError);
}

TEST_F(TempDir, PascalFileStreamGrowsAndShrinks) {
  std::string name = dir + "/p.bin";
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  {
    TPascalFileStream s(fd);
    write_s(s, "hello");
    s.seek(2, soFromBeginning);
    // Growing leaves the position at 2. Shrinking to 3 pulls the position back from 10000 to 3,
    // the new end.
    s.setsize(10000);
    EXPECT_EQ(s.seek(0, soFromCurrent), 2);
    EXPECT_EQ(s.seek(0, soFromEnd), 10000);
    s.setsize(3);
    EXPECT_EQ(s.seek(0, soFromCurrent), 3);
    s.seek(0, soFromBeginning);
    EXPECT_EQ(readall(s), "hel");
    // The stream moves the descriptor's own offset, so this 2 is what lseek reports once the
    // stream is gone.
    EXPECT_EQ(s.seek(-1, soFromEnd), 2);
  }
  // The file stays open after the stream is gone.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 2);
  ::close(fd);
  TPascalFileStream closed(fd);
  char c;
  EXPECT_THROW(closed.read(&c, 1), EReadError);
}

}  // namespace
}  // namespace dunrik
