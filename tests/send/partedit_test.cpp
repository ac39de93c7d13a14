// Editing a text part: the working copy in the editor's charset without
// transfer encoding, in a temporary directory whose name needs quoting;
// the internal editor (a fake that records what it sees and appends a
// line) and an external one (a stub script); an unchanged text leaving
// the part alone; the "*" command after the internal editor.
#include "send/partedit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "../app/editorfake.h"
#include "../app/extprog_fixture.h"
#include "base/settings.h"
#include "msgformat/nettype.h"
#include "ui/keys.h"

namespace dunrik::send::test {
namespace {

namespace fs = std::filesystem;

class PartEdit : public dunrik::test::ExtProgUi {
 protected:
  void SetUp() override
  {
    ExtProgUi::SetUp();
    tmp = (dir / "tmp dir 'q") + "/";
    fs::create_directories(tmp);
    fs::permissions(tmp, fs::perms::owner_all);
    temppath = tmp;
    exteditor = 1;
    vareditor.clear();
    editcharset = "IBM437";
    // Put in force after the fixture's reset.
    editor.emplace();
    editor->edit = [this](const std::string& fn, bool) {
      seen = slurp(fn);
      edited = fn;
      if (!append.empty()) std::ofstream(fn, std::ios::binary | std::ios::app) << append;
    };
  }
  std::string file(const std::string& name, const std::string& data)
  {
    const std::string p = dir / name;
    std::ofstream(p, std::ios::binary) << data;
    return p;
  }
  std::unique_ptr<TSendAttach_Part> textpart(const std::string& fn, const std::string& cs, TMimeEncoding fileenc,
                                             bool istemp)
  {
    auto p = std::make_unique<TSendAttach_Part>();
    p->filename = fn;
    p->filecharset = cs;
    p->fileencoding = fileenc;
    p->istemp = istemp;
    p->fileeol = TMimeEOL::MimeEolCRLF;
    p->contenttype.sasstring("text/plain; charset=" + cs);
    p->contentencoding = TMimeEncoding::MimeEncodingQuotedPrintable;
    return p;
  }
  size_t tempfiles() const
  {
    return static_cast<size_t>(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()));
  }

  std::optional<::dunrik::test::FakeEditor> editor;
  std::string tmp, seen, edited, append = "more\r\n";
};

TEST_F(PartEdit, QuotedPrintableLatin1EditedAsCp437)
{
  // "Grüße" in ISO-8859-1, quoted-printable, as a received part.
  const std::string fn = file("part.qp", "Gr=FC=DFe\r\n");
  auto p = textpart(fn, "ISO-8859-1", TMimeEncoding::MimeEncodingQuotedPrintable, false);
  p->isfile = p->isextract = true;
  EXPECT_EQ(sendattach_edittext(*p, false, false, "", nt_uucp, 0), PartEditResult::changed);
  EXPECT_EQ(seen, "Gr\x81\xE1" "e\r\n");  // decoded, in code page 437
  EXPECT_EQ(edited.rfind(tmp, 0), 0u);
  EXPECT_EQ(p->filename, edited);
  EXPECT_EQ(slurp(p->filename), "Gr\x81\xE1" "e\r\nmore\r\n");
  EXPECT_EQ(p->filecharset, "IBM437");
  EXPECT_EQ(p->fileencoding, TMimeEncoding::MimeEncodingBinary);
  EXPECT_TRUE(p->istemp);
  EXPECT_FALSE(p->isfile);
  EXPECT_EQ(p->filenameo(), "part.qp");  // the recipient still sees its name
  EXPECT_TRUE(p->filemodify().has_value());
  EXPECT_EQ(slurp(fn), "Gr=FC=DFe\r\n");  // the original stays
  EXPECT_EQ(p->contentcharset(), "ISO-8859-1");  // the analysis ran again
  p.reset();
  EXPECT_EQ(tempfiles(), 0u);
}

TEST_F(PartEdit, UnchangedEditLeavesThePartAlone)
{
  struct Case {
    const char* name;
    const char* data;
    const char* cs;
    TMimeEncoding enc;
    bool istemp;
  };
  const Case cases[] = {
      {"a.qp", "Gr=FC=DFe\r\n", "ISO-8859-1", TMimeEncoding::MimeEncodingQuotedPrintable, false},
      {"b.txt", "plain\r\n", "IBM437", TMimeEncoding::MimeEncodingBinary, false},
      {"c.txt", "plain\r\n", "IBM437", TMimeEncoding::MimeEncodingBinary, true},  // edited in place
  };
  append.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fn = file(c.name, c.data);
    auto p = textpart(fn, c.cs, c.enc, c.istemp);
    p->isfile = p->isextract = c.enc != TMimeEncoding::MimeEncodingBinary;  // a received part
    p->analyzed.write("x", 1);  // analysed before
    EXPECT_EQ(sendattach_edittext(*p, false, false, "", nt_uucp, 0), PartEditResult::unchanged);
    EXPECT_EQ(p->filename, fn);
    EXPECT_EQ(p->filecharset, c.cs);
    EXPECT_EQ(p->fileencoding, c.enc);
    EXPECT_EQ(p->istemp, c.istemp);
    EXPECT_EQ(slurp(fn), c.data);
    EXPECT_EQ(tempfiles(), 0u);  // the working copy is gone
    p->istemp = false;
  }
}

