// The mail and news clients against hostile scripted servers: a server
// that floods one mail or article ends the fetch at the size limit while
// what the client holds stays small (the lines go to the spool file as
// they arrive), and a server that keeps sending valid lines without ever
// ending its answer is cut off at the command's deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes in use (its header does not
// come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "base/settings.h"
#include "transport/imap.h"
#include "transport/nntp.h"
#include "transport/pop3.h"
#include "transport/smtp.h"
#include "modem_testutil.h"
#include "socketnetcall_peer.h"

namespace dunrik {
namespace {

using mailtest::StubServer;
using mailtest::TempDir;

// The bytes the program has allocated and not yet freed.
std::size_t heapinuse()
{
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// The most the heap grew over its level at the start while body ran
// (sampled every millisecond, and once more at the end).
std::size_t peakgrowth(const std::function<void()>& body)
{
  const std::size_t base = heapinuse();
  std::atomic<std::size_t> peak{base};
  std::atomic<bool> done{false};
  auto sample = [&] {
    std::size_t now = heapinuse();
    for (std::size_t p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {
    }
  };
  std::thread sampler([&] {
    while (!done) {
      sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  body();
  sample();
  done = true;
  sampler.join();
  return peak > base ? peak - base : 0;
}

// Sets a setting for the time of a test.
template <class T>
class Scoped {
 public:
  Scoped(T& var, T value) : var_(var), old_(var) { var_ = value; }
  ~Scoped() { var_ = old_; }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  T& var_;
  T old_;
};

// Connects a client of the given kind to server and runs fetch with it;
// the text of the exception that ended it, empty when none did.
using Fetch = std::function<void(TSocketNetcall&, TLineSink&)>;

std::unique_ptr<TSocketNetcall> makeclient(const std::string& kind)
{
  std::unique_ptr<TSocketNetcall> c;
  if (kind == "pop3") {
    auto p = std::make_unique<TPOP3>("127.0.0.1", nullptr);
    p->fuseapop = false;
    p->fonlynew = false;
    p->fuser = "joe";
    p->fpassword = "secret";
    c = std::move(p);
  } else if (kind == "imap") {
    auto p = std::make_unique<TIMAP>("127.0.0.1", nullptr);
    p->fonlynew = false;
    p->fuser = "joe";
    p->fpassword = "secret";
    c = std::move(p);
  } else if (kind == "nntp") {
    c = std::make_unique<TNNTP>("127.0.0.1", nullptr);
  } else {
    c = std::make_unique<TSMTP>("127.0.0.1", nullptr);
  }
  c->escapepressed = [] { return false; };
  return c;
}

const char* const pop3login = "< +OK hi\n> USER joe\n< +OK\n> PASS\n< +OK in\n";
const char* const imaplogin = "< * OK hi\n> a1001 LOGIN\n< a1001 OK in\n";
const char* const nntpgreeting = "< 200 news, posting ok\n";

std::string run(const std::string& kind, StubServer& server, int32_t linetimeout, const Fetch& fetch, TLineSink& sink)
{
  std::unique_ptr<TSocketNetcall> c = makeclient(kind);
  c->setport(server.port());
  c->settimeout(linetimeout);
  try {
    if (kind == "smtp")
      static_cast<TSMTP&>(*c).connect("point.example");
    else
      c->connect();
    fetch(*c, sink);
  } catch (const ESocketNetcall& e) {
    return e.what();
  }
  return "";
}

// Runs fetch against the scripted server (a line time-out of 10 s): it
// ends with error, within the given wall-clock bound.
void endsfast(const std::string& name, const std::string& kind, const std::string& script, const Fetch& fetch,
              const std::string& error, std::chrono::seconds within = std::chrono::seconds(6))
{
  StubServer server(script);
  ASSERT_GT(server.port(), 0) << name;
  std::vector<std::string> lines;
  TListSink sink(lines);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(kind, server, 10, fetch, sink), error) << name;
  EXPECT_LT(std::chrono::steady_clock::now() - start, within) << name;
}

TEST(ClientLimits, AFloodingServerEndsAtTheSizeLimitWithLittleMemoryHeld)
{
  constexpr int32_t limitkib = 8 * 1024;
  constexpr int64_t limit = int64_t{limitkib} * 1024;
  Scoped<int32_t> maxsize(netmaxmsgsize, limitkib);
  const std::string line = "X-Flood: " + std::string(60, 'x');
  // Up to three times the limit, in one mail or article without its end.
  const std::string flood = "flood " + std::to_string(3 * limit) + " " + line + "\n";
  // Whole lines, short of the limit.
  const int64_t literalsize = static_cast<int64_t>(line.size() + 2) * (limit / static_cast<int64_t>(line.size() + 2) - 100);
  const std::string literal = std::to_string(literalsize);
  struct Case {
    const char* name;
    const char* kind;
    std::string script;
    Fetch fetch;
    const char* error;  // the start of the error, empty for none
    int64_t spoolsize;  // -1: at most the limit
  } cases[] = {
      {"POP3 mail", "pop3", pop3login + std::string("> RETR 1\n< +OK\n") + flood,
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TPOP3&>(c).retr(1, s); }, "Message larger than", -1},
      {"NNTP article", "nntp", nntpgreeting + std::string("> ARTICLE 1\n< 220 1 <a@b> article\n") + flood,
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TNNTP&>(c).getmessage(1, 1, s, false); },
       "Message larger than", -1},
      {"IMAP literal above the limit", "imap",
       imaplogin + std::string("> a1002 FETCH 1 (RFC822)\n< * 1 FETCH (RFC822 {") + std::to_string(3 * limit) +
           "}\n" + flood,
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TIMAP&>(c).retr(1, s); }, "Message larger than", 0},
      {"IMAP literal just below the limit, streamed whole", "imap",
       imaplogin + std::string("> a1002 FETCH 1 (RFC822)\n< * 1 FETCH (RFC822 {") + literal + "}\nflood " + literal +
           " " + line + "\n< )\n< a1002 OK\n> a1003 LOGOUT\n< a1003 OK bye\n",
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TIMAP&>(c).retr(1, s); }, "", literalsize},
  };
  for (const Case& c : cases) {
    TempDir dir;
    StubServer server(c.script);
    ASSERT_GT(server.port(), 0) << c.name;
    const std::string spool = dir.file("1.mail");
    std::string error;
    const std::size_t grown = peakgrowth([&] {
      TSpoolFile f(spool, c.kind == std::string("nntp") ? "\n" : "\r\n");
      error = run(c.kind, server, 20, c.fetch, f);
    });
    if (*c.error)
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
    else
      EXPECT_EQ(error, "") << c.name;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(spool));
    if (c.spoolsize >= 0)
      EXPECT_EQ(size, c.spoolsize) << c.name;
    else
      EXPECT_LE(size, limit + 64) << c.name;
    // Some buffers, never the mail: a few MB whatever the server sent.
    EXPECT_LT(grown, std::size_t{2} << 20) << c.name;
  }
}

TEST(ClientLimits, AnAnswerThatNeverEndsEndsAtTheCommandDeadline)
{
  Scoped<int32_t> deadline(netcmdtimeout, 2);
  // The program's clock runs four times as fast: the deadline of 2 s comes
  // after half a real second, the line's time-out after two and a half,
  // while the server still sends a line every tenth of a real second.
  test::ScaledClock fast(4);
  ClockGuard clockguard(fast);
  struct Case {
    const char* name;
    const char* kind;
    std::string script;
    Fetch fetch;
  } cases[] = {
      {"POP3 mail", "pop3", pop3login + std::string("> RETR 1\n< +OK\ntrickle 15 Received: x\n"),
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TPOP3&>(c).retr(1, s); }},
      {"NNTP article", "nntp", nntpgreeting + std::string("> ARTICLE 1\n< 220 1 <a@b> article\ntrickle 15 Path: x\n"),
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TNNTP&>(c).getmessage(1, 1, s, false); }},
      {"NNTP group list", "nntp", nntpgreeting + std::string("> MODE READER\n< 200 ok\n> LIST\n< 215 list\ntrickle 15 a.b 1 2 y\n"),
       [](TSocketNetcall& c, TLineSink&) {
         std::vector<std::string> names;
         static_cast<TNNTP&>(c).list(names, false);
       }},
      {"IMAP fetch", "imap",
       imaplogin + std::string("> a1002 FETCH 1 (RFC822)\ntrickle 15 * 1 FETCH (FLAGS ())\n"),
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TIMAP&>(c).retr(1, s); }},
      {"SMTP greeting", "smtp", "trickle 15 220-still greeting\n", [](TSocketNetcall&, TLineSink&) {}},
  };
  // Each line comes well within the line's time-out of 10 seconds.
  for (const Case& c : cases) endsfast(c.name, c.kind, c.script, c.fetch, "Command Timeout (2 s)");
}

