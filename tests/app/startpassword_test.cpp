// The start password on a real message table: checksums, the masked slots,
// the masked input with scripted keys, the start check with its
// command-line forms (request code, reset code, /pw:), the dialog of the
// menu, and that a typed password never reaches the debug log.
#include "app/startpassword.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ui/inout_fixture.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "toolkitfakes.h"
#include "app/startup.h"
#include "base/debug.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "ui/menu.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

struct Ended {
  int code;
};

class StartPassword : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    char tmpl[] = "/tmp/dunrik_pw_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    savedown = ownpath;
    ownpath = dir + "/";
    resetsettings();
    resetcmdline();
    resetunder("base/upcalls/");
    resetunder("msgbase/upcalls/");
    resetmsgbaseschema();
    resetstartup();
    resetunder("app/toolkit/");
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    defaultcolors();
    initpwsystem();
    fakescreen().msgbox_ = [](int, int, const std::string&, int& x, int& y) { x = 10, y = 5; };
    fakescreen().message_ = [this](const std::string& t) { boxes.push_back(t); };
    fakescreen().closebox_ = [] {};
    fakescreen().errsound_ = [this] { ++beeps; };
    fakescreen().fehler_ = [this](const std::string& t) { boxes.push_back("error: " + t); };
    // Whether the shell key was locked when a prompt's box opened.
    FakeAppDialogs& d = fakeappdialogs();
    d.diabox_ = [this, &d](int w, int h, const std::string& t, int& x, int& y) {
      dos.push_back(disabledos);
      d.fallback().diabox(w, h, t, x, y);
    };
    startsteps.exitscreen = [this](std::int8_t k) { boxes.push_back("exitscreen " + std::to_string(k)); };
    fakeappterminal().endprocess_ = [](int code) { throw Ended{code}; };
    setwallclock([this] { return now; });
  }
  void TearDown() override
  {
    closedatabases();
    closeresource();
    resetmsgbaseschema();
    resetunder("msgbase/upcalls/");
    resetunder("base/upcalls/");
    resetcmdline();
    resetstartup();
    resetunder("app/toolkit/");
    resetcolours();
    ownpath = savedown;
    resetsettings();
    std::filesystem::remove_all(dir);
    InoutUi::TearDown();
  }

  static void type(const std::string& text, const taste& end = keycr)
  {
    for (char c : text) pushkey(taste(1, c));
    pushkey(end);
  }
  // Sets the slots directly (the dialog is tested on its own).
  static void set(bool main, const std::string& pw)
  {
    dbwriteuserflag(mbase, main ? 1 : 2, static_cast<std::uint16_t>(csum(pw) ^ u8()));
  }

  std::string dir, savedown;
  std::vector<std::string> boxes;
  std::vector<bool> dos;
  int beeps = 0;
  std::time_t now = 1704106800;  // 1 January 2024, 12:00 (the 1st everywhere)
};

TEST_F(StartPassword, Checksums)
{
  EXPECT_EQ(csum(""), 0);
  // ((c + 1) mod 256) * i * (c div 4): "A" = 66 * 1 * 16.
  EXPECT_EQ(csum("A"), 66 * 16);
  EXPECT_EQ(csum("AB"), 66 * 16 + 67 * 2 * 16);
  // Bytes from 255 on: (255 + 1) mod 256 is 0.
  EXPECT_EQ(csum("\xff"), 0);
  // Sums wrap at 65536.
  const std::string longer(16, '\xfe');
  std::uint32_t want = 0;
  for (int i = 1; i <= 16; ++i) want += 255u * i * 63u;
  EXPECT_EQ(csum(longer), want % 65536);
}

