// Signatures from templates, and the tear and origin lines of Fido board
// messages.
#include "send/signature.h"

#include <map>

#include "app/startup.h"
#include "base/settings.h"
#include "msgformat/nettype.h"
#include "send_fixture.h"

namespace dunrik::send::test {
namespace {

// Checks the text that makesignature builds from a template, and the tear and origin lines from
// fido_origin with the line choice of orishuffle. Random choices are fixed by filling randoms
// before the call, so each expected text is exact. A Signature owns its temporary file, which must
// be read while the object lives.
class SignatureTest : public SendTest {
 protected:
  std::string sign(const std::string& tmpl, uint32_t pick = 0, bool pm = false)
  {
    randoms = {pick};
    Signature s = makesignature(file("sig.dws", tmpl), pm, "anna@example.org", "Anna Beispiel");
    // A template without any text yields no file; the marker keeps that apart from a file that is
    // empty.
    if (s.file().empty()) return "<none>";
    EXPECT_TRUE(s.temp());
    // Read here, before s goes out of scope and takes the file with it.
    return slurp(s.file());
  }
};

TEST_F(SignatureTest, ChoiceAmongSeveral)
{
  struct Case {
    const char* what;
    std::string tmpl;
    uint32_t pick;
    std::string expected;
  } cases[] = {
      {"first of two", "-*-\nA\n-*-\nB\n-*-\n", 0, "A\r\n"},
      {"second of two", "-*-\r\nA\r\n-*-\r\nB\r\n-*-\r\n", 1, "B\r\n"},
      {"text behind the last separator is never chosen", "-*-\nA\n-*-\nB\n", 1, "A\r\n"},
      {"only the first separator", "-*-\nA\nA2\n", 0, "A\r\nA2\r\n"},
      {"single signature", "Gruss\nAnna\n", 0, "Gruss\r\nAnna\r\n"},
      {"a separator inside a single one ends it", "one\n-*-\ntwo\n", 0, "one\r\n"},
      {"empty template", "", 0, "<none>"},
  };
  // A signature counts once a separator closes it. In the third row only A is closed, so pick 1
  // still gives A; with a single leading separator the whole rest is the signature. LF templates
  // come out with CRLF.
  for (const Case& c : cases) EXPECT_EQ(sign(c.tmpl, c.pick), c.expected) << c.what;
  EXPECT_EQ(makesignature(scratch / "missing.dws", false, "", "").file(), "");
}

TEST_F(SignatureTest, ChoiceIsEven)
{
  std::map<std::string, int> seen;
  // Six consecutive random values over three signatures must hit each one twice; a skewed choice
  // would show up as counts such as 3 and 1.
  for (uint32_t r = 0; r < 6; ++r) seen[sign("-*-\nA\n-*-\nB\n-*-\nC\n-*-\n", r)]++;
  EXPECT_EQ(seen, (std::map<std::string, int>{{"A\r\n", 2}, {"B\r\n", 2}, {"C\r\n", 2}}));
}

TEST_F(SignatureTest, PlaceholdersAndTheTemporaryFile)
{
  // The user placeholders only in private mail; the date ones always.
  const std::string board = sign("To $USER on $DATUM\n");
  EXPECT_EQ(board.find("$DATUM"), std::string::npos) << board;
  EXPECT_NE(board.find("$USER"), std::string::npos) << board;
  const std::string pm = sign("To $USER\n", 0, true);
  EXPECT_EQ(pm, "To anna@example.org\r\n");

  std::string name;
  {
    Signature s = makesignature(file("s.dws", "x\n"), false, "", "");
    // Copied out so that the path can still be checked after s is gone.
    name = s.file();
    EXPECT_EQ(name.rfind(tmpdir, 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(name));
  }
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(SignatureTest, FidoOrigin)
{
  verstr = "1.0";
  // A variable and not a literal, because fido_origin may overwrite the name it is given.
  std::string name = "Die Box";
  dw_tearline = false;
  EXPECT_EQ(fido_origin(nt_fido, false, name, "2:240/5.7"), "\r\n---\r\n * Origin: Die Box (2:240/5.7)");
  dw_tearline = true;
  EXPECT_EQ(fido_origin(nt_fido, false, name, "2:240/5.7"),
            "\r\n--- Dunrik 1.0 beta\r\n * Origin: Die Box (2:240/5.7)");
  // Private mail, and below it a net other than Fido, get neither tear line nor origin.
  EXPECT_EQ(fido_origin(nt_fido, true, name, "2:240/5.7"), "");
  EXPECT_EQ(fido_origin(nt_zconnect, false, name, "2:240/5.7"), "");

  // A shuffle file: the chosen line replaces the name for the rest of the run.
  const std::string lines = file("origins.txt", "\nfirst\n\n" + std::string(70, 'L') + "\nthird\n");
  std::string shuffled = "ShUfFlE: " + lines;
  // Blank lines do not count, so value 1 picks the line of 70 letters, which is cut to 54. The
  // keyword before the file name is matched in any case.
  randoms = {1};
  EXPECT_EQ(fido_origin(nt_fido, false, shuffled, "2:240/5"),
            "\r\n--- Dunrik 1.0 beta\r\n * Origin: " + std::string(54, 'L') + " (2:240/5)");
  EXPECT_EQ(shuffled, std::string(54, 'L'));
}

TEST_F(SignatureTest, OriginShuffle)
{
  const std::string f = file("o.txt", "\na\n\nb\nc\n");
  // The values 0, 1 and 2 give a, b and c: the blank lines in the file are never chosen.
  for (uint32_t r = 0; r < 3; ++r) {
    randoms = {r};
    EXPECT_EQ(orishuffle(f), std::string(1, static_cast<char>('a' + r)));
  }
  EXPECT_EQ(orishuffle(file("empty.txt", "\n\n\n")), "");
  const std::string missing = scratch / "nofile";
  // A file that cannot be read gives a text naming it instead of an empty line.
  EXPECT_NE(orishuffle(missing).find(missing), std::string::npos) << orishuffle(missing);
}

}  // namespace
}  // namespace dunrik::send::test
