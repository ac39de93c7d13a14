// The NNTP client against the scripted stub server: greeting and posting
// flag, login, group replies, pipelined fetching with dot-unstuffing and
// rnews sizes, fetching by message id, posting single articles and
// batches, group lists, and the password kept out of the log.
#include "transport/nntp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../objcom/logged.h"
#include "socketnetcall_peer.h"

namespace dunrik {
namespace {

using mailtest::RecordingSink;
using mailtest::StubServer;
using L = std::vector<std::string>;

// Tests append their own steps behind the quit line, so it is not a step in sequence: it gives the
// answer for the QUIT that comes last.
const char* const hello = "< 200 news.example ready, posting ok\nquit 205 bye\n";

// What is left of a session once client and stub are done. error holds the text of an
// ESocketNetcall that escaped, and connected stays false when connect() threw.
struct Session {
  bool connected = false;
  std::string error;
  L received;
  L progress;
};

// Plays one session against script. setup runs before connect(), the place for account data; body
// runs only after connect() returned true. A test that needs values from the client copies them
// out in body, because the client is gone when run returns.
Session run(const std::string& script, const std::function<void(TNNTP&)>& body = {},
            const std::function<void(TNNTP&)>& setup = {})
{
  Session s;
  StubServer server(script);
  EXPECT_GT(server.port(), 0) << "stub server did not start";
  {
    // The sink writes into s.progress, so s is declared outside the block and outlives the client.
    TNNTP n("127.0.0.1", std::make_unique<RecordingSink>(&s.progress));
    n.setport(server.port());
    n.escapepressed = [] { return false; };
    n.settimeout(5);
    if (setup) setup(n);
    try {
      s.connected = n.connect();
      if (s.connected && body) body(n);
      // Reached after a refused connect() too, but skipped when connect() or body throws.
      n.disconnect();
    } catch (const ESocketNetcall& e) {
      s.error = e.what();
    }
  }
  // Taken behind the client's block, so that what the client sent up to its end can be in it.
  s.received = server.transcript();
  return s;
}

// Compares whole lines; a fragment of a line is not found.
bool has(const L& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

TEST(Nntp, GreetingAndLogin)
{
  struct Case {
    const char* name;
    std::string script;
    // Both empty means no login. A password with a line end must fail before anything is sent, as
    // it would put a second command on the line; that row's script therefore has no AUTHINFO step.
    std::string user, password;
    // The words "posting ok" decide readonly, in any letter case, and not the code alone: "200 hi"
    // is expected read-only just as 201 is. In rows that fail to connect the value is not
    // compared.
    bool connected, readonly;
    std::string progress;  // a line that must have been shown
  } cases[] = {
      {"posting ok in any case", "< 200 news.example Posting OK here\n", "", "", true, false, "Verbunden mit 127.0.0.1"},
      {"201 without posting", "< 201 news.example no posting\n", "", "", true, true, ""},
      {"400 fails", "< 400 service discontinued\n", "", "", false, true, "Der Server lehnt ab: 400 service discontinued"},
      {"AUTHINFO accepted", "< 200 hi\n> AUTHINFO USER joe\n< 381 more\n> AUTHINFO PASS s3cr3t\n< 281 ok\n", "joe",
       "s3cr3t", true, true, ""},
      {"AUTHINFO refused", "< 200 hi\n> AUTHINFO USER joe\n< 381 more\n> AUTHINFO PASS\n< 481 no\n", "joe", "s3cr3t",
       false, true, "Anmeldung fehlgeschlagen: 481 no"},
      {"a line end in the password", "< 200 hi\n", "joe", "x\r\nQUIT", false, true,
       "Anmeldung fehlgeschlagen: Invalid account info"},
  };
  for (const Case& c : cases) {
    bool readonly = false;
    Session s = run(c.script + "quit 205 bye\n", [&](TNNTP& n) { readonly = n.freadonly; },
                    [&](TNNTP& n) {
                      n.fuser = c.user;
                      n.fpassword = c.password;
                    });
    EXPECT_EQ(s.error, "") << c.name;
    EXPECT_EQ(s.connected, c.connected) << c.name;
    if (c.connected) {
      EXPECT_EQ(readonly, c.readonly) << c.name;
    }
    if (!c.progress.empty()) {
      EXPECT_TRUE(has(s.progress, c.progress)) << c.name;
    }
    if (c.password.empty()) {
      EXPECT_TRUE(std::none_of(s.received.begin(), s.received.end(),
                               [](const std::string& l) { return l.rfind("AUTHINFO", 0) == 0; }))
          << c.name;
    }
    for (const auto& l : s.received) EXPECT_EQ(l.rfind("!!", 0), std::string::npos) << c.name << ": " << l;
  }
  // The greeting's code is kept on failure.
  TNNTP n;
  // A client made without a host starts with the standard NNTP port.
  EXPECT_EQ(n.port(), 119);
}

TEST(Nntp, PasswordNeverReachesTheLog)
{
  resetdebuglog();  // forgets the levels too
  // Must follow the reset, which would drop the level again. Without the raised level the commands
  // might not be logged and there would be nothing to search.
  setloglevel("ncsocket", 5);
  Session s = run("< 200 hi\n> AUTHINFO USER joe\n< 381 more\n> AUTHINFO PASS zqzq\n< 281 ok\nquit 205 bye\n", {},
                  [](TNNTP& n) {
                    n.fuser = "joe";
                    n.fpassword = "zqzq";
                  });
  EXPECT_TRUE(s.connected);
  // Proves that the PASS command was logged at all; otherwise the search for the password would
  // also succeed on an empty log.
  bool sawpass = false;
  for (const std::string& l : test::loggedunder("ncsocket")) {
    sawpass |= l.find("AUTHINFO PASS") != std::string::npos;
    EXPECT_EQ(l.find("zqzq"), std::string::npos) << l;
  }
  EXPECT_TRUE(sawpass);
  resetdebuglog();
}

TEST(Nntp, SelectGroup)
{
  struct Case {
    const char* reply;
    // In the order of the 211 reply: count, first, last. For "211 0 0 0" last becomes -1, so that
    // a loop from first to last runs zero times and last - first + 1 gives 0.
    int32_t estimate, first, last;
    std::string name, error;
  } cases[] = {
      {"211 1234 3000 4233 de.test", 1234, 3000, 4233, "de.test", ""},
      {"211 0 0 0", 0, 0, -1, "0", ""},
      {"411 no such group", -1, -1, -1, "", "Gruppe de.test nicht gefunden"},
      {"480 authenticate first", -1, -1, -1, "", "Authentifikation benoetigt"},
      {"502 go away", -1, -1, -1, "", "Fehler: 502 go away"},
  };
  for (const Case& c : cases) {
    std::string error;
    int32_t e = 0, f = 0, l = 0;
    std::string name;
    Session s = run(std::string(hello) + "> GROUP de.test\n< " + c.reply + "\n", [&](TNNTP& n) {
      // Caught here and not in run, so that the session still ends with disconnect().
      try {
        n.selectgroup("de.test");
        e = n.estimatenr;
        f = n.firstnr;
        l = n.lastnr;
        name = n.fgroupname;
      } catch (const ENNTP& x) {
        error = x.what();
      }
    });
    EXPECT_EQ(error, c.error) << c.reply;
    // The -1 values of the failing rows are fillers and are not compared.
    if (c.error.empty()) {
      EXPECT_EQ(e, c.estimate) << c.reply;
      EXPECT_EQ(f, c.first) << c.reply;
      EXPECT_EQ(l, c.last) << c.reply;
      EXPECT_EQ(name, c.name) << c.reply;
    }
  }
}

TEST(Nntp, GetMessageSendsEveryRequestFirstAndUnstuffs)
{
  // The stub reads all three requests before it answers: a client that
  // waited for the first answer would hang.
  std::string script = std::string(hello) +
                       "> ARTICLE 10\n> ARTICLE 11\n> ARTICLE 12\n> ARTICLE 13\n"
                       "< 220 10 <a@x>\n< Subject: a\n< \n< ..\n< ..dots\n< .\n"
                       "< 423 no such article\n"
                       "< 400 hmm\n"
                       "< 220 13 <b@x>\n< Subject: b\n< \n< text\n< .\n";
  L list;
  // No call returns -2 here, while -1 means not connected; a result still at -2 shows that body
  // never ran.
  int32_t result = -2;
  Session s = run(script, [&](TNNTP& n) { result = n.getmessage(10, 4, list, false); });
  EXPECT_EQ(s.error, "");
  // Missing articles do not make the call fail: 423 and 400 are both reported as progress and the
  // remaining answers are still read.
  EXPECT_EQ(result, 0);
  // Sizes count the unstuffed lines with one byte for each line end: 11 + 1 + 2 + 6 = 20 for the
  // first article, 11 + 1 + 5 = 17 for the second.
  EXPECT_EQ(list, (L{"#! rnews 20", "Subject: a", "", ".", ".dots", "#! rnews 17", "Subject: b", "", "text"}));
  EXPECT_TRUE(has(s.progress, "Artikel 11 nicht mehr auf Server vorhanden"));
  EXPECT_TRUE(has(s.progress, "Artikel 12 nicht mehr auf Server vorhanden"));
}

TEST(Nntp, GetMessageHeaderOnly)
{
  std::string script = std::string(hello) + "> HEAD 5\n< 221 5 <a@x>\n< Subject: a\n< From: b\n< .\n";
  L list;
  Session s = run(script, [&](TNNTP& n) { EXPECT_EQ(n.getmessage(5, 1, list, true), 0); });
  // The 19 covers the two fetched header lines, 11 + 8. The mode line and the empty line are added
  // by the client and not counted.
  EXPECT_EQ(list, (L{"#! rnews 19", "Subject: a", "From: b", "X-DW-MODE: HdrOnly", ""}));
}

TEST(Nntp, GetMessageById)
{
  std::string script = std::string(hello) +
                       "> ARTICLE <a@x>\n< 220 0 <a@x>\n< A: 1\n< \n< one\n< .\n"
                       "> ARTICLE <b@x>\n< 220 0 <b@x>\n< B: 2\n< .\n"
                       "> ARTICLE <c@x>\n< 430 no such article\n";
  L list;
  int32_t r1 = -2, r2 = -2, r3 = -2;
  Session s = run(script, [&](TNNTP& n) {
    r1 = n.getmessagebyid("<a@x>", list);
    r2 = n.getmessagebyid("<b@x>", list);
    r3 = n.getmessagebyid("<c@x>", list);
  });
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
  EXPECT_EQ(r3, 430);
  // Each found article is appended behind the earlier ones, and the 430 adds nothing. Sizes: 5 + 1
  // + 4 = 10, and 5 for the article that has no empty line.
  EXPECT_EQ(list, (L{"#! rnews 10", "A: 1", "", "one", "#! rnews 5", "B: 2"}));
}

TEST(Nntp, PostMessage)
{
  struct Case {
    const char* name;
    // The lone dot stands where the client sends its article, between the 340 and the final
    // verdict.
    std::string answers;
    int32_t result;
  } cases[] = {
      {"accepted", "< 340 go\n.\n< 240 thanks\n", 0},
      {"refused at the end", "< 340 go\n.\n< 441 posting failed\n", 441},
      {"POST refused", "< 440 posting not allowed\n", 440},
  };
  for (const Case& c : cases) {
    int32_t result = -2;
    Session s = run(std::string(hello) + "> POST\n" + c.answers, [&](TNNTP& n) {
      result = n.postmessage({"Newsgroups: de.test", "", ".", "..x", "end"});
    });
    EXPECT_EQ(result, c.result) << c.name;
    if (c.result != 440) {
      auto it = std::find(s.received.begin(), s.received.end(), "POST");
      ASSERT_NE(it, s.received.end());
      // Six lines: the five posted, then the closing dot. A line starting with a dot gains one
      // more, so "." goes out as ".." and cannot end the article early.
      EXPECT_EQ(L(it + 1, it + 7), (L{"Newsgroups: de.test", "", "..", "...x", "end", "."})) << c.name;
    }
  }
}

TEST(Nntp, PostBatch)
{
  // The counts do not match the lines: the first article has 14 + 1 + 3 = 18 bytes, not 20. Three
  // articles must still come out, so splitting may not rely on exact counts.
  const L batch{"#! rnews 20", "Newsgroups: a", "", ".x", "#! rnews 10", "Newsgroups: b", "", "y",
                "#! rnews 5", "Newsgroups: c", "", "z"};
  struct Case {
    const char* name;
    std::string answers;
    int32_t result;
    // POST commands sent, the refused one included. After the 441 the third article is not tried,
    // hence 2.
    int posts;
  } cases[] = {
      {"all accepted", "< 340\n.\n< 240\n> POST\n< 340\n.\n< 240\n> POST\n< 340\n.\n< 240\n", 0, 3},
      {"second refused stops", "< 340\n.\n< 240\n> POST\n< 340\n.\n< 441 no\n", 441, 2},
      {"POST refused", "< 440 no posting\n", 440, 1},
  };
  for (const Case& c : cases) {
    int32_t result = -2;
    Session s = run(std::string(hello) + "> POST\n" + c.answers, [&](TNNTP& n) { result = n.postplainrfcmessages(batch); });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(std::count(s.received.begin(), s.received.end(), "POST"), c.posts) << c.name;
    if (c.result == 0) {
      EXPECT_TRUE(has(s.received, "..x"));
      // The batch's separator lines are for the client alone and must not reach the server.
      EXPECT_FALSE(std::any_of(s.received.begin(), s.received.end(),
                               [](const std::string& l) { return l.rfind("#! rnews", 0) == 0; }));
      EXPECT_TRUE(has(s.progress, "Verschicke Artikel 3 (gesamt 100%)"));
    }
  }
  // An empty batch posts nothing.
  Session s = run(hello, [](TNNTP& n) { EXPECT_EQ(n.postplainrfcmessages({}), 0); });
  EXPECT_FALSE(has(s.received, "POST"));
}

TEST(Nntp, ListAndDescriptions)
{
  L list;
  Session s = run(std::string(hello) +
                      "> MODE READER\n< 200 ok\n> LIST\n< 215 list\n< z.group 2 1 y\n< a.group 5 1 y\n"
                      "< a.group 5 1 y\n< nameonly\n< \n< .\n",
                  [&](TNNTP& n) { EXPECT_TRUE(n.list(list, false, true, std::nan(""))); });
  EXPECT_EQ(s.error, "");
  // Sorted, with the double a.group merged, the empty line dropped and just the first word of each
  // line kept.
  EXPECT_EQ(list, (L{"a.group", "nameonly", "z.group"}));

  // Only new groups since 2024-03-05 14:07:09 (days since 1899-12-30).
  const double since = 45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0;
  s = run(std::string(hello) +
              "> MODE READER\n< 200 ok\n> NEWGROUPS 240305 140709\n< 231 new\n< de.new\n< .\n"
              "> MODE READER\n< 200 ok\n> LIST NEWSGROUPS de.new\n< 215 desc\n< de.new A new group.\n< .\n",
          [&](TNNTP& n) { EXPECT_TRUE(n.list(list, true, true, since)); });
  EXPECT_EQ(s.error, "");
  // The names of the first call are gone, so list is replaced and not extended. The group's name
  // comes first, then the whole description line, which repeats it.
  EXPECT_EQ(list, (L{"de.new de.new A new group."}));

  s = run(std::string(hello) + "> MODE READER\n< 200 ok\n> LIST\n< 502 no\n",
          [&](TNNTP& n) { EXPECT_FALSE(n.list(list, false)); });
  EXPECT_TRUE(has(s.progress, "127.0.0.1 gibt die Liste nicht frei!"));
}

// With no connection the calls must return their failure value and not throw or touch a socket.
TEST(Nntp, NotConnected)
{
  TNNTP n;
  L l;
  EXPECT_EQ(n.getmessage(1, 2, l, false), -1);
  EXPECT_EQ(n.getmessagebyid("<a@b>", l), -1);
  EXPECT_EQ(n.postmessage({"x"}), -1);
  EXPECT_EQ(n.postplainrfcmessages({"#! rnews 2", "x"}), -1);
  EXPECT_FALSE(n.list(l, false));
  EXPECT_EQ(n.groupdescription("de.test"), "");
  // Returns quietly here, unlike the refused GROUP replies above, which throw ENNTP.
  EXPECT_NO_THROW(n.selectgroup("de.test"));
  EXPECT_FALSE(n.login());
  EXPECT_EQ(n.errorcode, 500);
}

}  // namespace
}  // namespace dunrik
