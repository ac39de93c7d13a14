// The internal editor inside the application: ted() with kept rows and the
// clock, the quit buttons, ^K W into the send directory, text modules, the
// subject line, the signature warning, the notepad and the editor options,
// driven by keys with the application's boxes and the English texts.
#include "editor/ted.h"

#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <sstream>

#include "../app/appbox_fixture.h"
#include "../platform/scratch.h"
#include "app/extprog.h"
#include "app/language.h"
#include "base/clip.h"
#include "base/settings.h"
#include "editor/edconfig.h"
#include "editor/glossary.h"
#include "editor/parstore.h"
#include "main/install.h"
#include "base/numfmt.h"
#include "platform/screen.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik::editor {
namespace {

namespace fs = std::filesystem;
using Keys = std::vector<taste>;

const taste kAltB("\0\x30", 2), kAltG("\0\x22", 2);

// The keys that type a text.
Keys typed(const std::string& s)
{
  Keys k;
  for (char c : s) k.push_back(taste(1, c));
  return k;
}
Keys operator+(Keys a, const Keys& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string slurp(const fs::path& fn)
{
  std::ifstream in(fn, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Ted : public test::AppBoxUi {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
    cwd = fs::current_path();
    fs::current_path(home.path());
    ownpath = home.path() + "/";
    sendpath = home.path() + "/SEND/";
    fs::create_directories(sendpath);
    _jn_ = "YN";
    masksetwrapmode(endonlast);
    program.emplace();  // the program's editor wherever a file is edited
  }
  void TearDown() override
  {
    fs::current_path(cwd);
    AppBoxUi::TearDown();
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
  // Runs ted on the file with the keys; the script must use them all.
  void edit(const std::string& fn, const Keys& keys, std::uint8_t keeplines = 0, bool message = false,
            std::function<void()> idle = {})
  {
    play(keys, std::move(idle));
    ted(fn, false, keeplines, false, message, false);
    EXPECT_EQ(next, script.size()) << "keys left over";
  }
  std::string row(int y) { return cells(1, y, 80); }

  test::Scratch home;
  fs::path cwd;
  std::optional<ScopedAppAnswers> program;
};

// ---------------------------------------------------------------- ted

TEST_F(Ted, KeptRowsStayAndCarryTheClock)
{
  struct Case {
    std::uint8_t keep;
    bool message;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
    clrscr();
    fwrt(1, 1, "HEAD ONE");
    fwrt(1, 2, "HEAD TWO");
    m2t = false;
    const std::uint8_t dph = dphback;
    write("a.txt", "text\r\n");
    std::string statusrow, keptrow;
    bool clock = false;
    std::uint8_t clockattr = 0;
    edit("a.txt", {keyesc}, c.keep, c.message, [&] {
      statusrow = row(c.keep + 1);
      keptrow = c.keep ? row(c.keep) : "";
      clock = m2t;
      clockattr = dphback;
    });
    EXPECT_EQ(statusrow.substr(0, 4), " Ln ") << +c.keep << ": " << statusrow;
    if (c.keep) {
      EXPECT_EQ(keptrow.substr(0, 8), c.keep == 1 ? "HEAD ONE" : "HEAD TWO");
    }
    EXPECT_EQ(clock, c.keep > 0);
    EXPECT_EQ(clockattr, c.message ? col.coledithead : dph);
    EXPECT_FALSE(m2t) << "the clock setting comes back";
    EXPECT_EQ(row(1).substr(0, 8), "HEAD ONE") << "the screen comes back";
  }
}

TEST_F(Ted, QuitButtons)
{
  struct Case {
    const char* what;
    const char* file;
    Keys keys;
    std::string want;  // the file afterwards ("-": none)
  };
  const Case cases[] = {
      {"save", "a.txt", typed("x") + Keys{keyesc, "s"}, "xold\r\n"},
      {"discard", "a.txt", typed("x") + Keys{keyesc, "d"}, "old\r\n"},
      {"Esc stays", "a.txt", typed("x") + Keys{keyesc, keyesc} + typed("y") + Keys{keyesc, "s"}, "xyold\r\n"},
      {"back stays", "a.txt", typed("x") + Keys{keyesc, "b"} + typed("y") + Keys{keyesc, "s"}, "xyold\r\n"},
      // The save fails (no such directory): the error box, and the text
      // stays open until it is discarded.
      {"failed save stays", "nodir/a.txt", typed("x") + Keys{keyesc, "s", keycr, keyesc, "d"}, "-"},
  };
  for (const Case& c : cases) {
    write("a.txt", "old\r\n");
    bool stayed = false;
    edit(c.file, c.keys, 0, false, [&] {
      if (next > 0 && script[next - 1] == keycr)
        stayed = row(1).find("nodir") != std::string::npos && row(2).substr(0, 1) == "x";
    });
    if (std::string(c.want) == "-") {
      EXPECT_FALSE(fs::exists("nodir")) << c.what;
      EXPECT_TRUE(stayed) << c.what;
      EXPECT_EQ(slurp("a.txt"), "old\r\n") << c.what;
    } else {
      EXPECT_EQ(slurp(c.file), c.want) << c.what;
    }
  }
}

TEST_F(Ted, BlockWrittenUnderABareNameGoesToTheSendDirectory)
{
  write("a.txt", "one two\r\n");
  // ^K T marks the word, ^K W asks for the name.
  edit("a.txt", Keys{"\x0b", "t", "\x0b", "w"} + typed("BLOCK.TXT") + Keys{keycr, keyesc});
  EXPECT_EQ(slurp(sendpath + "BLOCK.TXT"), "one");
  EXPECT_FALSE(fs::exists("BLOCK.TXT"));
}

TEST_F(Ted, SettingsChangedInOneEditApplyToTheNext)
{
  write("a.txt", "x\r\n");
  // ^O R: the margin 74 becomes 65.
  edit("a.txt", Keys{"\x0f", "r", keyend, keybs, keybs} + typed("65") + Keys{"\n", keyesc});
  EXPECT_EQ(tedstate.tedconfig.rechter_rand, 65);
  EXPECT_NE(slurp("EDITOR.CFG").find("RechterRand=65"), std::string::npos);
  EdConfig seen;
  edit("a.txt", {keyesc}, 0, false, [&] { edgetconfig(seen); });
  EXPECT_EQ(seen.rechter_rand, 65);
}

// ---------------------------------------------------------------- glossary

TEST_F(Ted, TextModules)
{
  const std::string cfg =
      "lines before the first module are ignored\r\n"
      ">MFG< closing\r\n"
      "Kind regards\r\n"
      ">three<\r\n"
      "line one\r\n"
      "\r\n"
      "line three\r\n"
      ">soft<\r\n"
      "a line longer than forty characters, broken  \r\n"
      "here\r\n"
      ">none<\r\n"
      ">last<\r\n"
      "the last one";
  struct Case {
    const char* what;
    std::string text;
    Keys keys;
    std::string want;
    bool havefile = true;
  };
  const Keys save{keyesc, "s"};
  const Case cases[] = {
      {"small letters find the capital key", "mfg\r\n", Keys{keyend, kAltG} + save, "Kind regards\r\n"},
      {"^J on the blank behind the word", "Hi mfg there\r\n",
       Keys{keyhome, keyrght, keyrght, keyrght, keyrght, keyrght, keyrght, "\n"} + save,
       "Hi Kind regards there\r\n"},
      {"three lines, three paragraphs", "three\r\n", Keys{kAltG} + save, "line one\r\n\r\nline three\r\n"},
      {"soft breaks joined", "soft\r\n", Keys{kAltG} + save,
       "a line longer than forty characters, broken here\r\n"},
      {"unknown word, list left with Esc", "zzz\r\n", Keys{kAltG, keyesc, keyesc}, "zzz\r\n"},
      // The list: Esc line, MFG, three, soft, last (none has no text).
      {"unknown word, module from the list", "zzz\r\n",
       Keys{kAltG, keydown, keydown, keydown, keydown, keycr} + save, "the last one\r\n"},
      {"no file: nothing changes", "mfg\r\n", Keys{kAltG, keyesc}, "mfg\r\n", false},
  };
  for (const Case& c : cases) {
    fs::remove(glossaryfile());
    if (c.havefile) write(glossaryfile(), cfg);
    write("a.txt", c.text);
    edit("a.txt", c.keys);
    EXPECT_EQ(slurp("a.txt"), c.want) << c.what;
    EXPECT_FALSE(fs::exists(glossarytmp())) << c.what;
  }
}

TEST_F(Ted, TextModuleFileEditedFromTheList)
{
  write(glossaryfile(), ">a<\r\nalpha\r\n");
  write("a.txt", "new\r\n");
  // E in the list edits the file (a module "new" added), then the word is
  // looked up again and found.
  // The text being edited is a message: the edit of the file inside it
  // asks its own question, the message then its own again.
  std::vector<std::string> asked;
  edit("a.txt",
       Keys{kAltG, "e", keycpgd} + typed(">new<") + Keys{keycr} + typed("fresh") +
           Keys{keyesc, "s", keyesc, "s"},
       0, true, [&] {
         for (const char* q : {"Text changed", "Message changed"})
           if (findrow(q) && (asked.empty() || asked.back() != q)) asked.push_back(q);
       });
  EXPECT_EQ(slurp("a.txt"), "fresh\r\n") << slurp(glossaryfile());
  EXPECT_EQ(asked, (std::vector<std::string>{"Text changed", "Message changed"}));
}

// ---------------------------------------------------------------- subject

TEST_F(Ted, SubjectLine)
{
  editsetbetreff("Old", 40);
  write("m.txt", "");
  std::string header;
  edit("m.txt", Keys{kAltB, keyend} + typed(" new") + Keys{keycr, keyesc}, 2, true,
       [&] { header = row(2); });
  EXPECT_EQ(header.substr(0, 17), " Subject: Old new");
  EXPECT_EQ(editgetbetreff(), "Old new");
  EXPECT_EQ(editgetbetreff(), "");

  // Without a subject Alt-B does nothing.
  clrscr();
  bool dialog = false;
  edit("m.txt", Keys{kAltB, keyesc}, 2, true, [&] { dialog = dialog || findrow("Subject") != 0; });
  EXPECT_FALSE(dialog);
}

// ---------------------------------------------------------------- signature

TEST_F(Ted, SignatureWarning)
{
  struct Case {
    const char* what;
    std::string text;
    bool warned;
  };
  const Case cases[] = {
      {"300 bytes", std::string(298, 'a') + "\r\n", false},
      {"301 bytes", std::string(299, 'a') + "\r\n", true},
      {"marked with -*-", "-*-\r\n" + std::string(400, 'a') + "\r\n", false},
  };
  for (const Case& c : cases) {
    write("SIG.DWS", c.text);
    bool warned = false;
    play(c.warned ? Keys{keyesc, "k"} : Keys{keyesc}, [&] { warned = warned || findrow("longer than 300") != 0; });
    sigedit("SIG.DWS");
    EXPECT_EQ(next, script.size()) << c.what;
    EXPECT_EQ(warned, c.warned) << c.what;
  }
  // Shorten edits the file again.
  write("SIG.DWS", std::string(400, 'a') + "\r\n");
  play({keyesc, "s", keyesc, "k"});
  sigedit("SIG.DWS");
  EXPECT_EQ(next, script.size());
}

// ---------------------------------------------------------------- notepad

TEST_F(Ted, NotepadSavesWithoutAskingAndReopens)
{
  play(typed("note") + Keys{keyesc});
  notepad();
  EXPECT_EQ(slurp("NOTEPAD"), "note\r\n");
  std::string shown;
  play(Keys{keyend} + typed("s") + Keys{keyesc}, [&] { shown = row(2); });
  notepad();
  EXPECT_EQ(shown.substr(0, 4), "note");
  EXPECT_EQ(slurp("NOTEPAD"), "notes\r\n");
  // The next edit of another file asks again.
  write("a.txt", "");
  edit("a.txt", typed("x") + Keys{keyesc, "d"});
}

TEST_F(Ted, NotepadStaysOpenWhenItsSaveFails)
{
  // A directory in the notepad's place: the save fails, the text stays in
  // the editor; once the way is free, Esc saves it.
  fs::create_directory("NOTEPAD");
  play(typed("keep me") + Keys{keyesc, keycr, keyesc}, [&] {
    if (next == 9 && fs::is_directory("NOTEPAD")) fs::remove("NOTEPAD");
  });
  notepad();
  EXPECT_EQ(next, script.size());
  EXPECT_EQ(slurp("NOTEPAD"), "keep me\r\n");
}

// ---------------------------------------------------------------- options

TEST_F(Ted, EditorOptionsWriteFiveLines)
{
  write("EDITOR.CFG", "RechterRand=66\r\n");
  play({"\n"});
  EXPECT_FALSE(editor_options());
  EXPECT_EQ(slurp("EDITOR.CFG"),
            "RechterRand=66\r\nAbsatzEnde=\xFA\r\nAutoIndent=J\r\nPersistentBlocks=J\r\nQuoteReflow=J\r\n");
  EXPECT_FALSE(menurestart);

  play({keyesc});
  EXPECT_TRUE(editor_options());
  EXPECT_TRUE(menurestart);
}

// ---------------------------------------------------------------- screen size

// Steps run one at a time while the editor waits for a key (a step that
// queues no key lets the wait see a change of size first).
void steps(std::vector<std::function<void()>> list)
{
  // The idle hook is copied before each call: the place in the list is shared.
  auto next = std::make_shared<std::size_t>(0);
  multi3 = [list = std::move(list), next] {
    if (keypressed()) return;
    if (*next >= list.size()) throw std::logic_error("out of steps");
    list[(*next)++]();
  };
}

// Empty when the editor is drawn whole on a cols x lines screen from row
// from: its status line there reaching the right edge, the rows below it
// free of the dots the application's frame left (else what is wrong).
std::string drawnwhole(int from, int cols, int lines)
{
  for (int y = from + 1; y <= lines; ++y)
    if (pagetext(y).find('.') != std::string::npos) return "dots in row " + std::to_string(y);
  if (pagetext(from).substr(0, 4) != " Ln ") return "no status line in row " + std::to_string(from);
  char c;
  std::uint16_t a;
  getscreenchar(cols, from, c, a);
  if (a != col.coleditstatus) return "the status line ends before column " + std::to_string(cols);
  return "";
}

// A change of the terminal's size while the editor waits is no key: the
// text stays as typed, and the editor is laid out at the new size and
// drawn whole over what the application built there (here: dots).
TEST_F(Ted, AChangeOfSizeLaysTheEditorOutAnewAndTypesNothing)
{
  dotsunderwindows();
  write("a.txt", "");
  std::vector<std::string> seen;
  steps({[] { pushkey("A"); },
         [this] { screen.setdisplaysize(100, 30); },
         [&] {
           seen.push_back(drawnwhole(1, 100, 30));
           pushkey("B");
         },
         [this] { screen.setdisplaysize(132, 43); },
         [&] {
           seen.push_back(drawnwhole(1, 132, 43));
           pushkey("C");
         },
         [this] { screen.setdisplaysize(80, 25); },
         [&] {
           seen.push_back(drawnwhole(1, 80, 25));
           seen.push_back(cells(1, 2, 4));
           pushkey(keyesc);
         },
         [] { pushkey("s"); }});
  ted("a.txt", false, 0, false, false, false);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "", "", "ABC\xfa"}));
  EXPECT_EQ(slurp("a.txt"), "ABC\r\n");
}

// The same inside a caller's frame (the composer's window with the header
// rows): the frame is drawn again at the new size, the editor below it.
TEST_F(Ted, AChangeOfSizeDrawsTheCallersFrameAnew)
{
  dotsunderwindows();
  write("m.txt", "");
  const auto head = [] {
    const int w = dunrik::screenwidth;
    wpush(1, w, 1, dunrik::screenlines, "-");
    wrt(1, 1, forms(" To: /DUNRIK/TALK", w));
    wrt(1, 2, forms(" Subject: Hello", w));
  };
  head();
  std::vector<std::string> seen;
  {
    EditFrame frame([] { wpop(); }, head);
    steps({[] { pushkey("A"); },
           [this] { screen.setdisplaysize(100, 30); },
           [&] {
             seen.push_back(drawnwhole(3, 100, 30));
             seen.push_back(cells(1, 2, 100));
             pushkey(keyesc);
           },
           [] { pushkey("s"); }});
    ted("m.txt", false, 2, false, true, false);
  }
  EXPECT_EQ(wpp(), 1) << "the frame stays the caller's to close";
  wpop();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "");
  EXPECT_EQ(seen[1], forms(" Subject: Hello", 100));
  EXPECT_EQ(slurp("m.txt"), "A\r\n");
}

