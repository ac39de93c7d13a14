// Taking a stored multipart body apart: what becomes a part, the header
// values each part keeps, and failures that leave the body as it was.
#include "send/mimedecompose.h"

#include <sys/stat.h>

#include "send/mimewrite.h"
#include "send_fixture.h"

namespace dunrik::send::test {
namespace {

// Builds multipart bodies in memory or in a file, takes them apart with readparts or
// mimedecompose, and compares the part files and header values with what was written in. Each
// part's data lies in a file of its own under tmpdir, and those files go when the part list is
// destroyed, so a test must read them while it still holds the list. The last tests go through
// mimedecompose, which shows errors instead of throwing and uses the partsex flag to run once.
class DecomposeTest : public SendTest {
 protected:
  // The boundary is given without its two leading dashes. The stream ends with this call while the
  // returned parts live on, since their data is in files.
  TSendPartList split(const std::string& body, const std::string& boundary = "XYZ")
  {
    TMemoryStream m(body);
    TSendPartList parts;
    readparts(m, boundary, parts);
    return parts;
  }
  // Also works on a temporary list, as in datas(split(...)): the list lives to the end of the full
  // expression, so its files still exist here.
  static std::vector<std::string> datas(const TSendPartList& parts)
  {
    std::vector<std::string> r;
    for (const auto& p : parts) r.push_back(slurp(p->filename));
    return r;
  }
};

TEST_F(DecomposeTest, PartsBetweenBoundaries)
{
  using V = std::vector<std::string>;
  // The CR LF before a boundary line belongs to the boundary, not to the data: "first\r\n--XYZ"
  // gives "first", and "data\r\n\r\n--XYZ--" gives "data\r\n".
  struct Case {
    const char* what;
    std::string body;
    V expected;
  } cases[] = {
      {"preamble, two parts, epilogue",
       "pre\r\n--XYZ\r\n\r\nfirst\r\n--XYZ\r\nContent-Type: text/plain\r\n\r\nsecond\r\n--XYZ--\r\nepi\r\n",
       V{"first", "second"}},
      {"a part ending in an empty line keeps one CR LF", "--XYZ\r\n\r\ndata\r\n\r\n--XYZ--\r\n", V{"data\r\n"}},
      {"boundary with trailing blanks", "--XYZ  \r\n\r\na\r\n--XYZ-- \t\r\n", V{"a"}},
      {"longer boundary-like line is data", "--XYZ\r\n\r\na\r\n--XYZW\r\n--XYZ--\r\n", V{"a\r\n--XYZW"}},
      {"lone LF and CR stay in the data", "--XYZ\r\n\r\na\nb\rc\r\n--XYZ--", V{"a\nb\rc"}},
      {"no closing boundary: the open part is dropped", "--XYZ\r\n\r\na\r\n--XYZ\r\n\r\nb\r\n", V{"a"}},
      {"no boundary at all", "just text\r\n", V{}},
      {"empty part", "--XYZ\r\n\r\n--XYZ--\r\n", V{""}},
  };
  for (const Case& c : cases) EXPECT_EQ(datas(split(c.body)), c.expected) << c.what;
  // Each list in the loop was a temporary and has taken its files along, so a file found here
  // could only come from a part that never reached a list.
  EXPECT_TRUE(filesin(tmpdir).empty()) << "the dropped parts' files are gone";
}

TEST_F(DecomposeTest, HeaderValuesOfEachPart)
{
  auto parts = split(
      "--XYZ\r\n"
      "\r\n"
      "default\r\n"
      "--XYZ\r\n"
      "content-type: image/gif (a picture)\r\n"
      "Content-Transfer-Encoding: BASE64 (why not)\r\n"
      "Content-Disposition: attachment;\r\n"
      "\tfilename=\"pic.gif\"\r\n"
      "Content-Description: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n"
      "X-Other: ignored\r\n"
      "\r\n"
      "R0lG\r\n"
      "--XYZ\r\n"
      "Content-Type: text/plain;\r\n"
      " ab\r\n"
      " charset=iso-8859-1\r\n"
      "Content-Transfer-Encoding: x-unknown\r\n"
      "\r\n"
      "caf\xE9\r\n"
      "noir\r\n"
      "--XYZ--\r\n");
  ASSERT_EQ(parts.size(), 3u);
  const TSendAttach_Part& a = *parts[0];
  // The first part has no header lines at all, so these are the defaults: plain text, 8 bit,
  // inline.
  EXPECT_EQ(a.contenttype.gverb(), "text/plain");
  EXPECT_EQ(a.contentencoding, TMimeEncoding::MimeEncoding8Bit);
  EXPECT_EQ(a.contentdisposition.FDISPO, TMimeDispositionType::MimeDispositionInline);
  EXPECT_TRUE(a.isfile && a.istemp && a.isextract);

  const TSendAttach_Part& b = *parts[1];
  EXPECT_EQ(b.contenttype.gverb(), "image/gif");
  EXPECT_EQ(b.contentencoding, TMimeEncoding::MimeEncodingBase64);
  // The part file keeps the data still encoded, so its encoding equals the one in the header and
  // the size below is the 4 characters "R0lG", not the 3 bytes they decode to.
  EXPECT_EQ(b.fileencoding, TMimeEncoding::MimeEncodingBase64);
  EXPECT_EQ(b.filenameo(), "pic.gif");
  EXPECT_EQ(b.contentdisposition.FDISPO, TMimeDispositionType::MimeDispositionAttach);
  EXPECT_EQ(b.contentdescription, "=?ISO-8859-1?Q?Gr=FC=DFe?=");
  EXPECT_EQ(b.filesize, 4);

  // " ab" is three characters: it starts a header line of its own (and is
  // dropped), so the charset line continues nothing either.
  const TSendAttach_Part& c = *parts[2];
  EXPECT_EQ(c.contenttype.gverb(), "text/plain");
  EXPECT_EQ(c.contentcharset(), "");
  // An encoding name that is not known is recorded as unknown and does not fall back to the 8 bit
  // default.
  EXPECT_EQ(c.contentencoding, TMimeEncoding::MimeEncodingUnknown);
  EXPECT_EQ(c.fileeol, TMimeEOL::MimeEolCRLF);
}

// A file name the part writer sent in RFC 2231 form (beyond US-ASCII,
// continued over lines) comes back as the part's name in code page 437.
TEST_F(DecomposeTest, EncodedFileNameComesBack)
{
  const std::string name = "Ein langer Name mit Umlauten \x84\x94\x81 und noch mehr, \xE1 dahinter.txt";
  TSendPartList out;
  out.push_back(std::make_unique<TSendAttach_Part>());
  TSendAttach_Part& p = *out.back();
  p.contenttype.sasstring("application/octet-stream");
  p.contentencoding = TMimeEncoding::MimeEncodingBase64;
  p.contentdisposition.FDISPO = TMimeDispositionType::MimeDispositionAttach;
  p.setfilenameo(name);
  TMemoryStream m;
  // The part has no file, so only its header lines and an empty body are written.
  mimewritemultipart(m, out, "XYZ", "");
  const auto parts = split(m.data());
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->filenameo(), name);
  EXPECT_EQ(parts[0]->contentdisposition.asfoldedstring(55, 76, "\r\n", true),
            p.contentdisposition.asfoldedstring(55, 76, "\r\n", true));
  // A name code page 437 cannot spell goes out again as it came.
  const std::string cyr = "attachment; filename*=UTF-8''%D0%9F%D1%80%D0%B8.txt";
  const auto back = split("--XYZ\r\nContent-Disposition: " + cyr + "\r\n\r\nx\r\n--XYZ--\r\n");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->contentdisposition.asfoldedstring(55, 76, "\r\n", true), cyr);
}

