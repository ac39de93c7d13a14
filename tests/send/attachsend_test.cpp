// A message with attachments through the send procedure: the parts the
// attachment list left go out as one multipart body, a lone binary in the
// multipart wrapper of the RFC nets.
#include <gtest/gtest.h>

#include "dosend_fixture.h"
#include "send/mimewrite.h"

namespace dunrik::send::test {
namespace {

TEST_F(DoSendTest, AttachedPartsGoOutAsOneMultipartBody)
{
  const std::string bin = text("b.bin", std::string("\x89PNG\0\x01", 6));
  struct Case {
    bool withtext;
    const char* mimetype;
    bool wrapped;
  };
  const Case cases[] = {{true, "multipart/mixed", false}, {false, "application/octet-stream", true}};
  multipartbin = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mimetype);
    steps.onsenddialog = [&](SendRunView& r) -> std::int8_t {
      if (!c.withtext) r.parts.clear();
      addfilepart(r.parts, bin, false, PartContext{});
      r.parts.push_back(std::move(r.parts.front()));
      r.parts.erase(r.parts.begin());
      return 1;
    };
    std::filesystem::remove(dir + "/UBOX.PP");
    next.forcebox = "UBOX";
    SendRequest a = args(true, text("m.txt", "Hello\r\n"), "otto@example.com", "Parts");
    a.sendbox = true;
    ASSERT_TRUE(dosend(a));
    const auto msgs = readbuffer(buffer("UBOX.PP"));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].get("U-Content-Type").rfind(c.mimetype, 0), 0u) << msgs[0].get("U-Content-Type");
    EXPECT_EQ((std::stoi("0" + msgs[0].get("X-DW-ATT"), nullptr, 16) & 0x40) != 0, c.wrapped);
  }
}

}  // namespace
}  // namespace dunrik::send::test
