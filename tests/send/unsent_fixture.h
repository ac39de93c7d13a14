// Unsent messages on a scratch base: sends through the real send
// procedure, and a check that the outgoing buffers and the unsent flags of
// MSGS agree (every buffer passes the buffer checker, every recipient line
// of a buffer entry has exactly one unsent row with its id).
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "convert/kelm/kelm.h"
#include "database/database.h"
#include "dosend_fixture.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "send/unsent.h"

namespace dunrik::send::test {

class UnsentTest : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    aktdispmode = 10;
  }

  // Sends a private mail (an address) or a board message ("/BOARD"); the
  // row the send stored.
  int32_t send(const std::string& empf, const std::string& betreff, const std::string& body)
  {
    const bool pm = empf.find('@') != std::string::npos;
    if (!pm) {
      dbseek(bbase, 1, upper437("A" + empf));
      if (!dbfound()) addboardin(empf, "ZBOX");
    }
    EXPECT_TRUE(dosend(args(pm, text("in" + std::to_string(++sends) + ".txt", body), pm ? empf : "A" + empf, betreff)));
    return dbphysrecs(mbase);
  }

  // The buffer files of the program directory (name -> contents).
  std::map<std::string, std::string> buffers() const
  {
    std::map<std::string, std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::string ext = e.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (ext == ".PP" || ext == ".CP") r[e.path().filename().string()] = buffer(e.path().filename().string());
    }
    return r;
  }

  // Buffers and flags agree; the checker passes every buffer.
  void consistent()
  {
    std::map<std::string, int> lines;  // message-id key -> recipient lines in the buffers
    for (const auto& [name, data] : buffers()) {
      const int rc = runkelm({"-w", dir + "/" + name}, [](std::string_view) {}, false);
      EXPECT_EQ(rc, 0) << name;
      bool ok = false;
      for (const BufferMsg& m : readbuffer(data, &ok)) lines[formmsgid(m.get("MID"))] += static_cast<int>(m.all("EMP").size());
      EXPECT_TRUE(ok) << name;
    }
    std::map<std::string, int> rows;
    for (int32_t r = 1; r <= dbphysrecs(mbase); ++r) {
      if (dbdeleted(mbase, r)) continue;
      dbgo(mbase, r);
      if (dbreadintn(mbase, mb_unversandt) & 1) ++rows[dbreadstrn(mbase, mb_msgid)];
    }
    EXPECT_EQ(rows, lines);
  }

  static int32_t unv(int32_t rec)
  {
    dbgo(mbase, rec);
    return dbreadintn(mbase, mb_unversandt);
  }
  static int32_t halte(int32_t rec)
  {
    dbgo(mbase, rec);
    return dbreadintn(mbase, mb_halteflags);
  }

  int sends = 0;
};

}  // namespace dunrik::send::test
