// The private-mail marker: which messages it marks in ZConnect and Z-Netz
// buffers, the backup, and every failure with its text and exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "convert/rendax/rendax.h"
#include "../ui/english_texts.h"

namespace dunrik {
namespace {

using test::CwdGuard;
using test::Scratch;
using test::slurp;

// Runs the marker in process on small buffers in a scratch directory and compares its output, exit
// code and the files it leaves. zc and zn build single messages in the two formats; strung
// together without a separator they form a buffer, so a wrong length shifts the start of the next
// message. The fixture makes the scratch directory the current one, which lets the tests pass bare
// file names and read the results back through dir.
struct RendaxRun {
  int code;
  std::string out;
};

// The tool hands its output over in pieces; they are joined in order, so a test can compare the
// whole text or its end.
RendaxRun rendax(const std::vector<std::string>& args)
{
  RendaxRun r;
  r.code = runrendax(args, [&](std::string_view s) { r.out.append(s); });
  return r;
}

const std::string kBanner = "Dunrik\nRendax - private Nachrichten in Puffern markieren\n\n";

// LEN counts the bytes after the blank line, the body's own line ends included: "Hallo Otto\r\n"
// gives LEN: 12.
std::string zc(const std::string& emp, const std::string& id, const std::string& body)
{
  return "EMP: " + emp + "\r\nABS: karl@box.zer\r\nBET: Test\r\nEDA: 20240101103000W+1\r\nMID: " + id +
         "\r\nROT: box\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// This format has no keywords: the position of a line gives its meaning, and the body follows the
// length line without a blank line.
std::string zn(const std::string& emp, const std::string& body)
{
  return emp + "\r\nBetreff\r\nkarl@box.zer\r\n2401011030\r\nbox\r\nid@box\r\nT\r\n" + std::to_string(body.size()) +
         "\r\n" + body;
}

const std::string kMark = "X-DW-ARC:\r\n";
// The length is given because the bytes include two NULs; built from the literal alone, the string
// would end after the "/".
const std::string kToId("/\0\0\b\bTO:", 8);

class RendaxTest : public ::testing::Test {
 protected:
  // The tool speaks German, as without a chosen language.
  test::GermanTexts texts_;
  Scratch dir;
  // Must stand after dir: members are initialised in order of declaration, and in the reverse
  // order of destruction cwd goes before the directory it points into.
  CwdGuard cwd{dir.path()};
};

TEST_F(RendaxTest, MarksPrivateMailToOthersOnceAndKeepsTheBackup)
{
  const std::string m1 = zc("otto@example.org", "1@box", "Hallo Otto\r\n");
  // "karl" matches this recipient although the case differs and the name lacks the domain, so the
  // message counts as the user's own.
  const std::string m2 = zc("Karl@box.zer", "2@box", "an mich\r\n");
  const std::string m3 = zc("/T-NETZ/TEST", "3@box", "ins Brett\r\n");
  dir.put("puffer.pp", m1 + m2 + m3);

  RendaxRun r = rendax({"puffer.pp", "karl"});
  EXPECT_EQ(r.code, 0);
  // The counter is five columns wide and five backspaces take it back. It counts the messages
  // read, here 3, and not the 1 that was marked.
  EXPECT_EQ(r.out, kBanner + "Puffer-Format: ZCONNECT\nPuffer wird konvertiert...     \b\b\b\b\b    1"
                             "\b\b\b\b\b    2\b\b\b\b\b    3 ok.\n\n1 Nachrichten wurden konvertiert.\n");
  const std::string marked = kMark + m1 + m2 + m3;
  EXPECT_EQ(slurp(dir / "puffer.pp"), marked);
  EXPECT_EQ(slurp(dir / "puffer.BAK"), m1 + m2 + m3);
  EXPECT_FALSE(std::filesystem::exists(dir / "rendax.$$$"));

  // A second run finds the mark and adds none, yet it still renews the backup, which then holds
  // the marked buffer and no longer the first one.
  r = rendax({"puffer.pp", "karl"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.ends_with(" ok.\n\n0 Nachrichten wurden konvertiert.\n")) << r.out;
  EXPECT_EQ(slurp(dir / "puffer.pp"), marked);
  EXPECT_EQ(slurp(dir / "puffer.BAK"), marked);

  // Without a user name every private mail not yet marked is marked.
  dir.put("p2.pp", m1 + m2 + m3);
  r = rendax({"p2.pp"});
  EXPECT_TRUE(r.out.ends_with("2 Nachrichten wurden konvertiert.\n")) << r.out;
  EXPECT_EQ(slurp(dir / "p2.pp"), kMark + m1 + kMark + m2 + m3);
}

TEST_F(RendaxTest, ZNetzBuffersGetTheEightByteMarker)
{
  const std::string m1 = zn("OTTO@EXAMPLE.ORG", "Hallo\r\n");
  const std::string m2 = zn("/T-NETZ/TEST", "Brett\r\n");
  dir.put("z.pp", m1 + m2);
  RendaxRun r = rendax({"z.pp"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Puffer-Format: Z-Netcall\n"), std::string::npos);
  // The marker goes in front of the recipient on the same line; a line of its own would shift the
  // meaning of the lines after it.
  EXPECT_EQ(slurp(dir / "z.pp"), kToId + m1 + m2);
  r = rendax({"z.pp"});
  EXPECT_TRUE(r.out.ends_with("0 Nachrichten wurden konvertiert.\n")) << r.out;
}

TEST_F(RendaxTest, AMissingFinalLineEndIsAccepted)
{
  const std::string m = zc("otto@example.org", "1@box", "Hallo Otto\r\n");
  // Leaves 10 of the 12 bytes LEN announces. Two missing bytes pass and are not filled up; the
  // failure table below cuts three and is refused.
  dir.put("p.pp", m.substr(0, m.size() - 2));
  RendaxRun r = rendax({"p.pp"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(slurp(dir / "p.pp"), kMark + m.substr(0, m.size() - 2));
}

struct Failure {
  const char* what;
  std::vector<std::string> args;
  std::string content;  // of "p.pp"; empty: no such file
  std::string tail;     // expected end of the output
};

TEST_F(RendaxTest, FailuresStopWithCodeOneAndLeaveTheBufferAlone)
{
  const std::string m = zc("otto@example.org", "1@box", "Hallo Otto\r\n");
  // In the usage text the literal is split after \xE1, because a hex escape takes in every hex
  // digit that follows and would swallow the "e".
  const std::vector<Failure> cases = {
      {"no argument", {}, "",
       "PMs in Pufferdatei konvertieren:  dunrik Rendax <Puffer> [Username]\n\nDie PMs werden als Archivkopien markiert, au\xE1" "er denen an den Username; der alte Puffer bleibt als .BAK.\n"},
      {"no such buffer", {"fehlt.pp"}, "", "Puffer-Format: Z-Netcall\nPuffer wird konvertiert...     \nPuffer nicht vorhanden!\a\n"},
      {"eight bytes", {"p.pp"}, "12345678", "konvertiert...     \nPuffer ist leer.\n"},
      {"a header that cannot be read", {"p.pp"}, m + "EMP: x\r\nkein Header\r\n\r\n",
       "\b\b\b\b\b    1\nFehlerhafter Puffer!\a\n"},
      {"a first header without date is read as Z-Netz", {"p.pp"},
       "EMP: otto@example.org\r\nABS: karl@box.zer\r\nLEN: 0\r\n\r\n", "Z-Netcall\nPuffer wird konvertiert...     \nFehlerhafter Puffer!\a\n"},
      {"the last message runs past the end", {"p.pp"}, m.substr(0, m.size() - 3),
       "\b\b\b\b\b    1\nLetzte Nachricht am Pufferende ist unvollst\x84ndig!\nBitte mit \"dunrik Kelm -r\" reparieren.\n"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so what an earlier one left must go first; removing a name
    // that does not exist is no error.
    for (const char* f : {"p.pp", "p.BAK", "rendax.$$$"}) std::filesystem::remove(dir / f);
    if (!c.content.empty()) dir.put("p.pp", c.content);
    RendaxRun r = rendax(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.starts_with(kBanner));
    EXPECT_TRUE(r.out.ends_with(c.tail)) << r.out;
    if (!c.content.empty()) {
      EXPECT_EQ(slurp(dir / "p.pp"), c.content);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "p.BAK"));
  }

  // A length one or two bytes too large lands inside the next header; with
  // two recipient lines that header still reads, but no mark may go there.
  const std::string two = "EMP: a@b.c\r\nEMP: d@e.f\r\nABS: karl@box.zer\r\nBET: Test\r\nEDA: 20240101103000W+1\r\n"
                          "MID: 2@box\r\nROT: box\r\nLEN: 2\r\n\r\nxy";
  for (const char* len : {"LEN: 13", "LEN: 14"}) {
    std::string cut = m + two;
    cut.replace(cut.find("LEN: 12"), 7, len);
    dir.put("p.pp", cut);
    RendaxRun c = rendax({"p.pp"});
    EXPECT_EQ(c.code, 1) << len;
    EXPECT_TRUE(c.out.ends_with("\nFehlerhafter Puffer!\a\n")) << c.out;
    EXPECT_EQ(slurp(dir / "p.pp"), cut);
    EXPECT_FALSE(std::filesystem::exists(dir / "p.BAK"));
  }
  // The same two messages with the right length pass, so the second recipient line is not what was
  // refused; a message gets one mark, however many EMP lines it has.
  dir.put("p.pp", m + two);
  EXPECT_EQ(rendax({"p.pp"}).code, 0);  // the sound frame
  EXPECT_EQ(slurp(dir / "p.pp"), kMark + m + kMark + two);
  std::filesystem::remove(dir / "p.BAK");

  // A length below zero cannot be walked.
  std::string neg = m + zc("a@b.c", "2@box", "xy");
  neg.replace(neg.rfind("LEN: 2"), 6, "LEN: -9");
  dir.put("p.pp", neg);
  RendaxRun r = rendax({"p.pp"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.ends_with("\nFehlerhafter Puffer!\a\n")) << r.out;
  EXPECT_EQ(slurp(dir / "p.pp"), neg);
}

TEST_F(RendaxTest, AFullDiskLeavesTheBufferAsItWas)
{
  const std::string m = zc("otto@example.org", "1@box", "Hallo Otto\r\n");
  dir.put("p.pp", m);
  // On Linux /dev/full can be opened but every write fails for lack of space. The link bears the
  // name of the tool's work file, so the failure comes before the buffer is replaced.
  std::filesystem::create_symlink("/dev/full", dir / "rendax.$$$");
  RendaxRun r = rendax({"p.pp"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.ends_with("\nPlatte voll\n")) << r.out;
  EXPECT_EQ(slurp(dir / "p.pp"), m);
  EXPECT_FALSE(std::filesystem::exists(dir / "p.BAK"));
}

}  // namespace
}  // namespace dunrik
