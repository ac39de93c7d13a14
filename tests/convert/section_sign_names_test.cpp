// A section sign or pilcrow (code page 437 15h and 14h, which Latin-1 and
// Unicode text bring along) at either end of a person's name is a
// character of the name in every converter, in both directions: the Fido
// converter (sender and recipient names of packets), the MausTausch and
// MagicNET converter and the RFC converter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/tulvo/tulvo.h"
#include "rfc_uz_test.h"
#include "tulvo_test.h"

namespace dunrik::test {
namespace {

// The to and from names of the first message of a packet.
std::pair<std::string, std::string> packetnames(const std::string& pkt)
{
  size_t p = tulvo::kPacketHeaderSize + 14 + 20;  // message header, date
  auto str = [&pkt, &p]() {
    const size_t e = pkt.find('\0', p);
    std::string s = pkt.substr(p, e - p);
    p = e + 1;
    return s;
  };
  std::string to = str();
  return {to, str()};
}

// ZConnect to packet; the packet's to and from names.
std::pair<std::string, std::string> tofido(const std::string& emp, const std::string& abs)
{
  putfile("in.zc", zcmsg({"EMP: " + emp, "ABS: " + abs, "BET: b", "EDA: 20010309140500W+0", "MID: 1@2:240/5.1"},
                         "Text\r\n"));
  TulvoOptions o;
  o.direction = 1;
  o.infile = "in.zc";
  o.outfile = "out.pkt";
  o.fromadr = "2:240/5.1";
  o.toadr = "2:240/5";
  o.bretter = "/FIDO/";
  EXPECT_EQ(convert(o).messages, 1);
  return packetnames(slurpfile("out.pkt"));
}

// Packet to ZConnect; the sender read back.
std::string fromfido(const std::string& from)
{
  PktMsg m;
  m.from = from;
  m.text = "Text\r";
  putfile("IN.PKT", packet({m}));
  fs::remove("OUT.ZC");  // a run adds to it
  TulvoOptions o;
  o.direction = 2;
  o.infile = "IN.PKT";
  o.outfile = "OUT.ZC";
  o.bretter = "/FIDO/";
  EXPECT_EQ(convert(o).messages, 1);
  const auto msgs = readzbuffer(slurpfile("OUT.ZC"));
  return msgs.empty() ? std::string() : msgs[0].hd.absender;
}

// "§" in ISO-8859-1 is A7h, "¶" B6h: the name as a Q-encoded word.
std::string latin1word(const std::string& cp437)
{
  std::string w = "=?ISO-8859-1?Q?";
  for (char c : cp437) {
    if (c == '\x15')
      w += "=A7";
    else if (c == '\x14')
      w += "=B6";
    else if (c == ' ')
      w += '_';
    else
      w += c;
  }
  return w + "?=";
}

class SectionSign : public OmbrelTest {
 protected:
  // A MagicNET mail from user to recipient; the message read back, its
  // sender and recipient without their boxes.
  ZMsg magicnet(const std::string& to, const std::string& user)
  {
    std::string u = user;
    u.resize(15, ' ');
    putfile("in", crlf({"\x01", "-BOX:" + to, "MAGICBOX", u + "Real Name", "Betreff", "\x02", ""}) + "x\r\n" +
                      crlf({"\x18"}));
    putfile("bretter", "");
    EXPECT_EQ(run({"-mz", "-nMagicNET", "in", "out", "bretter"}).code, 0);
    auto msgs = readzbuffer(slurpfile("out"));
    if (msgs.empty()) return {};
    ZMsg& m = msgs[0];
    auto name = [](const std::string& a) { return a.substr(0, a.rfind('@')); };
    m.hd.absender = name(m.hd.absender);
    m.hd.SetFistEmpfaenger(name(m.hd.GetFirstEmpfaenger()));
    return m;
  }
};

TEST_F(SectionSign, AtTheEdgesOfANameItStaysInEveryConverter)
{
  const std::string names[] = {"Paragraph \x15", "\x15", "\x15 5 BGB"};
  struct Way {
    const char* what;
    std::function<std::string(const std::string& name)> got;  // the name as the converter passed it on
  };
  const Way ways[] = {
      {"Fido out, sender", [](const std::string& n) { return tofido("Hans@2:240/5", n + "@2:240/5.1").second; }},
      {"Fido out, recipient", [](const std::string& n) { return tofido(n + "@2:240/5", "Hans@2:240/5.1").first; }},
      {"Fido in, sender",
       [](const std::string& n) {
         const std::string a = fromfido(n);
         return a.substr(0, a.rfind('@'));
       }},
      {"MausTausch in, sender",
       [this](const std::string& n) {
         putfile("in", crlf({"#1@BOX", "V" + n + " @ BOX", "#"}));
         EXPECT_EQ(run({"-sz", "-h/maus/", "-bmausbox", "in", "out"}).code, 0);
         const auto msgs = readzbuffer(slurpfile("out"));
         return msgs.empty() ? std::string() : msgs[0].hd.absender.substr(0, msgs[0].hd.absender.rfind('@'));
       }},
      {"MausTausch out, recipient",
       [this](const std::string& n) {
         putfile("in", zcmsg({"EMP: " + n + "@BOX", "ABS: ich@MAUSBOX", "BET: b", "EDA: 20010309140500W+0",
                              "MID: 1@MAUSBOX"},
                             "Text\r\n"));
         EXPECT_EQ(run({"-zs", "-h/maus/", "-bmausbox", "in", "out"}).code, 0);
         const std::string out = slurpfile("out");
         const size_t a = out.find("\r\nA");
         return a == std::string::npos ? std::string() : out.substr(a + 3, out.find(" @ ", a) - a - 3);
       }},
      {"MagicNET in, sender", [this](const std::string& n) { return magicnet("Hans", n).hd.absender; }},
      {"MagicNET in, recipient", [this](const std::string& n) { return magicnet(n, "Hans").hd.GetFirstEmpfaenger(); }},
      {"RFC in, full name",
       [](const std::string& n) { return convertrfc("From: " + latin1word(n) + " <p@x.org>\nSubject: s\n\n").hd.realname; }},
  };
  for (const Way& w : ways)
    for (const std::string& n : names) EXPECT_EQ(w.got(n), n) << w.what << ": [" << n << "]";
}

}  // namespace
}  // namespace dunrik::test