TEST_F(DecomposeTest, ContinuationLongerThanThreeJoins)
{
  // The folded line is 15 characters long and so joins the Content-Type line, unlike the
  // three-character " ab" in the test above.
  auto parts = split("--XYZ\r\nContent-Type: text/plain;\r\n  charset=utf-8\r\n\r\nx\r\n--XYZ--\r\n");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->contentcharset(), "utf-8");
  EXPECT_EQ(parts[0]->filecharset, "utf-8");
}

TEST_F(DecomposeTest, LongLinesPassInPieces)
{
  // The line ends in a CR of its own, so the body holds CR CR LF: only the last pair is the line
  // end, and the first CR must survive, also right before the closing boundary.
  const std::string longline = std::string(200000, 'a') + "\r";
  auto parts = split("--XYZ\r\n\r\n" + longline + "\r\n" + longline + "\r\n--XYZ--\r\n");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(slurp(parts[0]->filename), longline + "\r\n" + longline);
  // A long run of CRs is passed on too.
  const std::string crs(140000, '\r');
  // Only the LF after the run shows that the last CR is half of a line end, so the reader must
  // carry all 140000 across its buffers without losing one.
  parts = split("--XYZ\r\n\r\n" + crs + "\nx\r\n--XYZ--\r\n");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(slurp(parts[0]->filename), crs + "\nx");
}

