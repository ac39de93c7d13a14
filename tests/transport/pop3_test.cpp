// The POP3 client against the scripted stub server: login (APOP, USER/PASS),
// new-mail detection by UIDL and LAST, number mapping, the size limit,
// byte-stuffing, and secrets kept out of logs.
#include "transport/pop3.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../objcom/logged.h"
#include "base/md5.h"
#include "../ui/english_texts.h"
#include "socketnetcall_peer.h"

namespace dunrik {
namespace {

using mailtest::RecordingSink;
using mailtest::StubServer;

// Text stands on both sides of the stamp on purpose: just the part from "<" to ">", brackets
// included, may enter the digest.
const char* const apopgreeting = "< +OK POP3 ready <1896.697170952@dbc.mtview.ca.us> (extra)\nquit +OK bye\n";
// The digest of the bracketed stamp and "tanstaaf" (the example of RFC 1939).
const char* const apoplogin = "> APOP mrose c4c9334bac560ecc979e58001b3e22fb\n< +OK maildrop has 2\n";

// There is no connected flag, because a failed login shows up as an exception whose text lands in
// error.
struct Session {
  std::string error;
  std::vector<std::string> received;
  std::vector<std::string> progress;
};

// Runs body on a client connected to the stub (when connect succeeds).
Session run(const std::string& script, const std::function<void(TPOP3&)>& setup,
            const std::function<void(TPOP3&)>& body = {})
{
  // Declared before the client, whose sink writes into s.progress.
  Session s;
  StubServer server(script);
  EXPECT_GT(server.port(), 0) << "stub server did not start";
  {
    TPOP3 pop("127.0.0.1", std::make_unique<RecordingSink>(&s.progress));
    pop.setport(server.port());
    pop.escapepressed = [] { return false; };
    pop.settimeout(10);
    // This account belongs to the digest in apoplogin; changing either value makes the APOP
    // scripts fail.
    pop.fuser = "mrose";
    pop.fpassword = "tanstaaf";
    // Runs after the defaults, so a test can override the account, and before connect(), which
    // uses it.
    if (setup) setup(pop);
    try {
      pop.connect();
      if (body) body(pop);
      // Skipped when connect() or body throws; the client's end then closes the session.
      pop.disconnect();
    } catch (const ESocketNetcall& e) {
      s.error = e.what();
    }
  }
  s.received = server.transcript();
  return s;
}

TEST(Pop3, Login)
{
  struct Case {
    const char* name;
    // An empty script stands for the shared greeting with its APOP login.
    const char* script;
    bool apop;
    const char* user;
    // The exact text, empty for success. The server's own words follow without their "-ERR". A
    // stamp needs an at-sign: <a@b> will do, <1234.5678> counts as none.
    const char* error;
  } cases[] = {
      {"APOP over exactly the bracketed stamp", "", true, "mrose", ""},
      {"USER and PASS", "< +OK hi\n> USER mrose\n< +OK\n> PASS tanstaaf\n< +OK in\n", false, "mrose", ""},
      {"no time stamp for APOP", "< +OK POP3 ready, no stamp\n", true, "mrose", "Server bietet keinen APOP-Support"},
      {"brackets without an at-sign", "< +OK ready <1234.5678>\n", true, "mrose", "Server bietet keinen APOP-Support"},
      {"greeting refused", "< -ERR busy\n", true, "mrose", "Der Server lehnt ab: busy"},
      {"password refused", "< +OK hi\n> USER mrose\n< +OK\n> PASS\n< -ERR [AUTH] wrong\n", false, "mrose",
       "Anmeldung fehlgeschlagen: [AUTH] wrong"},
      {"APOP refused", "< +OK <a@b>\n> APOP\n< -ERR denied\n", true, "mrose", "Anmeldung fehlgeschlagen: denied"},
      {"empty user", "< +OK <a@b>\n", true, "", "Anmeldung fehlgeschlagen: Invalid account info"},
  };
  for (const Case& c : cases) {
    // The shared greeting brings its own quit line, so one is added just to the scripts of the
    // table.
    std::string script = c.script[0] ? std::string(c.script) + "quit +OK bye\n"
                                     : std::string(apopgreeting) + apoplogin;
    Session s = run(script, [&](TPOP3& p) {
      p.fuseapop = c.apop;
      p.fuser = c.user;
    });
    EXPECT_EQ(s.error, c.error) << c.name;
    EXPECT_TRUE(std::none_of(s.received.begin(), s.received.end(),
                             [](const std::string& l) { return l.rfind("!!", 0) == 0; }))
        << c.name;
  }
}

TEST(Pop3, ProgressAndErrorsInTheUsersLanguage)
{
  // Has to live through both runs; the other tests here expect the German texts.
  const test::EnglishTexts english;
  Session s = run(std::string(apopgreeting) + apoplogin, [](TPOP3& p) { p.fuseapop = true; });
  EXPECT_EQ(s.error, "");
  // Compares the whole list, so an extra message or another order fails too.
  EXPECT_EQ(s.progress, (std::vector<std::string>{"Trying to reach 127.0.0.1...", "Connected to 127.0.0.1",
                                                  "Secure login (APOP)", "Disconnecting..."}));
  s = run("< -ERR busy\nquit +OK bye\n", [](TPOP3& p) { p.fuseapop = true; });
  // The client's part is translated, the server's "busy" is passed on as it came.
  EXPECT_EQ(s.error, "The server refused: busy");
}

TEST(Pop3, NewMailsByUidl)
{
  std::string script = std::string(apopgreeting) + apoplogin + R"(> STAT
< +OK 3 3000 octets in all
> UIDL
< +OK
< 1 a
< 2 c
< 3 d
< .
> LAST
< -ERR what is LAST
> RETR 2
< +OK
< Subject: c
< 
< ..dotted
< .
> RETR 3
< +OK
< Subject: d
< .
> DELE 3
< +OK
> QUIT
< +OK bye
)";
  std::vector<std::string> mails;
  int32_t newcount = -1, lastread = -1, mapped1 = -1, mapped2 = -1;
  std::vector<std::string> known;
  // Of the known ids a and b the server still has a; its mails 2 and 3 (c and d) are therefore the
  // new ones.
  Session s = run(script, [](TPOP3& p) { p.uidls = {"a", "b"}; },
                  [&](TPOP3& p) {
                    ASSERT_TRUE(p.stat());
                    EXPECT_EQ(p.fmailcount, 3);
                    EXPECT_EQ(p.fmailsize, 3000);
                    newcount = p.snewmailcount();
                    // With UIDL the new mails are numbered from 1, so this is 0 and a caller can
                    // start at slastread() + 1 in either mode.
                    lastread = p.slastread();
                    mapped1 = p.mapuidl(1);
                    mapped2 = p.mapuidl(2);
                    EXPECT_EQ(p.mapuidl(3), 0);  // no third new mail
                    EXPECT_TRUE(p.retr(1, mails));
                    // Counts among the new mails: 2 is mapped to the server's number 3, and the
                    // script expects RETR 3. The lines are appended to those of the first mail.
                    EXPECT_TRUE(p.retr(2, mails));
                    // There is no third new mail, so nothing may be sent; the script has no step
                    // for it.
                    EXPECT_FALSE(p.retr(3, mails));
                    // Mapped like retr: the script expects DELE 3.
                    EXPECT_TRUE(p.dele(2));
                    // Copied after the fetches, which make c and d known.
                    known = p.uidls;
                  });
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(newcount, 2);
  EXPECT_EQ(lastread, 0);
  EXPECT_EQ(mapped1, 2);
  EXPECT_EQ(mapped2, 3);
  EXPECT_EQ(mails, (std::vector<std::string>{"Subject: c", "", ".dotted", "Subject: d"}));
  EXPECT_EQ(known, (std::vector<std::string>{"a", "c", "d"}));  // b is gone from the server
  EXPECT_EQ(s.received.back(), "QUIT");
}

TEST(Pop3, NewMailsByLastAndNeither)
{
  const std::string login = std::string(apopgreeting) + apoplogin;
  // LAST 3 of five mails: the caller fetches 4 and 5.
  int32_t count = -1, last = -1;
  // Without UIDL there is no mapping, and retr takes the server's own numbers: 5 mails less LAST 3
  // leaves 2 new ones, starting at 4.
  Session s = run(login + "> STAT\n< +OK 5 500\n> UIDL\n< -ERR no\n> LAST\n< +OK 3\n> RETR 4\n< +OK\n< four\n< .\n",
                  {}, [&](TPOP3& p) {
                    ASSERT_TRUE(p.stat());
                    count = p.snewmailcount();
                    last = p.slastread();
                    std::vector<std::string> m;
                    EXPECT_TRUE(p.retr(last + 1, m));
                    EXPECT_EQ(m, std::vector<std::string>{"four"});
                  });
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(last, 3);

  // Neither UIDL nor LAST: an error when only new mails are wanted.
  const std::string neither = login + "> STAT\n< +OK 5 500\n> UIDL\n< -ERR no\n> LAST\n< -ERR no\n";
  s = run(neither, {}, [](TPOP3& p) { p.stat(); });
  EXPECT_EQ(s.error, "Server bietet weder LAST noch UIDL");
  // The same replies are no error when old mails are wanted too; then all 5 count as new.
  s = run(neither, [](TPOP3& p) { p.fonlynew = false; }, [&](TPOP3& p) {
    EXPECT_TRUE(p.stat());
    EXPECT_EQ(p.snewmailcount(), 5);
  });
  EXPECT_EQ(s.error, "");

  // STAT refused: false, nothing else asked.
  s = run(login + "> STAT\n< -ERR locked\n", {}, [](TPOP3& p) { EXPECT_FALSE(p.stat()); });
  EXPECT_EQ(s.error, "");
  // A STAT reply that is no number is a protocol error, not a crash.
  s = run(login + "> STAT\n< +OK lots of mail\n", {}, [](TPOP3& p) { p.stat(); });
  // The reply is quoted whole, with its "+OK", so that the user can see what the server sent.
  EXPECT_EQ(s.error, "Die Antwort des Servers auf STAT ist nicht lesbar: +OK lots of mail");
}

TEST(Pop3, SizeLimitAtItsBound)
{
  std::string script = std::string(apopgreeting) + apoplogin + R"(> STAT
< +OK 2 20481
> UIDL
< +OK
< 1 small
< 2 big
< .
> LAST
< -ERR
> LIST 1
< +OK 1 10240
> RETR 1
< +OK
< exactly ten KiB
< .
> LIST 2
< +OK 2 10241
)";
  std::vector<std::string> mails, known;
  // The limit is in KiB: 10 * 1024 = 10240 bytes still pass, 10241 do not. Setting it makes the
  // client ask LIST before a RETR; the scripts without a limit have no such step.
  Session s = run(script, [](TPOP3& p) { p.fmaxmailsize = 10; },
                  [&](TPOP3& p) {
                    ASSERT_TRUE(p.stat());
                    EXPECT_TRUE(p.retr(1, mails));
                    // True although no line is added: a skipped mail is no failure, and a caller
                    // that stops on false goes on.
                    EXPECT_TRUE(p.retr(2, mails));  // skipped, but known
                    known = p.uidls;
                  });
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(mails, std::vector<std::string>{"exactly ten KiB"});
  // Keeping the id of the skipped mail stops the next session from offering it as new again.
  EXPECT_EQ(known, (std::vector<std::string>{"small", "big"}));
  EXPECT_EQ(std::count(s.received.begin(), s.received.end(), "RETR 2"), 0);
}

TEST(Pop3, SecretsNeverReachTheLog)
{
  // The two logins send different secrets: APOP the digest, USER/PASS the password itself.
  for (bool apop : {true, false}) {
    resetdebuglog();  // forgets the levels too
    setloglevel("ncsocket", 5);
    std::string script = apop ? std::string(apopgreeting) + apoplogin
                              : "< +OK hi\n> USER mrose\n< +OK\n> PASS tanstaaf\n< +OK in\nquit +OK bye\n";
    Session s = run(script, [&](TPOP3& p) { p.fuseapop = apop; });
    EXPECT_EQ(s.error, "");
    for (const std::string& l : test::loggedunder("ncsocket")) {
      EXPECT_EQ(l.find("tanstaaf"), std::string::npos) << l;
      // The digest is derived from the password and is kept out of the log just like it.
      EXPECT_EQ(l.find("c4c9334bac560ecc979e58001b3e22fb"), std::string::npos) << l;
    }
  }
  setloglevel("ncsocket", 4);
}

}  // namespace
}  // namespace dunrik