TEST_F(StartPassword, SlotsAreMaskedAndEmptyAtStart)
{
  EXPECT_EQ(readpassword(true), 0);
  EXPECT_EQ(readpassword(false), 0);
  const std::uint16_t w = dbreaduserflag(mbase, 8);
  EXPECT_GE(w, 1);
  set(false, "secret");
  EXPECT_EQ(readpassword(false), csum("secret"));
  EXPECT_NE(dbreaduserflag(mbase, 2), csum("secret")) << "stored unmasked";
  writepassword(false, 0);
  EXPECT_EQ(readpassword(false), 0);
  EXPECT_EQ(boxes.back(), getres(505));
}

TEST_F(StartPassword, MaskedInputKeys)
{
  struct Case {
    const char* what;
    std::vector<taste> keys;
    std::string want;  // the text whose checksum comes back
    bool cancelled;
    int beeps;
  };
  const Case cases[] = {
      {"plain", {"a", "b", keycr}, "ab", false, 0},
      {"backspace and left", {"a", "b", "c", keybs, keyleft, "x", keycr}, "ax", false, 0},
      {"backspace on empty beeps", {keybs, "q", keycr}, "q", false, 1},
      {"ctrl-y and home clear", {"a", "\x19", "b", keyhome, "c", keycr}, "c", false, 0},
      {"esc cancels", {"a", keyesc}, "", true, 0},
      {"extended keys ignored", {"a", keyup, "b", keycr}, "ab", false, 0},
      {"empty", {keycr}, "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    beeps = 0;
    for (const taste& k : c.keys) pushkey(k);
    bool cancelled = false;
    EXPECT_EQ(enterpassword("Password", cancelled), c.want.empty() ? 0u : csum(c.want));
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(beeps, c.beeps);
  }
  // The 17th character cannot be typed.
  beeps = 0;
  type(std::string(17, 'k'));
  bool cancelled = false;
  EXPECT_EQ(enterpassword("Password", cancelled), csum(std::string(16, 'k')));
  EXPECT_EQ(beeps, 1);
}

TEST_F(StartPassword, TypedPasswordNeverReachesTheLog)
{
  set(false, "Zebra42Moon");
  type("Zebra42Moon");
  EXPECT_TRUE(password());
  for (const std::string& l : lastlogmessages()) {
    EXPECT_EQ(l.find("Zebra"), std::string::npos) << l;
    EXPECT_EQ(l.find("Moon"), std::string::npos) << l;
  }
}

TEST_F(StartPassword, StartCheck)
{
  struct Case {
    const char* what;
    std::string mainpw, startpw, typed, pw;
    bool want;
  };
  const Case cases[] = {
      {"no password: no prompt", "", "", "", "", true},
      {"only the main password: no prompt", "master", "", "", "", true},
      {"right start password", "", "open", "open", "", true},
      {"wrong start password", "", "open", "shut", "", false},
      {"same checksum, other text", "", "AB", "", "", true},
      {"/pw: right, no prompt", "", "open", "", "open", true},
      {"/pw: wrong, no prompt", "", "open", "", "shut", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set(true, c.mainpw);
    set(false, c.startpw);
    parpasswd = c.pw;
    dos.clear();
    clearkeybuf();
    if (std::string(c.what).find("same checksum") != std::string::npos) {
      // Two texts of one checksum: "AB" and another found by search.
      std::string other;
      for (int a = 33; a < 127 && other.empty(); ++a)
        for (int b = 33; b < 127 && other.empty(); ++b) {
          const std::string s{static_cast<char>(a), static_cast<char>(b)};
          if (s != "AB" && csum(s) == csum("AB")) other = s;
        }
      ASSERT_FALSE(other.empty());
      type(other);
    } else if (!c.typed.empty()) {
      type(c.typed);
    }
    EXPECT_EQ(password(), c.want);
    EXPECT_TRUE(forwardkeys.empty()) << "keys left: a prompt was shown or skipped wrongly";
    // The shell key is locked while it runs and free again afterwards.
    for (const bool locked : dos) EXPECT_TRUE(locked);
    EXPECT_FALSE(disabledos);
  }
}

TEST_F(StartPassword, RequestCodeEndsTheRun)
{
  // Nothing set: /pa prints nothing and goes on.
  parpass = "*";
  EXPECT_TRUE(password());
  // Only the main password: the request code comes from it.
  set(true, "master");
  bool lockedatexit = true;
  startsteps.exitscreen = [&](std::int8_t k) {
    boxes.push_back("exitscreen " + std::to_string(k));
    lockedatexit = disabledos;
  };
  try {
    password();
    FAIL() << "the run went on";
  } catch (const Ended& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_FALSE(runerror);
  EXPECT_EQ(boxes.back(), "exitscreen 0");
  EXPECT_FALSE(lockedatexit) << "clean-up skipped on the way out";
  const std::string code = requestcode(csum("master"));
  EXPECT_GE(code.size(), 1u);
  EXPECT_LE(code.size(), 4u);
  EXPECT_EQ(code.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(StartPassword, ResetCodeClearsBothForOneDay)
{
  set(true, "master");
  set(false, "open");
  const std::string request = requestcode(csum("master"));
  char buf[8];
  std::snprintf(buf, sizeof buf, "%X", resetcode(request, 1));
  const std::string today = buf;

  // Tomorrow today's code is refused and the prompt follows (Esc: wrong).
  now += 86400;
  parpass = today;
  pushkey(keyesc);
  EXPECT_FALSE(password());
  EXPECT_EQ(readpassword(false), csum("open"));
  // A code of 0 and a code that is no number are ignored too.
  for (const char* bad : {"0", "xyz"}) {
    parpass = bad;
    pushkey(keyesc);
    EXPECT_FALSE(password());
  }
  // Today it clears both slots without a prompt.
  now -= 86400;
  parpass = today;
  EXPECT_TRUE(password());
  EXPECT_EQ(readpassword(true), 0);
  EXPECT_EQ(readpassword(false), 0);
  // The code depends on the setting's constant.
  const std::uint16_t before = resetcode(request, 1);
  pwresetkey = static_cast<std::uint16_t>(pwresetkey + 1);
  EXPECT_NE(resetcode(request, 1), before);
}

TEST_F(StartPassword, NoSecondPromptWhileOneRuns)
{
  set(false, "open");
  bool inner = false;
  // The screen-saver lock fires while the start prompt waits.
  FakeAppDialogs& d = fakeappdialogs();
  d.diabox_ = [&](int w, int h, const std::string& t, int& x, int& y) {
    inner = password();
    d.fallback().diabox(w, h, t, x, y);
  };
  type("open");
  EXPECT_TRUE(password());
  EXPECT_TRUE(inner);
}

TEST_F(StartPassword, DialogSetsChangesAndRemoves)
{
  fakeappdialogs().wait_ = [] {};
  int which = 2;
  fakeappdialogs().readit_ = [&](int, const std::string&, const std::string&, int, bool& brk) {
    brk = which == 0;
    return which;
  };
  bool answer = false;
  fakeappdialogs().readjn_ = [&](const std::string&, bool) { return answer; };

  // A new start password: entered twice.
  type("open");
  type("open");
  editpassword();
  EXPECT_EQ(readpassword(false), csum("open"));
  EXPECT_EQ(boxes.back(), getres(504));

  // A mismatch keeps the old one and shows the error.
  type("open");  // the old password first
  type("new1");
  type("new2");
  editpassword();
  EXPECT_EQ(readpassword(false), csum("open"));
  EXPECT_EQ(boxes.back(), "error: " + getres2(510, 6));

  // Removing asks; "no" keeps it, "yes" removes it.
  type("open");
  type("");
  editpassword();
  EXPECT_EQ(readpassword(false), csum("open"));
  answer = true;
  type("open");
  type("");
  editpassword();
  EXPECT_EQ(readpassword(false), 0);

  // Esc at the question shows the menu again.
  which = 0;
  editpassword();
  EXPECT_TRUE(menurestart);
  menurestart = false;
  EXPECT_TRUE(forwardkeys.empty());
}

}  // namespace
}  // namespace dunrik
