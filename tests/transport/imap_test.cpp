// The IMAP client against the scripted stub server: tags, login (quoting,
// literals, refusals, untagged lines before the answer), mailbox counts,
// fetching by the literal's byte count, flagging, expunging, and the
// password kept out of the log.
#include "transport/imap.h"

#include <gtest/gtest.h>

#include <functional>

#include "../objcom/logged.h"
#include "socketnetcall_peer.h"

namespace dunrik {
namespace {

using mailtest::RecordingSink;
using mailtest::StubServer;

// In the stub's scripts a line starting with "> " is what the client must send and one starting
// with "< " is what the server answers.
const char* const greeting = "< * OK [CAPABILITY IMAP4rev1] ready\n";
// LOGIN is the first command of a session and so takes tag a1001. A script that begins with
// greeting and login therefore goes on with a1002.
const char* const login = "> a1001 LOGIN \"joe\" \"secret\"\n< a1001 OK logged in\n";

// The answer to LOGOUT with the given tag number.
std::string logout(int tag)
{
  // The number has to follow the commands sent before it: after LOGIN and one FETCH the LOGOUT
  // carries a1003, after LOGIN, SELECT and SEARCH a1004.
  std::string t = "a" + std::to_string(tag);
  return "> " + t + " LOGOUT\n< * BYE see you\n< " + t + " OK done\n";
}

// A FETCH response carrying text (lines ended by CR LF) as its literal.
std::string fetchresponse(int id, const std::vector<std::string>& lines, const std::string& after = ")")
{
  // The literal's size counts two bytes of line end for each line, though the script itself
  // separates lines with a bare LF. For "Subject: a", "" and "body" that is 12 + 2 + 6 = 20. The
  // text in after follows the literal and is not counted.
  std::size_t size = 0;
  for (const auto& l : lines) size += l.size() + 2;
  std::string s = "< * " + std::to_string(id) + " FETCH (RFC822 {" + std::to_string(size) + "}\n";
  for (const auto& l : lines) s += "< " + l + "\n";
  return s + "< " + after + "\n";
}

// What is left of a session once client and server are done. error stays empty when connect(), the
// body and disconnect() all ran without an ESocketNetcall.
struct Session {
  std::string error;
  std::vector<std::string> received;
  std::vector<std::string> progress;
};

// Plays one whole session against the script. setup runs before connect() and can replace the
// account or other settings; body runs on the logged-in client. The script must cover the
// greeting, the login and the LOGOUT as well as the commands of body.
Session run(const std::string& script, const std::function<void(TIMAP&)>& body = {},
            const std::function<void(TIMAP&)>& setup = {})
{
  Session s;
  StubServer server(script);
  EXPECT_GT(server.port(), 0) << "stub server did not start";
  {
    // The sink writes through a pointer into s, so the client lives in an inner block and is gone
    // before the transcript is read and s is returned.
    TIMAP imap("127.0.0.1", std::make_unique<RecordingSink>(&s.progress));
    imap.setport(server.port());
    imap.escapepressed = [] { return false; };
    imap.settimeout(5);
    imap.fuser = "joe";
    imap.fpassword = "secret";
    imap.fonlynew = false;  // retr() and dele() take the server's numbers
    if (setup) setup(imap);
    try {
      // connect() reads the greeting and logs in, so a refusal of either shows up here as an
      // exception and body is not run.
      imap.connect();
      if (body) body(imap);
      imap.disconnect();
    } catch (const ESocketNetcall& e) {
      // Other exception types are not caught and leave run(), which makes the calling test fail.
      s.error = e.what();
    }
  }
  s.received = server.transcript();
  return s;
}

TEST(Imap, TagsCountFromA1001)
{
  // This client never connects: tags are counted per object, and each comes with the blank that
  // separates it from the command.
  TIMAP imap;
  EXPECT_EQ(imap.port(), 143);
  EXPECT_EQ(imap.createtag(), "a1001 ");
  EXPECT_EQ(imap.createtag(), "a1002 ");

  std::string script = std::string(greeting) + login +
                       "> a1002 SELECT inbox\n< * 1 EXISTS\n< a1002 OK\n"
                       "> a1003 SEARCH UNSEEN\n< * SEARCH 1\n< a1003 OK\n"
                       "> a1004 FETCH 1 (RFC822)\n" +
                       fetchresponse(1, {"x"}) + "< a1004 OK\n> a1005 STORE 1 +FLAGS (\\Deleted)\n< a1005 OK\n" +
                       logout(1006);
  Session s = run(script, [](TIMAP& m) {
    std::vector<std::string> l;
    EXPECT_TRUE(m.stat());
    EXPECT_TRUE(m.retr(1, l));
    EXPECT_TRUE(m.dele(1));
  });
  EXPECT_EQ(s.error, "");
  // An ASSERT, because the loop below indexes the first six entries: LOGIN, SELECT, SEARCH, FETCH,
  // STORE and LOGOUT, with a1001 to a1006.
  ASSERT_GE(s.received.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.received[i].substr(0, 6), "a" + std::to_string(1001 + i) + " ");
}

TEST(Imap, ParseImapError)
{
  TIMAP m;
  // The current tag decides what counts as an answer. With a1001 drawn, "a1001 OK" is a success,
  // while "a1000 OK" is an error despite its OK. The message is the line without its first word,
  // or the whole line when there is just one word.
  m.createtag();  // a1001
  struct Case {
    const char* line;
    bool error;
    const char* msg;
  } cases[] = {
      {"* OK fine", false, ""},
      {"a1001 OK done", false, ""},
      {"a1001 NO [AUTHENTICATIONFAILED] wrong", true, "NO [AUTHENTICATIONFAILED] wrong"},
      {"a1001 BAD syntax", true, "BAD syntax"},
      {"a1000 OK an older tag", true, "OK an older tag"},
      {"* NO untagged", true, "NO untagged"},
      {"garbage", true, "garbage"},
  };
  for (const Case& c : cases) {
    // Cleared each time, so that the empty message expected for an OK line cannot be confused with
    // one left by another case.
    m.errormsg = "";
    EXPECT_EQ(m.parseimaperror(c.line), c.error) << c.line;
    EXPECT_EQ(m.errormsg, c.msg) << c.line;
  }
}

TEST(Imap, Login)
{
  struct Case {
    const char* name;
    // The complete dialogue. Where user or password is empty, the LOGOUT has tag a1001: no LOGIN
    // was sent and no tag used up. Where the literal is refused, the LOGOUT follows at once and
    // the password is not sent.
    std::string script;
    std::string user, password;
    // Empty when the login must succeed. A refused LOGIN is reported with the server's answer
    // without its tag, a bad greeting with the whole line.
    std::string error;
  } cases[] = {
      {"untagged lines before the answer are skipped",
       std::string(greeting) + "> a1001 LOGIN \"joe\" \"secret\"\n< * CAPABILITY IMAP4rev1\n< * OK still\n"
                               "< a1001 OK in\n" + logout(1002),
       "joe", "secret", ""},
      {"blank, quote and backslash are quoted",
       std::string(greeting) + "> a1001 LOGIN \"jo e\" \"pa s\\\"s\\\\\"\n< a1001 OK in\n" + logout(1002), "jo e",
       "pa s\"s\\", ""},
      {"8-bit password as a literal",
       std::string(greeting) + "> a1001 LOGIN \"joe\" {3}\n< + go ahead\n> \xe4\xf6\xfc\n< a1001 OK in\n" +
           logout(1002),
       "joe", "\xe4\xf6\xfc", ""},
      {"literal refused", std::string(greeting) + "> a1001 LOGIN \"joe\" {3}\n< a1001 NO no literals\n" + logout(1002),
       "joe", "\xe4\xf6\xfc", "Anmeldung fehlgeschlagen: NO no literals"},
      {"tagged NO", std::string(greeting) + "> a1001 LOGIN\n< a1001 NO [AUTHENTICATIONFAILED] wrong\n" + logout(1002), "joe",
       "secret", "Anmeldung fehlgeschlagen: NO [AUTHENTICATIONFAILED] wrong"},
      {"tagged BAD", std::string(greeting) + "> a1001 LOGIN\n< a1001 BAD what\n" + logout(1002), "joe", "secret",
       "Anmeldung fehlgeschlagen: BAD what"},
      {"bad greeting", "< * BYE too busy\n" + logout(1001), "joe", "secret", "Der Server lehnt ab: * BYE too busy"},
      {"empty password", greeting + logout(1001), "joe", "", "Anmeldung fehlgeschlagen: Invalid account info"},
      {"empty user", greeting + logout(1001), "", "secret", "Anmeldung fehlgeschlagen: Invalid account info"},
  };
  for (const Case& c : cases) {
    Session s = run(c.script, {}, [&](TIMAP& m) {
      m.fuser = c.user;
      m.fpassword = c.password;
    });
    EXPECT_EQ(s.error, c.error) << c.name;
    // rfind() with start position 0 can match only at the beginning, so this rejects entries that
    // start with "!!", not ones that contain it further on.
    for (const auto& l : s.received) EXPECT_EQ(l.rfind("!!", 0), std::string::npos) << c.name << ": " << l;
  }
}

TEST(Imap, StatFindsExactlyTheUnseenMails)
{
  using N = std::vector<int32_t>;
  // The SELECT answer shared by several cases: seven mails, of which the server names number 5 as
  // the first unseen.
  const std::string unseen5 = "< * FLAGS (\\Seen)\n< * 7 EXISTS\n< * 0 RECENT\n< * OK [UNSEEN 5] first unseen\n"
                              "< a1002 OK [READ-WRITE]\n";
  struct Case {
    const char* name;
    std::string answer;  // to SELECT, and to SEARCH when it is asked
    bool onlynew;
    bool ok;
    // With onlynew the unseen mails are renumbered from 1, so lastread is 1 if there are any and
    // -1 if not. Without it, lastread is the lowest number SEARCH gave: 3 for "5 3", although
    // SELECT named 5.
    int32_t count, lastread;
    // The SEARCH result sorted, without duplicates and without numbers above the mail count: "7 2
    // 5 2 99" among seven mails gives 2, 5, 7. If SEARCH is refused, the range from the first
    // unseen mail to the last stands in: 5, 6, 7.
    N servernumbers;  // mapnew(1), mapnew(2), ...
  } cases[] = {
      {"7 mails, 5 to 7 unseen", unseen5 + "> a1003 SEARCH UNSEEN\n< * SEARCH 5 6 7\n< a1003 OK\n", true, true, 7, 1,
       N{5, 6, 7}},
      {"unseen ones scattered, listed out of order",
       unseen5 + "> a1003 SEARCH UNSEEN\n< * SEARCH 7 2 5 2 99\n< a1003 OK\n", true, true, 7, 1, N{2, 5, 7}},
      {"without only-new: the server's numbers",
       unseen5 + "> a1003 SEARCH UNSEEN\n< * SEARCH 5 3\n< a1003 OK\n", false, true, 7, 3, N{1, 2, 3}},
      {"SEARCH refused: from the first unseen on", unseen5 + "> a1003 SEARCH UNSEEN\n< a1003 BAD no\n", true, true,
       7, 1, N{5, 6, 7}},
      {"no unseen code, none found",
       "< * 7 EXISTS\n< * OK [UIDVALIDITY 1]\n< a1002 OK\n> a1003 SEARCH UNSEEN\n< * SEARCH\n< a1003 OK\n", true,
       true, 7, -1, N{}},
      {"no unseen code, some found",
       "< * 7 EXISTS\n< a1002 OK\n> a1003 SEARCH UNSEEN\n< * SEARCH 4\n< a1003 OK\n", true, true, 7, 1, N{4}},
      {"empty mailbox: nothing searched", "< * 0 EXISTS\n< a1002 OK\n", true, true, 0, -1, N{}},
      {"refused", "< a1002 NO no such mailbox\n", true, false, 0, -1, N{}},
  };
  for (const Case& c : cases) {
    // A case without a SEARCH in its script has used two tags, so its LOGOUT is a1003; otherwise
    // it is a1004.
    const int next = c.answer.find("a1003") == std::string::npos ? 1003 : 1004;
    Session s = run(
        std::string(greeting) + login + "> a1002 SELECT inbox\n" + c.answer + logout(next),
        [&](TIMAP& m) {
          m.fonlynew = c.onlynew;
          EXPECT_EQ(m.stat(), c.ok) << c.name;
          EXPECT_EQ(m.fmailcount, c.count) << c.name;
          EXPECT_EQ(m.slastread(), c.lastread) << c.name;
          // Without onlynew the listed numbers are just a sample showing that mapnew() returns its
          // argument, so their count says nothing about the new mails.
          if (c.onlynew) {
            EXPECT_EQ(m.snewmailcount(), static_cast<int32_t>(c.servernumbers.size())) << c.name;
            // One past the last new mail maps to 0, which is no valid message number.
            EXPECT_EQ(m.mapnew(static_cast<int32_t>(c.servernumbers.size()) + 1), 0) << c.name;
          }
          for (std::size_t i = 0; i < c.servernumbers.size(); ++i)
            EXPECT_EQ(m.mapnew(static_cast<int32_t>(i) + 1), c.servernumbers[i]) << c.name << " " << i;
        });
    EXPECT_EQ(s.error, "") << c.name;
    for (const auto& l : s.received) EXPECT_EQ(l.rfind("!!", 0), std::string::npos) << c.name << ": " << l;
  }
}

TEST(Imap, RetrTakesTheLiteralByItsSize)
{
  using L = std::vector<std::string>;
  // Lines that look like a tagged answer or the closing bracket must be taken as text as long as
  // the byte count is not used up. The case with such lines has a literal of 2 + 8 + 10 + 3 + 3 =
  // 26 bytes.
  struct Case {
    const char* name;
    std::string answer;
    L expected;
    // A refusal is false, with the command in frefused and the server's
    // words in errormsg.
    std::string refusal;
  } cases[] = {
      {"three lines", fetchresponse(3, {"Subject: a", "", "body"}) + "< a1002 OK\n", L{"Subject: a", "", "body"}, ""},
      {"reply-like body lines stay", fetchresponse(3, {"", "* OK x", "a1002 OK", ".", ")"}) + "< a1002 OK\n",
       L{"", "* OK x", "a1002 OK", ".", ")"}, ""},
      {"flags after the literal, unsolicited lines around",
       "< * 4 EXISTS\n" + fetchresponse(3, {"x", "y"}, " FLAGS (\\Seen))") + "< * 3 FETCH (FLAGS (\\Seen))\n< a1002 OK\n",
       L{"x", "y"}, ""},
      {"refused: nothing, at once", "< a1002 NO no such message\n", L{}, "NO no such message"},
      {"BAD: nothing, at once", "< a1002 BAD invalid message set\n", L{}, "BAD invalid message set"},
      {"no RFC822 literal", "< * 3 FETCH (FLAGS ())\n< a1002 OK\n", L{}, ""},
  };
  for (const Case& c : cases) {
    L got;
    Session s = run(std::string(greeting) + login + "> a1002 FETCH 3 (RFC822)\n" + c.answer + logout(1003),
                    [&](TIMAP& m) {
                      // True does not promise a mail: an answer that ends in OK but has no RFC822
                      // literal also returns true and leaves got empty.
                      EXPECT_EQ(m.retr(3, got), c.refusal.empty()) << c.name;
                      // The refused command is kept without its tag, and stays empty when the
                      // server did not refuse.
                      EXPECT_EQ(m.frefused, c.refusal.empty() ? "" : "FETCH 3 (RFC822)") << c.name;
                      if (!c.refusal.empty()) EXPECT_EQ(m.errormsg, c.refusal) << c.name;
                    });
    EXPECT_EQ(s.error, "") << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(Imap, RetrKeepsBytesOfALastLineWithoutLineEnd)
{
  // 5 bytes: "ab", CR LF, "c" without a line end.
  std::string script = std::string(greeting) + login +
                       "> a1002 FETCH 1 (RFC822)\n< * 1 FETCH (RFC822 {5}\n< ab\n< c)\n< a1002 OK\n" + logout(1003);
  std::vector<std::string> got;
  // The bracket after "c" is on the same server line but behind the fifth byte, so it must not end
  // up in the text.
  Session s = run(script, [&](TIMAP& m) { m.retr(1, got); });
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(got, (std::vector<std::string>{"ab", "c"}));
}

TEST(Imap, StoreAndExpunge)
{
  // The tagged answer alone decides the result; the untagged FETCH line may be there or not. A
  // refusal is a false return, not an exception, and the session still ends with a regular LOGOUT.
  struct Case {
    const char* name;
    std::string answer;
    bool ok;
  } cases[] = {
      {"STORE with its FETCH line", "> a1002 STORE 2 +FLAGS (\\Deleted)\n< * 2 FETCH (FLAGS (\\Deleted))\n< a1002 OK\n",
       true},
      {"STORE answered by the tagged OK alone", "> a1002 STORE 2 +FLAGS (\\Deleted)\n< a1002 OK\n", true},
      {"STORE refused", "> a1002 STORE 2 +FLAGS (\\Deleted)\n< a1002 NO read-only\n", false},
  };
  for (const Case& c : cases) {
    Session s = run(std::string(greeting) + login + c.answer + logout(1003),
                    [&](TIMAP& m) { EXPECT_EQ(m.dele(2), c.ok) << c.name; });
    EXPECT_EQ(s.error, "") << c.name;
  }
  for (auto [answer, ok] : {std::pair{"< * 2 EXPUNGE\n< * 1 EXPUNGE\n< a1002 OK\n", true},
                            std::pair{"< a1002 NO failed\n", false}}) {
    // The lambda takes answer and ok by init-capture, since structured bindings cannot be captured
    // directly before C++20.
    Session s = run(std::string(greeting) + login + "> a1002 EXPUNGE\n" + answer + logout(1003),
                    [&, answer = answer, ok = ok](TIMAP& m) { EXPECT_EQ(m.expunge(), ok) << answer; });
    EXPECT_EQ(s.error, "") << answer;
  }
}

TEST(Imap, NotConnected)
{
  // Without a connection each command must return false; an exception would fail the test.
  TIMAP m;
  std::vector<std::string> l;
  EXPECT_FALSE(m.login());
  EXPECT_FALSE(m.stat());
  EXPECT_FALSE(m.retr(1, l));
  EXPECT_FALSE(m.dele(1));
  EXPECT_FALSE(m.expunge());
}

TEST(Imap, PasswordNeverReachesTheLog)
{
  // One password for each way of sending it: the first is plain ASCII and goes out quoted, the
  // second has 8-bit characters and goes out as a literal of 7 bytes. Both contain "zq" several
  // times, and nothing else in the dialogue does, so even a fragment in the log is found.
  for (std::string pw : {std::string("zq zq\"zq"), std::string("zq\xe4\xe4zqz")}) {
    resetdebuglog();  // forgets the levels too
    // Must come after the reset, which would drop the level again.
    setloglevel("ncsocket", 5);
    std::string script =
        std::string(greeting) +
        (pw[2] == ' ' ? "> a1001 LOGIN \"joe\" \"zq zq\\\"zq\"\n" : "> a1001 LOGIN \"joe\" {7}\n< + go\n> zq") +
        "\n< a1001 OK in\n" + logout(1002);
    Session s = run(script, {}, [&](TIMAP& m) { m.fpassword = pw; });
    EXPECT_EQ(s.error, "");
    // Guards against an empty pass: if nothing were logged, the search for "zq" would find nothing
    // either.
    bool sawlogin = false;
    for (const std::string& l : test::loggedunder("ncsocket")) {
      sawlogin |= l.find("LOGIN") != std::string::npos;
      EXPECT_EQ(l.find("zq"), std::string::npos) << l;
    }
    EXPECT_TRUE(sawlogin);
  }
  // Leaves neither the raised level nor the logged lines to tests that run later in the same
  // process.
  resetdebuglog();
}

}  // namespace
}  // namespace dunrik