TEST(ClientLimits, AnAnswerPastWhatWasAskedEndsAtItsBound)
{
  // Long before this deadline: each answer ends at the lines or bytes
  // what was asked can bring, which the error tells apart from the
  // command's time-out.
  Scoped<int32_t> deadline(netcmdtimeout, 120);
  Scoped<int32_t> maxsize(netmaxmsgsize, 1024);
  const std::string gib = std::to_string(int64_t{1} << 30);
  struct Case {
    const char* name;
    const char* kind;
    std::string script;
    Fetch fetch;
    const char* error;
  } cases[] = {
      {"IMAP untagged lines after FETCH", "imap",
       imaplogin + std::string("> a1002 FETCH 1 (RFC822)\nflood ") + gib + " * OK flood\n",
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TIMAP&>(c).retr(1, s); }, "Answer too long (FETCH)"},
      {"IMAP literal nobody takes, without end", "imap",
       imaplogin + std::string("> a1002 FETCH 1 (RFC822)\n< * 1 FETCH (X-JUNK {200000000}\nflood ") + gib +
           " " + std::string(200, 'x') + "\n",
       [](TSocketNetcall& c, TLineSink& s) { static_cast<TIMAP&>(c).retr(1, s); }, "Answer too long (FETCH)"},
      {"IMAP untagged lines after SELECT", "imap",
       imaplogin + std::string("> a1002 SELECT\n< * 3 EXISTS\nflood ") + gib + " * OK flood\n",
       [](TSocketNetcall& c, TLineSink&) { static_cast<TIMAP&>(c).stat(); }, "Answer too long (SELECT)"},
      {"POP3 id list", "pop3",
       pop3login + std::string("> STAT\n< +OK 2 100\n> UIDL\n< +OK\nflood ") + gib + " 1 abc\n",
       [](TSocketNetcall& c, TLineSink&) { static_cast<TPOP3&>(c).stat(); }, "Answer too long (UIDL)"},
      {"NNTP group list", "nntp",
       nntpgreeting + std::string("> MODE READER\n< 200 ok\n> LIST\n< 215 list\nflood ") + gib + " " +
           std::string(300, 'g') + " 1 2 y\n",
       [](TSocketNetcall& c, TLineSink&) {
         std::vector<std::string> names;
         static_cast<TNNTP&>(c).list(names, false);
       },
       "Answer too long (LIST)"},
      {"SMTP reply", "smtp", "< 220 hi\n> EHLO\nflood " + gib + " 250-flood\n", [](TSocketNetcall&, TLineSink&) {},
       "Answer too long (EHLO)"},
      {"SMTP greeting", "smtp", "flood " + gib + " 220-still greeting\n", [](TSocketNetcall&, TLineSink&) {},
       "Answer too long"},
  };
  for (const Case& c : cases) endsfast(c.name, c.kind, c.script, c.fetch, c.error, std::chrono::seconds(120));
}