// A text with characters code page 437 lacks opens in the editor only when
// the user takes the loss; answered No, nothing changes. A text that
// recodes without loss opens without a question.
TEST_F(PartEdit, TextTheEditorCannotHoldIsEditedOnlyOnRequest)
{
  struct Case {
    const char* data;
    const char* cs;
    const char* key;  // the answer; empty: no question
    PartEditResult result;
  };
  const Case cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e, \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n", "UTF-8", "n",
       PartEditResult::unchanged},
      {"\xA9 \xAE \xD8 \xF0 \xFE \xBE\r\n", "ISO-8859-1", "n", PartEditResult::unchanged},
      {"\xA9 \xAE \xD8 \xF0 \xFE \xBE\r\n", "ISO-8859-1", "j", PartEditResult::changed},
      {"Gr\xC3\xBC\xC3\x9F" "e\r\n", "UTF-8", "", PartEditResult::changed},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string fn = file("t" + std::to_string(++n) + ".txt", c.data);
    auto p = textpart(fn, c.cs, TMimeEncoding::MimeEncodingBinary, false);
    p->isfile = true;
    seen.clear();
    if (*c.key) pushkey(taste(c.key));
    EXPECT_EQ(sendattach_edittext(*p, false, false, "", nt_uucp, 0), c.result);
    EXPECT_EQ(seen.empty(), c.result == PartEditResult::unchanged);
    if (c.result == PartEditResult::unchanged) {
      EXPECT_EQ(p->filename, fn);
      EXPECT_EQ(p->filecharset, c.cs);
      EXPECT_TRUE(p->isfile);
      EXPECT_EQ(tempfiles(), 0u);
    }
    EXPECT_EQ(slurp(fn), c.data);
    p->istemp = false;
  }
}

TEST_F(PartEdit, NewTextPartIsEditedInPlaceAndAnalysed)
{
  const std::string fn = file("new.txt", "");
  auto p = textpart(fn, "IBM437", TMimeEncoding::MimeEncodingBinary, true);
  append = "\x84rger\r\n";  // an umlaut in code page 437
  EXPECT_EQ(sendattach_edittext(*p, false, false, "", nt_uucp, 0), PartEditResult::changed);
  EXPECT_EQ(edited, fn);
  EXPECT_EQ(p->filename, fn);
  EXPECT_EQ(p->contentcharset(), "ISO-8859-1");
  EXPECT_NE(p->contentencoding, TMimeEncoding::MimeEncoding7Bit);
}

TEST_F(PartEdit, ExternalEditorGetsTheQuotedWorkingFile)
{
  const std::string log = (dir / "editor.log");
  vareditor = script("ed", "echo \"$1\" > '" + log + "'; printf 'ext\\r\\n\\032' >> \"$1\"") + " $FILE";
  editcharset = "ISO-8859-1";
  struct Case {
    uint8_t ext;
    bool message;
    bool external;
  };
  const Case cases[] = {{3, false, true}, {2, true, true}, {2, false, false}, {1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ext));
    exteditor = c.ext;
    fs::remove(log);
    edited.clear();
    const std::string fn = file("x.txt", "Gr\x81\xE1" "e\r\n");
    auto p = textpart(fn, "IBM437", TMimeEncoding::MimeEncodingBinary, false);
    if (!c.message) p->setfilenameo("x.txt");
    EXPECT_EQ(sendattach_edittext(*p, c.message, false, "", nt_uucp, 0), PartEditResult::changed);
    EXPECT_EQ(fs::exists(log), c.external);
    if (c.external) {
      EXPECT_EQ(dunrik::test::ExtProgUi::lines(log), std::vector<std::string>{p->filename});
      EXPECT_EQ(slurp(p->filename), "Gr\xFC\xDF" "e\r\next\r\n");  // in the edit charset, Ctrl-Z gone
      EXPECT_EQ(p->filecharset, "ISO-8859-1");
    } else {
      EXPECT_FALSE(edited.empty());
      EXPECT_EQ(p->filecharset, "IBM437");
    }
  }
}

TEST_F(PartEdit, StarCommandRunsOnTheMessageInItsCharset)
{
  const std::string log = (dir / "after.log");
  vareditor = "*" + script("after", "cat \"$1\" > '" + log + "'") + " $FILE";
  editcharset = "ISO-8859-1";
  const std::string fn = file("m.txt", "");
  auto p = textpart(fn, "IBM437", TMimeEncoding::MimeEncodingBinary, true);
  append = "\x81\r\n";
  EXPECT_EQ(sendattach_edittext(*p, true, false, "", nt_uucp, 0), PartEditResult::changed);
  EXPECT_EQ(slurp(log), "\xFC\r\n");
  EXPECT_EQ(p->filecharset, "ISO-8859-1");
  EXPECT_EQ(slurp(p->filename), "\xFC\r\n");
  EXPECT_FALSE(fs::exists(fn));  // the old temporary file went with the take-over
}

TEST_F(PartEdit, CopyFailureChangesNothing)
{
  auto p = textpart((dir / "missing.txt"), "IBM437", TMimeEncoding::MimeEncodingBinary, false);
  EXPECT_EQ(sendattach_edittext(*p, false, false, "", nt_uucp, 0), PartEditResult::failed);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().rfind("fehler:", 0), 0u);
  EXPECT_EQ(p->filename, (dir / "missing.txt"));
  EXPECT_EQ(tempfiles(), 0u);
  // A part that needs recoding is edited as an empty text instead.
  auto q = textpart((dir / "missing.txt"), "ISO-8859-1", TMimeEncoding::MimeEncodingBinary, false);
  EXPECT_EQ(sendattach_edittext(*q, false, false, "", nt_uucp, 0), PartEditResult::changed);
  EXPECT_EQ(seen, "");
}

}  // namespace
}  // namespace dunrik::send::test
