// Login scripts: the compiler's errors and entries as tables, the error
// log, dry runs, and runs against a Python chat peer on a pty (waits,
// sends, time-outs, conditions, nested calls, run errors, the run log
// without the passwords).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../objcom/testline.h"
#include "../transport/fido_process.h"
#include "base/resource.h"
#include "msgformat/nettype.h"
#include "netcall/loginscript.h"
#include "netcall_fixture.h"
#include "platform/path.h"
#include "ui/keys.h"

namespace dunrik {

namespace {

// Splits at each newline and drops it. A last piece without a newline is kept, but a newline at
// the end adds no empty line. Blank lines in between stay, so "a\n\nb" gives three entries and the
// expected line numbers match the script text.
std::vector<std::string> lines(const std::string& text)
{
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t p; (p = text.find('\n', from)) != std::string::npos; from = p + 1)
    out.push_back(text.substr(from, p - from));
  if (from < text.size()) out.push_back(text.substr(from));
  return out;
}

// A control byte becomes ^ and the character 64 places higher: 13 turns into ^M, 27 into ^[. The
// cast to unsigned keeps bytes from 128 up out of this branch where char is signed.
std::string printable(const std::string& s)
{
  std::string o;
  for (char c : s) o += (static_cast<unsigned char>(c) < 32) ? "^" + std::string(1, static_cast<char>(c + 64)) : std::string(1, c);
  return o;
}

// An expected error is the text line counted from 1, the error number and the quoted parameter.
// The number is also the entry of resource 2010 that words the error in the log, as
// ErrorLogAndDryRuns shows.
TEST(LoginScriptCompiler, Errors)
{
  std::string manylabels;
  for (int i = 1; i <= 101; ++i) manylabels += "l" + std::to_string(i) + ": READ\n";
  struct Case {
    std::string script;
    std::vector<ScriptError> errors;
  };
  // Some results are easy to misread. A lone "login:" gives two errors for one line, 4 and 15. The
  // second "A:" clashes with "a:" and is reported in lower case. A GOTO to an unknown label is
  // reported at the last line, here 2, because jumps are resolved only after the whole text is
  // read.
  const std::vector<Case> cases = {
      {"# only comments\n\n; and blank lines\n", {}},
      {"SEND \"abc", {{1, 1, ""}}},
      {"a: SEND CR\nREAD\nA: SEND CR", {{3, 2, "a"}}},
      {manylabels, {{101, 3, "100"}}},
      {"login:", {{1, 4, ""}, {1, 15, "login:"}}},
      {"READ\nlogin:   # nothing else", {{2, 4, ""}, {2, 15, "login:"}}},
      {"SEND", {{1, 4, ""}}},
      {"GOTO", {{1, 4, ""}}},
      {"ON TIMEOUT", {{1, 4, ""}}},
      {"ON BOGUS SEND CR", {{1, 5, "BOGUS"}}},
      {"ON $USER SEND CR", {{1, 5, "$USER"}}},
      {"ON TIMEOUT ON TIMEOUT END", {{1, 6, ""}}},
      {"SEND user", {{1, 7, "user"}}},
      {"RETURN now", {{1, 8, ""}}},
      {"SEND \"a\" CR more", {{1, 8, ""}}},
      {"DELAY 2 LATER", {{1, 8, ""}}},
      {"DISPLAY MAYBE", {{1, 9, "MAYBE"}}},
      {"ANSI", {{1, 4, ""}}},
      {"END LATER", {{1, 10, "LATER"}}},
      {"DELAY 0", {{1, 11, "0"}}},
      {"DELAY soon", {{1, 11, "soon"}}},
      {"TIMER \"10\"", {{1, 12, "10"}}},
      {"GOTO nowhere\nEND", {{2, 13, "nowhere"}}},
      {"SEND $NOSUCH", {{1, 14, "$NOSUCH"}}},
      {"JUMP x", {{1, 15, "JUMP"}}},
      {"WAITFOR \"x\" TAB", {{1, 16, "TAB"}}},
      {"SEND \"x\" \"y\"", {{1, 16, "y"}}},
      // Lines that compile.
      {"WAITFOR \"x\" CRLF # a comment", {}},
      {"DELAY 2 SHOW", {}},
      {"END ; done", {}},
      {"GOTO later\nlater: END", {}},
      // An error ends its line only: the next lines are read on.
      {"JUMP x\nSEND CR\nJUMP y", {{1, 15, "JUMP"}, {3, 15, "JUMP"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The whole lists are compared, so an extra, missing or reordered error fails the case, and an
    // empty list demands a clean compile.
    EXPECT_EQ(compilescript(lines(c.script)).errors, c.errors);
  }
}

TEST(LoginScriptCompiler, Entries)
{
  struct Case {
    std::string line;
    int8_t command;
    // The meaning depends on the command: the variable's number for SEND, milliseconds for DELAY
    // (0.5 becomes 500), 1 or 2 for ON and OFF, and 0, 1 or 2 for END, END ERROR and END FAIL.
    int32_t numpar;
    std::string strpar;
    // Set only when CR or LF follows a string or variable. A bare SEND CR has the text "\r"
    // instead and leaves both flags false.
    bool cr = false, lf = false;
    uint8_t onflag = on_none;
    std::string onstr = {};
  };
  // In strings ^ and a letter of either case give the control character, ^' a double quote and ^0
  // a plain ^, while ^1 yields nothing and a ^ at the end stays. TIMER ten compiles to 0 without
  // an error, unlike DELAY soon. An ON condition is stored in the entry of the command it guards
  // and makes no entry of its own.
  const std::vector<Case> cases = {
      {"SEND \"^M\"", sc_send, 0, "\r"},
      {"send cr", sc_send, 0, "\r"},
      {"SEND \"a^'b\"", sc_send, 0, "a\"b"},
      {"SEND \"a^1b\"", sc_send, 0, "ab"},
      {"SEND \"^a^Z^[^_^0x^\"", sc_send, 0, "\x01\x1a\x1b\x1f^x^"},
      {"SEND # the empty string", sc_send, 0, ""},
      {"send $user", sc_send, sv_user, ""},
      {"SEND $SerialNo LF", sc_send, sv_serialno, "", false, true},
      {"WAITFOR \"x\" CRLF", sc_waitfor, 0, "x", true, true},
      {"WRITE \"x\" cr", sc_write, 0, "x", true},
      {"WRITELN", sc_writeln, 0, ""},
      {"DELAY 0.5", sc_delay, 500, ""},
      {"DELAY 2 show", sc_delay, 2000, "SHOW"},
      {"TIMER 10", sc_timer, 10, ""},
      {"TIMER ten", sc_timer, 0, ""},
      {"END", sc_end, 0, ""},
      {"END error", sc_end, 1, ""},
      {"END Fail", sc_end, 2, ""},
      {"DISPLAY off", sc_display, 2, ""},
      {"ANSI ON", sc_ansi, 1, ""},
      {"READ", sc_read, 0, ""},
      {"FLUSH", sc_flush, 0, ""},
      {"CLS", sc_cls, 0, ""},
      {"BREAK", sc_break, 0, ""},
      {"RETURN", sc_return, 0, ""},
      {"ON \"LOGIN:\" END FAIL", sc_end, 2, "", false, false, on_text, "login:"},
      {"ON timeout READ", sc_read, 0, "", false, false, on_timeout},
      {"ON ONLINE WRITELN \"x\"", sc_writeln, 0, "x", false, false, on_online},
      {"on netcall READ", sc_read, 0, "", false, false, on_netcall},
      {"ON RELOGIN READ", sc_read, 0, "", false, false, on_relogin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CompiledScript cs = compilescript({c.line});
    // These must be ASSERTs, since entries[0] is read below; a failure ends the test with the
    // remaining cases unchecked.
    ASSERT_TRUE(cs.errors.empty());
    ASSERT_EQ(cs.entries.size(), 1u);
    const ScrRec& e = cs.entries[0];
    EXPECT_EQ(e.command, c.command);
    EXPECT_EQ(e.numpar, c.numpar);
    EXPECT_EQ(printable(e.strpar), printable(c.strpar));
    EXPECT_EQ(e.cr, c.cr);
    EXPECT_EQ(e.lf, c.lf);
    EXPECT_EQ(e.onflag, c.onflag);
    EXPECT_EQ(e.onstr, c.onstr);
  }
}

TEST(LoginScriptCompiler, LabelsAndLimits)
{
  // Labels mark the entry of their line, in any letter case; jumps
  // forwards resolve at the end; comment lines count as text lines.
  CompiledScript cs = compilescript(lines("# head\nGOTO Later\nlogin: WAITFOR \"x\"\nlater: CALL LOGIN\n"));
  ASSERT_TRUE(cs.errors.empty());
  ASSERT_EQ(cs.entries.size(), 3u);
  EXPECT_EQ(cs.entries[0].numpar, 3);
  EXPECT_EQ(cs.entries[0].txtline, 2);
  EXPECT_EQ(cs.entries[2].numpar, 2);
  EXPECT_EQ(cs.entries[2].txtline, 4);

  // The lines after the 500th entry are not read.
  std::string many;
  // Exactly fills the table. The JUMP after it would be error 15 if it were compiled, so the empty
  // error list shows that reading stopped.
  for (int i = 0; i < 500; ++i) many += "READ\n";
  cs = compilescript(lines(many + "JUMP x\n"));
  EXPECT_EQ(cs.entries.size(), 500u);
  EXPECT_TRUE(cs.errors.empty());
}

class LoginScriptTest : public test::NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    // The defaults go in first, so that the values set below stay. The expected bytes and the
    // masking checks in the chat cases rest on these values.
    defaultboxpar(nt_zconnect, &bp);
    bp.pointname = "pt";
    bp.username = "me";
    bp.passwort = "secret";
    bp.o_passwort = "other";
    bp.zerbid = "ABCD";
    bp.loginwait = 10;
    bp.retrylogin = 2;
  }
  void TearDown() override
  {
    // Drops keys a case queued but the script did not read, so that they can't reach a later test.
    forwardkeys.clear();
    NetcallFixture::TearDown();
  }
  // Returns the path so that the call can stand as runscript's argument. Each call replaces the
  // script before it.
  std::string script(const std::string& text)
  {
    spit(path("LOGIN.SCR"), text);
    return path("LOGIN.SCR");
  }
  std::string runlog() { return slurp(dospath(scripterrorlog())); }

  BoxRec bp;
};

TEST_F(LoginScriptTest, ErrorLogAndDryRuns)
{
  // A dry run gets by without box, stream and sink, hence the null pointers.
  EXPECT_EQ(runscript(nullptr, nullptr, nullptr, true, script("READ\nJUMP x\nSEND user\n"), false, false), pendsyntax);
  // Checked first against the resource strings, entry 0 being the line prefix, and then against
  // the literal English text, so a changed resource shows up too.
  EXPECT_EQ(runlog(), getreps2(2010, 0, "2") + getreps2(2010, 15, "JUMP") + "\r\n" + getreps2(2010, 0, "3") +
                          getreps2(2010, 7, "user") + "\r\n");
  EXPECT_EQ(runlog(), "Line 2: no such command: JUMP\r\nLine 3: string or variable expected: user\r\n");
  // A correct script: 0, an empty log, nothing run.
  EXPECT_EQ(runscript(nullptr, nullptr, nullptr, true, script("SEND \"x\"\nEND\n"), false, false), pendok);
  // Empty although the run before left two lines: each run starts the log afresh.
  EXPECT_EQ(runlog(), "");
}

// A sink that keeps the lines it is shown.
class RecordingSink : public TProgressOutput {
 public:
  // Formats at once, because the arguments are only references that need not outlive the call.
  void writefmt(TMsgClass, const std::string& format, const FmtArgs& args) override
  {
    lines.push_back(formatline(format, args));
  }
  std::vector<std::string> lines;
};

TEST_F(LoginScriptTest, RunsAgainstAChatPeer)
{
  struct Case {
    std::string name;
    std::vector<std::string> peer;  // the chat peer's steps
    std::string script;
    int result;
    std::string sent;                 // what the peer received
    std::vector<std::string> inlog;   // in the run log, in this order
    int runerror = 0;                 // the run error shown, if any
    std::function<void(BoxRec&, test::TestLine&)> before = {};
  };
  // The script prints the password as well as sending it, so the later searches for "secret" cover
  // displayed text too.
  const std::string login =
      "WAITFOR \"login:\"\nSEND $USER CR\nWAITFOR \"password:\"\nSEND $PASSWORD CR\nWRITELN $PASSWORD\n"
      "WAITFOR \"ok>\"\nSEND $SERIALNO\nEND\n";
  // Whichever comes first decides the result: "ring", matched in any letter case, leads to END and
  // pendok, the timer to END FAIL and pendfail.
  auto timerloop = [](const std::string& seconds) {
    return "TIMER " + seconds +
           "\nloop: READ\nON \"ring\" GOTO got\nON TIMEOUT GOTO late\nGOTO loop\ngot: END\nlate: END FAIL\n";
  };
  // In the log the script's actions stand between exclamation marks, with the received text around
  // them. $SERIALNO is logged only by its length, so ABCD appears as [4]. $OPASSWORD still goes
  // out on the attempt that ends the run: with retrylogin 1 it is sent twice, and "after" is not
  // sent.
  const std::vector<Case> cases = {
      {"a login, the server echoing the password",
       {"send:Welcome\\r\\nLogin: ", "expect:\\r", "send:Password: ", "expect:\\r", "send:secret\\r\\nok> "},
       login,
       pendok,
       "me\rsecret\rABCD",
       {"Login:!WAITFOR login: ended!", "!SEND me\r!", "!SEND ********\r!", "!WAITFOR ok> ended!", "!SEND [4]!"}},
      {"a text that never comes", {}, "WAITFOR \"never\"\nSEND \"late\"\n", penderror, "", {"!WAITFOR never timeout!"},
       0, [](BoxRec& b, test::TestLine&) { b.loginwait = 1; }},
      {"the carrier is gone", {}, "WAITFOR \"x\"\n", penderror, "", {}, 0,
       [](BoxRec&, test::TestLine& l) { l.setcarrier(false); }},
      {"Esc", {}, "WAITFOR \"never\"\n", puserbreak, "", {}, 0,
       [](BoxRec&, test::TestLine&) { keyboard("\x1b"); }},
      {"ON TIMEOUT holds before any TIMER", {}, "ON TIMEOUT GOTO t\nEND FAIL\nt: SEND \"t\"\n", pendok, "t",
       {"!ON (TIMEOUT) triggered!", "!SEND t!"}},
      {"the text comes before the timer", {"sleep:0.2", "send:RING\\r\\n"}, timerloop("8"), pendok, "",
       {"RING!ON ring action triggered!"}},
      {"the timer runs out first", {}, timerloop("1"), pendfail, "", {"!ON (TIMEOUT) triggered!"}},
      {"the other password ends the run when the logins are used up", {},
       "SEND $OPASSWORD CR\nSEND \"after\"\n", penderror, "other\r", {"!SEND ********\r!"}, 0,
       [](BoxRec& b, test::TestLine&) { b.retrylogin = 0; }},
      {"one retry allowed", {}, "SEND $OPASSWORD CR\nSEND $OPASSWORD CR\nSEND \"after\"\n", penderror,
       "other\rother\r", {}, 0, [](BoxRec& b, test::TestLine&) { b.retrylogin = 1; }},
      {"nested calls", {"expect:ab", "send:fine\\r\\n"},
       "CALL s\nWAITFOR \"fine\"\nEND\ns: CALL t\nRETURN\nt: SEND \"a\"\nSEND \"b\"\nRETURN\n", pendok, "ab",
       {"!SEND a!!SEND b!fine!WAITFOR fine ended!"}},
      {"51 nested calls", {}, "a: CALL a\n", penderror, "", {}, 5},
      {"past the end inside a subroutine", {}, "CALL s\nEND\ns: SEND \"y\"\n", pendok, "y", {}, 4},
      {"RETURN without CALL", {}, "RETURN\nSEND \"z\"\n", penderror, "", {}, 6},
      {"the password typed into the script, echoed back", {"expect:secret", "send:you said secret!\\r\\n"},
       "SEND \"secret\"\nWAITFOR \"!\"\n", pendok, "secret", {"!SEND ********!you said ********!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    // Set again for each case, since a before function may have changed them in the shared bp.
    bp.loginwait = 10;
    bp.retrylogin = 2;
    // Declared ahead of the stream and the peer, so it is destroyed after both of them.
    test::TestLine line;
    auto stream = line.openstream();
    if (c.before) c.before(bp, line);
    const std::string record = path("peer.rec");
    // Old bytes would end the wait below too early and be compared as this case's output.
    std::filesystem::remove(record);
    std::vector<std::string> argv = {"python3", std::string(DUNRIK_SOURCE_DIR) + "/tests/netcall/chat_peer.py", "--record", record,
                                     "--max-real", "15"};
    argv.insert(argv.end(), c.peer.begin(), c.peer.end());
    test::PeerProcess peer(line.peerfd(), dir, path("peer.err"), argv);
    RecordingSink sink;
    EXPECT_EQ(runscript(&bp, stream.get(), &sink, false, script(c.script), false, false), c.result);
    // The peer records as bytes come in: wait (bounded) for all of them.
    for (int i = 0; i < 1000 && slurp(record).size() < c.sent.size(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop stops once enough bytes are there, or after about 10 seconds. This pause gives
    // surplus bytes time to arrive, and is the only wait when nothing should be sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.kill();
    EXPECT_EQ(printable(slurp(record)), printable(c.sent));
    const std::string log = runlog();
    // Each search starts behind the last hit, which enforces the order but allows other text in
    // between. After a miss the position stays, so the later texts are still looked for.
    std::size_t at = 0;
    for (const std::string& want : c.inlog) {
      const std::size_t p = log.find(want, at);
      EXPECT_NE(p, std::string::npos) << printable(want) << " not in " << printable(log);
      if (p != std::string::npos) at = p + want.size();
    }
    // Neither password ever reaches the run log.
    EXPECT_EQ(log.find("secret"), std::string::npos) << printable(log);
    // A new case must therefore not use either password as ordinary text that gets logged.
    EXPECT_EQ(log.find("other"), std::string::npos) << printable(log);
    for (const std::string& l : sink.lines) EXPECT_EQ(l.find("secret"), std::string::npos);
    if (c.runerror) {
      // Guards errors[0] below. The message shown is entry 3 of resource 2011 followed by the
      // entry of the run error.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], getres2(2011, 3) + " " + getres2(2011, c.runerror));
    } else {
      EXPECT_TRUE(errors.empty());
    }
    forwardkeys.clear();
  }
}

}  // namespace

}  // namespace dunrik
