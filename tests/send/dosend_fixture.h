// The send procedure on a scratch message base: the copy tests' program
// directory with every table open, four servers (two ZConnect, one RFC, one
// Fido), the real server-data routines installed, and readers for the
// outgoing buffers and the MSGS rows a send left.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "copy_fixture.h"
#include "msgbase/import.h"
#include "msgbase/store.h"
#include "send/dosend.h"
#include "send_fakes.h"

namespace dunrik::send::test {

// The program the tests run as a tool (Kelm, Torvik).
inline std::string dunrikbin()
{
  const char* env = std::getenv("DUNRIK_BIN");
  return env != nullptr ? env : std::string(DUNRIK_BINARY_DIR) + "/dunrik";
}

// One message of a ZConnect buffer: its header lines and body.
struct BufferMsg {
  std::vector<std::pair<std::string, std::string>> lines;
  std::string body;
  std::vector<std::string> all(const std::string& key) const
  {
    std::vector<std::string> r;
    for (const auto& [k, v] : lines)
      if (k == key) r.push_back(v);
    return r;
  }
  std::string get(const std::string& key) const
  {
    const auto v = all(key);
    return v.empty() ? std::string() : v.front();
  }
};

// The messages of a buffer; a message cut short ends the list with ok false.
inline std::vector<BufferMsg> readbuffer(const std::string& data, bool* ok = nullptr)
{
  std::vector<BufferMsg> r;
  std::size_t pos = 0;
  if (ok) *ok = true;
  while (pos < data.size()) {
    BufferMsg m;
    long len = -1;
    for (;;) {
      const std::size_t e = data.find("\r\n", pos);
      if (e == std::string::npos) {
        if (ok) *ok = false;
        return r;
      }
      const std::string line = data.substr(pos, e - pos);
      pos = e + 2;
      if (line.empty()) break;
      const std::size_t c = line.find(':');
      const std::string key = line.substr(0, c);
      std::string val = c == std::string::npos ? std::string() : line.substr(c + 1);
      if (!val.empty() && val[0] == ' ') val.erase(0, 1);
      if (key == "LEN") len = std::stol(val);
      m.lines.emplace_back(key, val);
    }
    if (len < 0 || pos + static_cast<std::size_t>(len) > data.size()) {
      if (ok) *ok = false;
      return r;
    }
    m.body = data.substr(pos, static_cast<std::size_t>(len));
    pos += static_cast<std::size_t>(len);
    r.push_back(std::move(m));
  }
  return r;
}

class DoSendTest : public CopyTest {
 protected:
  void SetUp() override
  {
    CopyTest::SetUp();
    std::filesystem::create_directories(dir + "/tmp");
    ::chmod((dir + "/tmp").c_str(), 0700);
    temppath = dir + "/tmp/";
    sendroutines.set(&routines);
    sendlists.set(&lists);
    sendsteps.set(&steps);
    intgruppe = 1;
    brettalle = "All";
    setbox("ZBOX", 2, "hans", "punkt", ".dunrik.test", "Hans Maus");
    addbox("RBOX", 2);
    setbox("RBOX", 2, "hans", "punkt", ".dunrik.test", "Hans Maus");
    addbox("UBOX", 40);
    setbox("UBOX", 40, "hans", "punkt", ".example.com", "Hans Maus");
    addbox("2:240/1", 30);
    setbox("2:240/1", 30, "Hans Maus", "7", "", "Hans Maus", "FBOX");
    // The working directory is the program directory (REQUEST.DAT).
    oldcwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override
  {
    std::filesystem::current_path(oldcwd);
    closeablage();
    resetunder("send/upcalls/");
    CopyTest::TearDown();
  }

  std::filesystem::path oldcwd;
  FakeSendRoutines routines;
  FakeSendLists lists;
  FakeSendSteps steps;

  static void setbox(const std::string& name, int nt, const std::string& user, const std::string& point,
                     const std::string& domain, const std::string& realname, const std::string& file = "")
  {
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, upper437(name));
      ASSERT_TRUE(dbfound());
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "username", user);
      dbwritestr(d, "pointname", point);
      dbwritestr(d, "domain", domain);
      dbwritestr(d, "realname", realname);
      dbwritestr(d, "dateiname", file.empty() ? name.substr(0, 8) : file);
    });
  }
  static void addboardin(const std::string& name, const std::string& box, int gruppe = 2)
  {
    addboard(name, box);
    dbwriteint(bbase, "gruppe", gruppe);
  }
  std::string text(const std::string& name, const std::string& data)
  {
    const std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << data;
    return p;
  }
  std::string buffer(const std::string& file) const
  {
    std::ifstream f(dir + "/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The request of the next args(): a test sets its route and flags here.
  SendRequest next;
  SendRequest args(bool pm, const std::string& datei, const std::string& empf, const std::string& betreff)
  {
    SendRequest a = std::exchange(next, SendRequest{});
    a.pm = pm;
    a.datei = datei;
    a.empfaenger = empf;
    a.betreff = betreff;
    return a;
  }
  static int32_t msgcount() { return dbreccount(mbase); }
  // A private mail with copies through the dialog-less send, into an empty
  // ZBOX buffer: the buffer's messages afterwards.
  std::vector<BufferMsg> sendwithcopies(const std::string& empf, const std::vector<std::string>& copies,
                                        const std::string& body)
  {
    std::filesystem::remove(dir + "/ZBOX.PP");
    next.sendempflist = copies;
    EXPECT_TRUE(dosend(args(true, text("copies.txt", body), empf, "Alle")));
    return readbuffer(buffer("ZBOX.PP"));
  }
  // Closes and opens the tables again, as the next program start would:
  // a table whose write failed is recovered from its records.
  static void reopen()
  {
    closeablage();
    for (int i = 0; i < 8; ++i) {
      try {
        closedatabases();
        break;
      } catch (const std::exception&) {
      }
    }
    opendatabases();
    getfieldnumbers();
  }
  // Imports one message (header lines without LEN, a one-line body unless
  // given) through the buffer import of ZBOX.
  void importzconnect(const std::vector<std::string>& header, const std::string& body = "Text.\r\n")
  {
    std::string data;
    for (const std::string& l : header) data += l + "\r\n";
    data += "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string fn = dir + "/IN.ZER";
    std::ofstream(fn, std::ios::binary) << data;
    ASSERT_TRUE(puffereinlesen(fn, "ZBOX", true, false, false, 0));
  }
  // The stored text of the MSGS row rec.
  std::string stored(int32_t rec)
  {
    dbgo(mbase, rec);
    const std::string out = dir + "/stored.out";
    std::filesystem::remove(out);
    xread(out, false);
    return buffer("stored.out");
  }
};

}  // namespace dunrik::send::test