// A typed character code page 437 cannot hold is refused with a note on
// the status line: in a paste the note names each one refused and stays
// while the paste comes in; what is typed after it counts as typed, and
// the next key typed after a pause takes the note away.
TEST_F(Ted, ARefusedCharacterIsNotedOnTheStatusLineAndTakesNoKey)
{
  write("a.txt", "");
  std::string during, after;
  steps({[this] { screen.pushinput("Reise \xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1, Preis"); },
         [&] {
           during = row(1);
           pushkey(keyend);
         },
         [&] {
           after = row(1);
           pushkey(keyesc);
         },
         [] { pushkey("s"); }});
  ted("a.txt", false, 0, false, false, false);
  EXPECT_NE(during.find("Not in code page 437: U+0391 U+03B8 U+03AE U+03BD"), std::string::npos)
      << during;
  EXPECT_EQ(after.find("code page 437"), std::string::npos) << after;
  EXPECT_EQ(slurp("a.txt"), "Reise \xe0, Preis\r\n");  // alpha is in code page 437
}

// ---------------------------------------------------------------- hooks

TEST_F(Ted, TheApplicationEditsThroughTed)
{
  write("a.txt", "");
  play(typed("hook") + Keys{keyesc, "s"});
  editfile("a.txt", false, false, false, 0, false);
  EXPECT_EQ(slurp("a.txt"), "hook\r\n");
}

}  // namespace
}  // namespace dunrik::editor