// Counts the refreshes (empty lines) a client gives its window.
class RefreshCount : public TProgressOutput {
 public:
  explicit RefreshCount(int& n) : n_(n) {}
  void writefmt(TMsgClass, const std::string& format, const FmtArgs&) override { n_ += format.empty() ? 1 : 0; }

 private:
  int& n_;
};

TEST(ClientLimits, TheWindowIsRefreshedWhileTheServerIsSilent)
{
  // Four times as fast: the line's time-out of 2 s is half a real second.
  test::ScaledClock fast(4);
  ClockGuard clockguard(fast);
  StubServer server("< +OK hi\n");
  ASSERT_GT(server.port(), 0);
  int refreshed = 0;
  TPOP3 pop("127.0.0.1", std::make_unique<RefreshCount>(refreshed));
  pop.fuseapop = false;
  pop.fuser = "joe";
  pop.fpassword = "secret";
  pop.setport(server.port());
  pop.settimeout(2);
  const MonoTime start = clock().now();
  EXPECT_THROW(pop.connect(), ETimeOutError);
  // The clock in the window went on while nothing came: some ten times a
  // second.
  EXPECT_GE(refreshed, static_cast<int>(toseconds(clock().now() - start) * 5)) << refreshed;
}

TEST(ClientLimits, ASecretNeverNamesTheCommandWhoseAnswerWentOn)
{
  // The password "ABC" goes out as "QUJD": a line of capitals like a
  // command's name, which must not reach the error, the log or the report.
  StubServer server("< 220 hi\n> EHLO\n< 250 AUTH LOGIN\n> AUTH LOGIN\n< 334 VXNlcm5hbWU6\n> am9l\n"
                    "< 334 UGFzc3dvcmQ6\n> QUJD\nflood 1073741824 235-flood\n");
  ASSERT_GT(server.port(), 0);
  mailtest::GermanTexts texts;
  TSMTP smtp("127.0.0.1", nullptr);
  smtp.escapepressed = [] { return false; };
  smtp.fuser = "joe";
  smtp.fpassword = "ABC";
  smtp.fsecureloginmandatory = false;
  smtp.setport(server.port());
  try {
    smtp.connect("point.example");
    ADD_FAILURE() << "no failure";
  } catch (const EAnswerTooLong& e) {
    EXPECT_EQ(e.command(), "AUTH");
  }
}

}  // namespace
}  // namespace dunrik