TEST_F(DecomposeTest, PartFilesArePrivateAndGoWithTheList)
{
  std::vector<std::string> names;
  {
    auto parts = split("--XYZ\r\n\r\na\r\n--XYZ\r\n\r\nb\r\n--XYZ--\r\n");
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& p : parts) {
      names.push_back(p->filename);
      struct stat st;
      ASSERT_EQ(::stat(p->filename.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      // rfind with position 0 matches only at the start, so this checks that the path begins with
      // tmpdir.
      EXPECT_EQ(p->filename.rfind(tmpdir, 0), 0u) << p->filename;
    }
  }
  for (const std::string& n : names) EXPECT_FALSE(std::filesystem::exists(n)) << n;
}

class ThrowingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  // Hands out at most 10 bytes a call and fails from offset 40 on. In the body below the first
  // part is complete at offset 23 and the second one's data runs from 25 to 44, so the failure
  // comes with one part finished and one open.
  int32_t read(void* buffer, int32_t count) override
  {
    if (position() >= 40) throw EReadError("disk read failed");
    return TMemoryStream::read(buffer, std::min<int32_t>(count, 10));
  }
};

TEST_F(DecomposeTest, ErrorDiscardsEverythingAndKeepsTheBody)
{
  // A read failure in the middle: no part survives, no file is left.
  ThrowingStream s("--XYZ\r\n\r\nfirst\r\n--XYZ\r\n\r\nsecond part, longer\r\n--XYZ--\r\n");
  TSendPartList parts;
  EXPECT_THROW(readparts(s, "XYZ", parts), EReadError);
  EXPECT_TRUE(parts.empty());
  EXPECT_TRUE(filesin(tmpdir).empty());

  // Through the entry: a damaged header behind a complete part. The body
  // stays unchanged, error 697 is shown, the part list is not marked as made.
  maxlinelength = 1024;
  // The second header line has 3014 characters, above the limit of 1024 just set, and is met only
  // after the first part is complete.
  const std::string text = "--XYZ\r\n\r\nfirst\r\n--XYZ\r\nContent-Type: " + std::string(3000, 'x') + "\r\n\r\n--XYZ--\r\n";
  const std::string body = file("body", text);
  THeader hd;
  hd.mime.ctype = "multipart/mixed";
  hd.boundary = "XYZ";
  bool partsex = false;
  EXPECT_FALSE(mimedecompose(body, &hd, parts, partsex));
  EXPECT_FALSE(partsex);
  EXPECT_TRUE(parts.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 697);
  EXPECT_EQ(slurp(body), text);
  EXPECT_TRUE(filesin(tmpdir).empty());
}

TEST_F(DecomposeTest, EntryRunsOnceAndNeedsAHeader)
{
  const std::string body = file("body", "--B1\r\n\r\nx\r\n--B1--\r\n");
  THeader hd;
  // Here the boundary comes from the content type's parameter; the test above sets the header's
  // boundary field instead.
  hd.mime.ctype = "multipart/mixed; boundary=B1";
  TSendPartList parts;
  bool partsex = false;
  EXPECT_TRUE(mimedecompose(body, nullptr, parts, partsex));
  EXPECT_TRUE(partsex);
  EXPECT_TRUE(parts.empty());
  // With the flag still set the next call would return at once without reading the body.
  partsex = false;
  EXPECT_TRUE(mimedecompose(body, &hd, parts, partsex));
  EXPECT_EQ(parts.size(), 1u);
  EXPECT_TRUE(mimedecompose(body, &hd, parts, partsex));
  EXPECT_EQ(parts.size(), 1u) << "a second call adds nothing";
  // A missing body is an error that changes nothing.
  partsex = false;
  TSendPartList none;
  EXPECT_FALSE(mimedecompose(scratch / "nobody", &hd, none, partsex));
  EXPECT_TRUE(none.empty());
  // The count covers the whole test, so the successful calls before showed no error.
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace dunrik::send::test
