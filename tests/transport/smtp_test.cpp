// The SMTP client against the scripted stub server: capabilities and AUTH
// choice, refusals and their texts, batches, and secrets kept out of logs.
#include "transport/smtp.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../objcom/logged.h"
#include "base/md5.h"
#include "msgformat/mimeencoding.h"
#include "socketnetcall_peer.h"

namespace dunrik {
namespace {

using mailtest::RecordingSink;
using mailtest::StubServer;

// BatchEdges uses the positions in this list: the second MAIL FROM is at index 8, its DATA at 11,
// its closing "." at 13 and QUIT at 14. A line added or removed here shifts them.
const std::vector<std::string> twomails = {
    "HELO host",          "MAIL FROM:<a@b.example>", "RCPT TO:<x@y.example>", "DATA",
    "Subject: one",       "",                        "..dot line",            ".",
    "MAIL FROM:<a@b.example>", "RCPT TO:<p@q.example>", "RCPT TO:<s@t.example>", "DATA",
    "body two",           ".",                       "QUIT"};

// The server's side of the two mails, every reply positive.
const char* const twomailsaccepted = R"(> MAIL FROM:<a@b.example>
< 250 ok
> RCPT TO:<x@y.example>
< 250 ok
> DATA
< 354 go
.
< 250 queued
> MAIL FROM:<a@b.example>
< 250 ok
> RCPT TO:<p@q.example>
< 250 ok
> RCPT TO:<s@t.example>
< 251 will forward
> DATA
< 354 go
.
< 250 queued
> QUIT
< 221 bye
)";

// Stops right after the EHLO, so each script goes on with the server's answer to it.
const char* const greeting = "< 220 stub ESMTP\n> EHLO\n";

// What one run() left behind: the client's error, the lines the server got and the progress lines
// shown.
struct Outcome {
  std::string error;  // the ESocketNetcall's text, empty without one
  std::vector<std::string> received;
  std::vector<std::string> progress;
  // Compares whole lines, so "AUTH PLAIN" does not match a line that carries credentials after it;
  // anystarting() is there for that.
  bool has(const std::string& line) const
  {
    return std::find(received.begin(), received.end(), line) != received.end();
  }
  // rfind with position 0 can match at the start of the line and nowhere else, so a prefix inside
  // a line does not count.
  bool anystarting(const std::string& prefix) const
  {
    return std::any_of(received.begin(), received.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

// Plays one batch against a stub server that follows the script. The client lives in the inner
// block and is gone before transcript() waits for the server to end; the sink inside it writes to
// o.progress, which outlives it.
Outcome run(const std::string& script, const std::vector<std::string>& batch,
            const std::function<void(TSMTP&)>& setup = {})
{
  Outcome o;
  StubServer server(script);
  // ASSERT_GT cannot stand here, since a fatal assertion needs a function that returns void. The
  // run therefore goes on after this failure.
  EXPECT_GT(server.port(), 0) << "stub server did not start";
  {
    TSMTP smtp("127.0.0.1", std::make_unique<RecordingSink>(&o.progress));
    smtp.setport(server.port());
    smtp.escapepressed = [] { return false; };
    smtp.settimeout(10);
    smtp.fuser = "joe";
    smtp.fpassword = "s3cret";
    // An empty std::function would throw when called. The call comes after the default account and
    // before connect(), so a test can clear the password or allow a plain login in time.
    if (setup) setup(smtp);
    try {
      smtp.connect(TSMTP::getfqdomain(batch));
      smtp.postplainrfcmails(batch, "");
      smtp.disconnect();
    } catch (const ESocketNetcall& e) {
      o.error = e.what();
    }
  }
  // Filled in on the error path too, so that a test can check what was sent before a refusal.
  o.received = server.transcript();
  return o;
}

TEST(Smtp, CramMd5FromAnyLineOfTheEhloReply)
{
  const std::string challenge = "<1896.697170952@postoffice.example.net>";
  // The answer is the user name, a blank and the digest in lower-case hex, all in base64. The
  // digest is lowered here so that the case in which cram_md5 returns it does not matter.
  const std::string answer = base64("joe " + [&] {
    std::string d = cram_md5("s3cret", challenge);
    std::transform(d.begin(), d.end(), d.begin(), ::tolower);
    return d;
  }());
  // The mechanisms on a middle line, on the final line, in the "AUTH=" form.
  for (const char* ehlo : {"< 250-stub\n< 250-AUTH LOGIN CRAM-MD5\n< 250 SIZE 100\n",
                           "< 250-stub\n< 250 AUTH LOGIN CRAM-MD5\n",
                           "< 250-stub\n< 250-AUTH=LOGIN CRAM-MD5\n< 250 8BITMIME\n"}) {
    // The challenge travels in base64 as well, while the digest above is taken over its plain
    // text.
    std::string script = std::string(greeting) + ehlo + "> AUTH CRAM-MD5\n< 334 " + base64(challenge) +
                         "\n> " + answer + "\n< 235 ok\n" + twomailsaccepted;
    // No setup is given, so the login rule keeps its default and the account is the one from
    // run().
    Outcome o = run(script, twomails);
    EXPECT_EQ(o.error, "") << ehlo;
    EXPECT_TRUE(o.has(answer)) << ehlo;
    EXPECT_FALSE(o.anystarting("!!")) << ehlo;
    EXPECT_NE(std::find(o.progress.begin(), o.progress.end(), "Sicherer Login"), o.progress.end());
  }
}

// Each case joins the greeting, the EHLO reply and the AUTH dialogue into one script. With LOGIN
// and PLAIN both on offer and no secure login demanded, LOGIN is expected even though PLAIN is
// listed first.
TEST(Smtp, AuthChoiceAndRefusals)
{
  struct Case {
    const char* name;
    const char* ehlo;       // server lines after the EHLO
    const char* auth;       // the server's side of the AUTH dialogue
    bool mandatory;
    // False clears the password that run() sets; the client is then expected to skip the login
    // even if a secure one is mandatory.
    bool withpassword;
    const char* error;      // expected text, "" for success
    const char* mustsee;    // a line the server must have received ("" none)
  } cases[] = {
      {"only LOGIN and PLAIN, secure login mandatory", "< 250-stub\n< 250 AUTH LOGIN PLAIN\n", "", true, true,
       "Kein gemeinsamer sicherer Login-Mechanismus", "QUIT"},
      {"LOGIN when not mandatory", "< 250-stub\n< 250-AUTH PLAIN LOGIN\n< 250 OK\n",
       "> AUTH LOGIN\n< 334 VXNlcm5hbWU6\n> am9l\n< 334 UGFzc3dvcmQ6\n> czNjcmV0\n< 235 ok\n", false, true, "",
       "czNjcmV0"},
      {"PLAIN when offered alone", "< 250 AUTH PLAIN\n", "> AUTH PLAIN AGpvZQBzM2NyZXQ=\n< 235 ok\n", false,
       true, "", "AUTH PLAIN AGpvZQBzM2NyZXQ="},
      {"no password: no AUTH, mandatory or not", "< 250-stub\n< 250 AUTH CRAM-MD5\n", "", true, false, "",
       "QUIT"},
      {"no mechanism offered, not mandatory", "< 250 stub\n", "", false, true, "", "QUIT"},
      {"AUTH refused", "< 250 AUTH PLAIN\n", "> AUTH PLAIN\n< 535 bad credentials\n", false, true,
       "Anmeldung fehlgeschlagen: 535 bad credentials", ""},
      {"EHLO refused", "< 502 no EHLO here\n", "", false, true, "Anmeldung fehlgeschlagen: 502 no EHLO here",
       ""},
      {"a reply without a code", "< hello there\n", "", false, true, "Anmeldung fehlgeschlagen: hello there",
       ""},
  };
  for (const Case& c : cases) {
    // The mails are scripted just for the cases that expect success; after a failed login the
    // client must not get as far as MAIL FROM.
    std::string script = std::string(greeting) + c.ehlo + c.auth + (c.error[0] ? "" : twomailsaccepted);
    Outcome o = run(script, twomails, [&](TSMTP& s) {
      s.fsecureloginmandatory = c.mandatory;
      if (!c.withpassword) s.fpassword.clear();
    });
    EXPECT_EQ(o.error, c.error) << c.name;
    if (c.mustsee[0]) {
      EXPECT_TRUE(o.has(c.mustsee)) << c.name;
    }
    EXPECT_FALSE(o.anystarting("!!")) << c.name;
    // An empty dialogue means that no AUTH line may be sent at all, not even one that the server
    // would refuse.
    if (!c.auth[0]) {
      EXPECT_FALSE(o.anystarting("AUTH")) << c.name;
    }
  }
}

// Walks through the transaction and refuses one step after the other. Of the two sender refusals,
// 553 has a text of its own, while 550 gives the general one with the server's reply in it.
TEST(Smtp, TransactionRefusals)
{
  // The EHLO reply offers no AUTH and the password is cleared below, so the next line from the
  // client is MAIL FROM.
  const std::string login = std::string(greeting) + "< 250 stub\n";
  struct Case {
    const char* name;
    const char* script;
    const char* error;
  } cases[] = {
      {"greeting not 220", "< 554 go away\n", "Der Server lehnt ab: 554 go away"},
      {"sender refused with 553", "> MAIL FROM\n< 553 no such sender\n", "Absenderfeld wurde abgelehnt"},
      {"sender refused with 550", "> MAIL FROM\n< 550 5.7.1 denied\n", "Fehler: 550 5.7.1 denied"},
      {"recipient refused", "> MAIL FROM\n< 250 ok\n> RCPT TO\n< 550 unknown user\n", "Fehler: 550 unknown user"},
      {"DATA refused", "> MAIL FROM\n< 250 ok\n> RCPT TO\n< 250 ok\n> DATA\n< 503 no\n", "Fehler: 503 no"},
      {"text refused", "> MAIL FROM\n< 250 ok\n> RCPT TO\n< 250 ok\n> DATA\n< 354 go\n.\n< 552 too big\n",
       "Fehler: 552 too big"},
      {"replies of several lines",
       "> MAIL FROM\n< 250-first\n< 250 ok\n> RCPT TO\n< 250 ok\n> DATA\n< 354 go\n.\n< 250 ok\n"
       "> MAIL FROM\n< 250 ok\n> RCPT TO\n< 250 ok\n> RCPT TO\n< 250 ok\n> DATA\n< 354 go\n.\n< 250 ok\n",
       ""},
      {"the server closes", "> MAIL FROM\nclose\n", "Connection closed by peer"},
  };
  for (const Case& c : cases) {
    // The refused greeting has to replace the 220 with which login begins, so that case brings a
    // whole script. It is picked by its name; changing the name in the table means changing it
    // here. The std::string makes this a comparison of text and not of pointers.
    std::string script = c.name == std::string("greeting not 220") ? c.script : login + c.script;
    Outcome o = run(script, twomails, [](TSMTP& s) { s.fpassword.clear(); });
    EXPECT_EQ(o.error, c.error) << c.name;
    // The first refusal ends the batch: no second mail is begun.
    if (c.error[0]) {
      // The limit is 1 and not 0 because a refusal at DATA or after the text comes when the first
      // DATA has already been sent; a refused sender leaves none.
      EXPECT_LE(std::count(o.received.begin(), o.received.end(), "DATA"), 1) << c.name;
    }
  }
}

TEST(Smtp, BatchOfTwoMails)
{
  // The password is cleared because the EHLO reply here offers no login.
  Outcome o = run(std::string(greeting) + "< 250 stub\n" + twomailsaccepted, twomails,
                  [](TSMTP& s) { s.fpassword.clear(); });
  EXPECT_EQ(o.error, "");
  EXPECT_FALSE(o.anystarting("!!"));
  // The batch's own HELO is not passed on: getfqdomain() yields "" for it and the client greets
  // with "EHLO localhost". The stuffed line "..dot line" goes out as it stands, with no further
  // dot, and QUIT appears once although the batch contains it and disconnect() follows.
  std::vector<std::string> expected = {"EHLO localhost",
                                       "MAIL FROM:<a@b.example>",
                                       "RCPT TO:<x@y.example>",
                                       "DATA",
                                       "Subject: one",
                                       "",
                                       "..dot line",
                                       ".",
                                       "MAIL FROM:<a@b.example>",
                                       "RCPT TO:<p@q.example>",
                                       "RCPT TO:<s@t.example>",
                                       "DATA",
                                       "body two",
                                       ".",
                                       "QUIT"};
  // Compares the whole transcript, so an extra, missing or reordered line fails as well.
  EXPECT_EQ(o.received, expected);
  EXPECT_NE(std::find(o.progress.begin(), o.progress.end(), "Verschicke Mail 1 (gesamt 60%)"), o.progress.end());
  EXPECT_NE(std::find(o.progress.begin(), o.progress.end(), "Verschicke Mail 2 (gesamt 100%)"), o.progress.end());
  EXPECT_EQ(o.progress.back(), "Trenne Verbindung...");
}

TEST(Smtp, BatchEdges)
{
  // Not connected: the calls below work on the lines alone.
  TSMTP smtp;
  std::string from;
  std::vector<std::string> to;
  // Three lines are no batch: nothing is sent (not even on a closed line).
  EXPECT_NO_THROW(smtp.postplainrfcmails({"HELO x", "MAIL FROM:<a@b>", "QUIT"}, ""));
  // Starting at index 8, the result is the index of the "." that ends the mail, here 13. The
  // sender comes back without its angle brackets, the recipients with theirs.
  EXPECT_EQ(smtp.parseheader(twomails, 8, from, to), 13);
  EXPECT_EQ(from, "a@b.example");
  EXPECT_EQ(to, (std::vector<std::string>{"<p@q.example>", "<s@t.example>"}));
  // fromline and toline enclose the text between DATA at 11 and the "." at 13. With a single line
  // of text both are 12.
  EXPECT_EQ(smtp.fromline, 12);
  EXPECT_EQ(smtp.toline, 12);
  // 0 stands for "no mail starts here". It cannot be mistaken for an end, since a closing "." has
  // at least the MAIL FROM line before it.
  EXPECT_EQ(smtp.parseheader(twomails, 14, from, to), 0);  // QUIT
  EXPECT_EQ(smtp.parseheader({"HELO x", "NOOP"}, 0, from, to), 0);
  // A DATA whose "." is missing would send a cut-off mail.
  EXPECT_THROW(smtp.parseheader({"MAIL FROM:<a@b>", "RCPT TO:<c@d>", "DATA", "text", "more"}, 0, from, to), ESMTP);
  EXPECT_EQ(TSMTP::getfqdomain({"EHLO my.host.example"}), "my.host.example");
  // A name is taken from EHLO and not from HELO; an empty batch gives "" too.
  EXPECT_EQ(TSMTP::getfqdomain({"HELO my.host.example"}), "");
  EXPECT_EQ(TSMTP::getfqdomain({}), "");
  // Credentials longer than one encoder block.
  std::string longuser(100, 'u');
  // 100 bytes become 136 characters, 34 groups of four, and must come back unchanged.
  EXPECT_EQ(decodebase64(base64(longuser)), longuser);
}

// The AUTH exchange's base64 answers as the message codec did before the
// client had its own: same text for every byte, same bytes from every
// challenge, odd ones included.
TEST(Smtp, Base64AsTheMessageCodec)
{
  // Every byte value once, NUL and the values above 127 included.
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Takes n bytes from position n, so the content changes with the length, and the lengths 0 to 64
  // cover all three remainders of a division by 3, which decide the padding. The last piece is
  // bytes 64 to 127, still inside the string.
  for (std::size_t n = 0; n <= 64; ++n) EXPECT_EQ(base64(all.substr(n, n)), encodebase64(all.data() + n, n)) << n;
  // 63 is a multiple of 3, so the four full pieces end without padding and can be joined. 4 * 63 =
  // 252, which leaves 4 bytes for the last piece, the one that ends in "=".
  EXPECT_EQ(base64(all), encodebase64(all.data(), 63) + encodebase64(all.data() + 63, 63) +
                             encodebase64(all.data() + 126, 63) + encodebase64(all.data() + 189, 63) +
                             encodebase64(all.data() + 252, 4));
  // Malformed input has no fixed result here; the test asks that both decoders agree on it,
  // whether padding is missing, misplaced or mixed with foreign characters.
  for (std::string_view challenge :
       {"", "PD", "PDE", "PDE4OTY5NjkxLjEyMzQ1NkBleGFtcGxlPg==", "PDE4OTY5NjkxLjEyMzQ1NkBleGFtcGxlPg", "PDE4OTY",
        "PDE4 OTY5", " PDE4OTY5 ", "PD=", "P*D$E4", "abc=def", "////", "+/+/+/+/", "a\r\nbcd", "=", "==", "Zm9v!"})
    EXPECT_EQ(unbase64(challenge), decodebase64(challenge)) << challenge;
  EXPECT_EQ(unbase64(base64(all)), all);
}

TEST(Smtp, CredentialsNeverReachTheLog)
{
  // Raises the detail of the socket log for the runs below; the last line of the test sets it to
  // 4.
  setloglevel("ncsocket", 5);
  for (const char* auth : {"< 250 AUTH PLAIN\n> AUTH PLAIN\n< 235 ok\n",
                           "< 250 AUTH LOGIN\n> AUTH LOGIN\n< 334 x\n> \n< 334 y\n> \n< 235 ok\n"}) {
    // Emptied for each mechanism, so a line found belongs to the run just made.
    resetdebuglog();
    // The two scripts offer PLAIN or LOGIN alone, which a mandatory secure login would rule out
    // before any secret was sent.
    Outcome o = run(std::string(greeting) + auth + twomailsaccepted, twomails,
                    [](TSMTP& s) { s.fsecureloginmandatory = false; });
    // Shows that the login really took place; without it, a log free of secrets would prove
    // nothing.
    EXPECT_EQ(o.error, "") << auth;
    for (const std::string& l : test::loggedunder("ncsocket")) {
      // The password is looked for as plain text and in base64, since the encoded form can be
      // turned back by anyone who reads the log.
      for (const std::string& secret : {std::string("s3cret"), base64("s3cret"), base64(std::string(1, '\0') + "joe")})
        EXPECT_EQ(l.find(secret), std::string::npos) << l;
    }
    // The progress lines are a second way out for a secret, apart from the log.
    for (const std::string& l : o.progress) EXPECT_EQ(l.find("s3cret"), std::string::npos) << l;
  }
  setloglevel("ncsocket", 4);
}

}  // namespace
}  // namespace dunrik
