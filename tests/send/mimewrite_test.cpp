// Writing parts in their sending form: the rules of the chain (encoding,
// charset, line ends, signature), bodies parsed by Python's email package
// with charsets checked against iconv, and write, take apart, write again.
#include "send/mimewrite.h"

#include <cstdlib>
#include <random>

#include "base/settings.h"
#include "msgformat/nettype.h"
#include "send/mimedecompose.h"
#include "send_fixture.h"

namespace dunrik::send::test {
namespace {

// Writes parts into a memory stream and compares the bytes with literals, with iconv's output or
// with what Python's email package reads back. A part's file fields (filecharset, fileencoding,
// fileeol) describe the stored data and its content fields the form to send; the writer converts
// from one to the other. With doencode the result is the sending form, without it the transfer
// encoding is left off. The later fixture builds a four-part body, which is checked from outside
// and then taken apart with readparts and written again.
class MimeWriteTest : public SendTest {
 protected:
  // Each call uses a new stream and leaves the part's file in place, so a test can write the same
  // part several times with different settings.
  std::string written(TSendAttach_Part& p, bool doencode, const std::string& sig = "", const std::string& origin = "")
  {
    TMemoryStream m;
    mimewritecontent(m, p, doencode, sig, origin);
    return m.data();
  }
  // The tests use this with parts whose file does not exist, so the result is the header lines and
  // the empty line alone.
  std::string withheaders(TSendAttach_Part& p)
  {
    TMemoryStream m;
    mimewritecontentwithheaders(m, p, "");
    return m.data();
  }
  // A text part as the analysis would leave it, in the charsets given.
  std::unique_ptr<TSendAttach_Part> text(const std::string& data, const std::string& filecs, const std::string& cs,
                                         TMimeEncoding enc = TMimeEncoding::MimeEncoding8Bit)
  {
    auto p = std::make_unique<TSendAttach_Part>();
    // The counter gives each text its own file; two parts in one test would otherwise overwrite
    // each other's data.
    p->filename = file("t" + std::to_string(n++), data);
    p->filecharset = filecs;
    p->contenttype.sasstring("text/plain");
    p->setcontentcharset(cs);
    p->contentencoding = enc;
    p->fileeol = TMimeEOL::MimeEolCRLF;
    // Binary means that the file holds the text itself, without a transfer encoding. Tests for LF
    // or CR files change fileeol after this.
    p->fileencoding = TMimeEncoding::MimeEncodingBinary;
    return p;
  }
  int n = 0;
};

TEST_F(MimeWriteTest, CharsetConvertedWhereTheBodyNeedsIt)
{
  // ü in code page 437, ISO-8859-1 and Windows-1252.
  auto p = text("M\x81nchen\r\n", "IBM437", "ISO-8859-1");
  EXPECT_EQ(written(*p, false), "M\x81nchen\r\n");  // the stored body stays in 437
  EXPECT_EQ(written(*p, true), "M\xFCnchen\r\n");
  // Unlike the code page 437 text, this one is converted with and without doencode. Byte 0x80 is
  // the euro sign in windows-1252 and becomes E2 82 AC.
  auto w = text("M\xFCnchen \x80\r\n", "windows-1252", "UTF-8");
  EXPECT_EQ(written(*w, false), "M\xC3\xBCnchen \xE2\x82\xAC\r\n");
  EXPECT_EQ(written(*w, true), "M\xC3\xBCnchen \xE2\x82\xAC\r\n");
}

TEST_F(MimeWriteTest, StoredEncodingCopiedAsItIs)
{
  // Lines of 8 characters: a re-encoding would give one line of 12.
  const std::string b64 = "SGVsbG8s\r\nIHdvcmxk\r\n";
  TSendAttach_Part p;
  p.filename = file("b64", b64);
  p.isfile = true;
  p.contenttype.sasstring("application/octet-stream");
  p.fileencoding = p.contentencoding = TMimeEncoding::MimeEncodingBase64;
  EXPECT_EQ(written(p, true), b64);
  // The two lines decode to "Hello," and " world"; the line break between them is not data.
  EXPECT_EQ(written(p, false), "Hello, world");
  // Stored quoted-printable sent as base64: decoded, then encoded.
  p.filename = file("qp", "Hello,=20world=\r\n");
  p.fileencoding = TMimeEncoding::MimeEncodingQuotedPrintable;
  // The "=" at the line end is a soft break, so no CR LF is left: 12 bytes, which give 16
  // characters without padding.
  EXPECT_EQ(written(p, true), "SGVsbG8sIHdvcmxk");
}

TEST_F(MimeWriteTest, LineEndsOfTextsOnly)
{
  auto p = text("one\ntwo\n", "US-ASCII", "US-ASCII");
  p->fileeol = TMimeEOL::MimeEolLF;
  EXPECT_EQ(written(*p, true), "one\r\ntwo\r\n");
  // The same bytes as a file are not touched, although fileeol still says LF.
  p->isfile = true;
  EXPECT_EQ(written(*p, true), "one\ntwo\n");
  auto cr = text("one\rtwo\r", "US-ASCII", "US-ASCII");
  cr->fileeol = TMimeEOL::MimeEolCR;
  EXPECT_EQ(written(*cr, true), "one\r\ntwo\r\n");
}

TEST_F(MimeWriteTest, SignatureAndOriginInTheContentCharset)
{
  // The literal is split after \xE1 because the following "e" would be read as another hex digit
  // of the escape.
  const std::string sig = file("sig", "-- \r\nGr\x81\xE1" "e\r\n");
  auto p = text("plain\r\n", "IBM437", "ISO-8859-1");
  EXPECT_EQ(written(*p, true, sig), "plain\r\n-- \r\nGr\xFC\xDF" "e\r\n");
  EXPECT_EQ(written(*p, false, sig), "plain\r\n-- \r\nGr\x81\xE1" "e\r\n");
  // Inside quoted-printable the signature continues the encoded data.
  auto q = text("plain\r\n", "IBM437", "ISO-8859-1", TMimeEncoding::MimeEncodingQuotedPrintable);
  // The blank that ends the "-- " line must be written as =20, since quoted-printable allows no
  // bare blank at a line end.
  EXPECT_EQ(written(*q, true, sig), "plain\r\n--=20\r\nGr=FC=DFe\r\n");
  // An LF text: the signature is not run through the line-end converter.
  auto lf = text("a\n", "IBM437", "IBM437");
  lf->fileeol = TMimeEOL::MimeEolLF;
  // The origin brings the CR LF that makes the empty line, and the writer adds the one after it.
  EXPECT_EQ(written(*lf, true, "", "\r\n---\r\n * Origin: Box (2:240/5)"),
            "a\r\n\r\n---\r\n * Origin: Box (2:240/5)\r\n");
  // A missing signature file adds nothing.
  EXPECT_EQ(written(*p, true, scratch / "nosig"), "plain\r\n");
}

TEST_F(MimeWriteTest, MissingFileIsAnEmptyPart)
{
  auto p = text("", "IBM437", "ISO-8859-1");
  p->filename = scratch / "gone";
  // A file that cannot be found gives empty data and no exception; the header tests below rely on
  // this.
  EXPECT_EQ(written(*p, true), "");
}

TEST_F(MimeWriteTest, HeaderLines)
{
  // The cases cover what is left out: the charset for US-ASCII and for types other than text, and
  // the disposition line when it is inline without a parameter.
  struct Case {
    const char* ctype;
    const char* charset;
    TMimeEncoding enc;
    const char* filename;
    const char* disposition;
    const char* description;
    const char* headers;
  } cases[] = {
      {"text/plain", "US-ASCII", TMimeEncoding::MimeEncoding7Bit, "", "inline", "",
       "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"},
      {"text/plain", "ISO-8859-1", TMimeEncoding::MimeEncoding8Bit, "", "inline", "Gruss",
       "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n"
       "Content-Description: Gruss\r\n\r\n"},
      {"application/octet-stream", "UTF-8", TMimeEncoding::MimeEncodingBase64, "a b.bin", "attachment", "",
       "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
       "Content-Disposition: attachment; filename=\"a b.bin\"\r\n\r\n"},
      {"text/plain", "UTF-8", TMimeEncoding::MimeEncodingQuotedPrintable, "", "attachment", "",
       "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n"
       "Content-Disposition: attachment\r\n\r\n"},
  };
  for (const Case& c : cases) {
    TSendAttach_Part p;
    p.filename = scratch / "none";
    p.contenttype.sasstring(c.ctype);
    p.setcontentcharset(c.charset);
    p.contentencoding = c.enc;
    p.contentdisposition.sasstring(c.disposition);
    if (*c.filename) p.setfilenameo(c.filename);
    p.contentdescription = c.description;
    EXPECT_EQ(withheaders(p), c.headers) << c.ctype << " " << c.charset;
  }
  // A known file date alone brings the disposition line.
  TSendAttach_Part d;
  d.filename = scratch / "none";
  d.contenttype.sasstring("text/plain");
  // The zone is set so that the date's offset is known to be +0000.
  setdwtimezone("W+0");
  d.setfilemodify(DateTime{2026, 1, 2, 3, 4, 5});
  EXPECT_NE(withheaders(d).find("Content-Disposition: inline;\r\n modification-date=\"Fri, 2 Jan 2026 03:04:05 +0000\""),
            std::string::npos)
      << withheaders(d);
}

// --- the whole body against Python's email package and iconv ---------------

std::string iconv(const std::string& in, const std::string& from, const std::string& to, const std::string& dir)
{
  // The directory must end in a slash, as the names are appended directly. Each call overwrites
  // both files, so the result is returned as a string.
  writefile(dir + "iconv.in", in);
  const std::string cmd = "iconv -f " + from + " -t " + to + " '" + dir + "iconv.in' > '" + dir + "iconv.out'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return slurp(dir + "iconv.out");
}

TEST_F(MimeWriteTest, CharsetsAsIconvConvertsThem)
{
  const std::string dir = scratch.path();
  std::string high;
  for (int c = 0xA0; c <= 0xFF; ++c) high += static_cast<char>(c);
  std::string all = high;
  // The upper half is split because 0x80 to 0x9F are control codes in the ISO-8859 sets and 0x98
  // is unassigned in windows-1251; only the IBM code pages are tested with all 128 characters.
  for (int c = 0x80; c < 0xA0; ++c) all += static_cast<char>(c);
  const std::string ascii = "plain ASCII ~ text\r\n";
  struct Case {
    const char* from;
    const char* to;
    // For the two conversions to ISO-8859-1 the text holds only characters that exist there, as
    // iconv stops with an error at one it cannot convert.
    std::string text;
  } cases[] = {
      {"IBM437", "UTF-8", ascii + all},
      {"IBM850", "UTF-8", ascii + all},
      {"IBM866", "UTF-8", ascii + all},
      {"ISO-8859-1", "UTF-8", ascii + high},
      {"ISO-8859-2", "UTF-8", ascii + high},
      {"ISO-8859-15", "UTF-8", ascii + high},
      {"windows-1251", "UTF-8", ascii + high},
      {"IBM437", "ISO-8859-1", ascii + "\x81\x84\x94\x8E\x99\x9A\xE1\xA0\x82"},
      {"UTF-8", "ISO-8859-1", ascii + "Gr\xC3\xBC\xC3\x9F" "e \xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    auto p = text(c.text, c.from, c.to);
    EXPECT_TRUE(written(*p, true) == iconv(c.text, c.from, c.to, dir)) << c.from << " -> " << c.to;
  }
}

// The body alone goes back into readparts; Python needs the whole message, with the header that
// names the boundary.
struct Written {
  std::string message;  // header lines and body
  std::string body;
};

class MimeBodyTest : public MimeWriteTest {
 protected:
  void SetUp() override
  {
    MimeWriteTest::SetUp();
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(70);
    for (int i = 0; i < 300000; ++i) binary += static_cast<char>(rng() & 0xFF);
    // The box characters C9, CD and BB do not exist in ISO-8859-1, so this text has to go out as
    // UTF-8.
    for (int i = 0; i < 3000; ++i) boxtext += "\xC9\xCD\xBB \x81\xE1 line " + std::to_string(i) + "\r\n";
    sig = file("sig.txt", "-- \r\nGr\x81\xE1" "e vom Schreiber\r\n");
  }

  // Text, box text, a binary, an LF text file and a named text: analysed
  // for an RFC net as a new message would be.
  void makeparts(TSendPartList& parts)
  {
    // New parts go to the front of the list, which is why front() is the part just added and why
    // the calls run backwards: the finished order is message, box text, binary, notes.
    PartContext ctx;
    ctx.netztyp = nt_uucp;
    addfilepart(parts, file("notes.txt", lftext), false, ctx);
    parts.front()->contentdisposition.FDISPO = TMimeDispositionType::MimeDispositionAttach;
    parts.front()->setfilenameo("Notizen f\x81r Anna.txt");
    addfilepart(parts, file("data.bin", binary), false, ctx);
    parts.front()->setfilenameo("data.bin");
    parts.front()->contentdisposition.FDISPO = TMimeDispositionType::MimeDispositionAttach;
    mimeqp = true;
    addmessagepart(parts, file("box.txt", boxtext), false, false, ctx);
    // The switch is global; left on, it would make the message part quoted-printable too, where
    // 8bit is expected.
    mimeqp = false;
    ctx.sigfile = sig;
    addmessagepart(parts, file("msg.txt", msgtext), false, false, ctx);
  }

  // The signature goes into the first part only: the box text comes back without it.
  Written write(TSendPartList& parts, const std::string& withsig)
  {
    TMemoryStream m;
    mimewritemultipart(m, parts, boundary, withsig);
    Written w;
    w.body = m.data();
    // The boundary is quoted because it contains "=", which a bare parameter value may not hold.
    w.message = "From: a@example.org\r\nSubject: test\r\nMIME-Version: 1.0\r\n"
                "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n" + w.body;
    return w;
  }

  std::string binary, boxtext, sig;
  // A line starting with "From " and a line of a single dot have special meanings in mailbox files
  // and SMTP; both must come back unchanged.
  const std::string msgtext = "Hallo Anna,\r\nsch\x94ne Gr\x81\xE1" "e aus M\x81nchen.\r\nFrom here on.\r\n.\r\n";
  // Ends in an empty line, which must not be lost together with the line break before the
  // boundary.
  const std::string lftext = "line one\nline two\n\n";
  const std::string boundary = "=_BOUNDARY_0123456789abcdefghijklmnopqrstuvwxyz_ABCDEFG";
};

TEST_F(MimeBodyTest, PythonReadsEveryPartBack)
{
  TSendPartList parts;
  makeparts(parts);
  const Written w = write(parts, sig);
  const std::string dir = scratch / "oracle/";
  std::filesystem::create_directory(dir);
  writefile(dir + "message.eml", w.message);
  const std::string cmd =
      std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/send/mime_body_oracle.py' '" + dir + "'";
  // The checks below read files the script writes, so the test ends here if it fails.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_EQ(slurp(dir + "defects.txt"), "");

  const std::string expectparts =
      "text/plain\tiso-8859-1\t\t8bit\n"
      "text/plain\tutf-8\t\tquoted-printable\n"
      "application/octet-stream\t\tdata.bin\tbase64\n"
      "text/plain\t\t" + iconv("Notizen f\x81r Anna.txt", "CP437", "UTF-8", dir) + "\t7bit\n";
  // The file name goes out in code page 437 as it stands; Python decodes it
  // as it can, so only the ASCII parts are compared for it.
  const std::string got = slurp(dir + "parts.txt");
  // If the name were missing from the output, find would give npos and the whole text would be
  // compared, which fails too.
  EXPECT_EQ(got.substr(0, got.find("Notizen")), expectparts.substr(0, expectparts.find("Notizen")));

  EXPECT_EQ(slurp(dir + "out_0.bin"), iconv(msgtext + slurp(sig), "CP437", "ISO-8859-1", dir));
  EXPECT_TRUE(slurp(dir + "out_1.bin") == iconv(boxtext, "CP437", "UTF-8", dir)) << "quoted-printable UTF-8 text";
  EXPECT_TRUE(slurp(dir + "out_2.bin") == binary) << "base64 binary";
  // This text was added as a file, so its LF line ends are not changed to CR LF.
  EXPECT_EQ(slurp(dir + "out_3.bin"), lftext);
}

TEST_F(MimeBodyTest, WriteTakeApartWriteGivesTheSameBody)
{
  TSendPartList parts;
  makeparts(parts);
  const Written first = write(parts, sig);
  // Text around the parts is skipped on reading, so it must not show up in the second body.
  const std::string body = file("body", "preamble\r\n" + first.body + "epilogue\r\n");

  TSendPartList again;
  // The stream is a temporary that lives until readparts returns; the parts need only their own
  // files afterwards.
  readparts(*std::make_unique<TFileStream>(body, fmOpenRead), boundary, again);
  ASSERT_EQ(again.size(), 4u);
  EXPECT_EQ(again[2]->filenameo(), "data.bin");
  EXPECT_EQ(again[2]->fileencoding, TMimeEncoding::MimeEncodingBase64);
  EXPECT_EQ(again[0]->fileeol, TMimeEOL::MimeEolCRLF);
  EXPECT_EQ(again[2]->fileeol, TMimeEOL::MimeEolCRLF);  // base64 lines
  // No signature this time, as the first part's data already contains it. The stored encoding of
  // each part equals the one to send, so the data is copied and line lengths stay the same.
  const Written second = write(again, "");
  EXPECT_TRUE(second.body == first.body) << "bodies differ";

  // The parts' data decoded is what went in.
  EXPECT_TRUE(written(*again[2], false) == binary);
  again[0]->filecharset = "ISO-8859-1";
  // The part read back holds the bytes as they were sent, in ISO-8859-1 and with the signature, so
  // writing it plainly must equal the original part in its sending form.
  EXPECT_EQ(written(*again[0], false), written(*parts[0], true, sig));
}

}  // namespace
}  // namespace dunrik::send::test
