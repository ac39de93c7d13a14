// Private-mail ciphers of outgoing messages: QPC and DES back through the
// message base's decoders, external cipher programs (openssl) with a
// password that holds shell characters, and the correction of the method
// by the number of parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/debug.h"
#include "base/uihooks.h"
#include "dwlib/stream.h"
#include "msgbase/des.h"
#include "msgbase/upcalls.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "msgformat/qpc.h"
#include "platform/system.h"
#include "send/cipher.h"
#include "pgp_fixture.h"
#include "send_fixture.h"
#include "../base/basefakes.h"

namespace dunrik::send::test {
namespace {

// Encrypts small messages and checks the three things a recipient depends on: the coded body, the
// header that describes it, and the refusals that must leave both alone. A test wraps its text in
// a stream and passes it with the header and the context to encryptmessage for QPC and DES, or to
// pmencryptmessage for an external program from the global pmcrypt table. Both replace stream and
// header in place, so loops work on a fresh copy of hd. The screen hooks collect error and message
// numbers, and the shell hook shows which commands would run.
class CipherTest : public SendTest {
 protected:
  void SetUp() override
  {
    SendTest::SetUp();
    // The error list holds pairs of number and text; this box has a number alone, so the text
    // stays empty.
    fakescreen().rfehler_ = [this](int nr) { errors.push_back({nr, ""}); };
    fakescreen().rmessage_ = [this](int nr) { messages.push_back(nr); };
    ctx.passwd = kPass;
    ctx.empfaenger = "bert@example.org";
    ctx.netztyp = nt_zconnect;
    ctx.box = "ZBOX";
    hd.typ = "T";
    hd.charset = "ISO1";
    hd.betreff = "Geheim";
    hd.absender = "hans@zbox.example.org";
    // Differs in case from ctx.empfaenger, so a test can see that the encrypted header takes its
    // recipient from the context.
    hd.SetFistEmpfaenger("BERT@EXAMPLE.ORG");
  }
  // The quote, the dollar sign, the semicolon and the backticks would each act in a shell if the
  // password were pasted into a command. Its piece "HOME;" is what the leak checks search for.
  static constexpr const char* kPass = "it's $HOME; `x`";
  CipherContext ctx;
  THeader hd;
  std::vector<int> messages;
};

TEST_F(CipherTest, QpcGoesBackThroughTheDecoder)
{
  const std::string text = "Lieber Bert,\r\nstreng geheim.\r\n";
  std::unique_ptr<TStream> data = stream(text);
  // A comment length in the header, which cannot stay there once the body is coded: it has to move
  // into the crypt fields and leave 0 behind.
  hd.komlen = 3;
  ASSERT_TRUE(encryptmessage(false, data, hd, ctx));
  std::string coded = content(*data);
  EXPECT_NE(coded, text);
  uint16_t pos = 1;
  // Decodes in place over the whole buffer, which works because the coded body is as long as the
  // text.
  qpc(true, coded.data(), static_cast<int32_t>(coded.size()), kPass, pos);
  EXPECT_EQ(coded, text);
  EXPECT_EQ(hd.betreff, "QPC:Geheim");
  EXPECT_EQ(hd.GetFirstEmpfaenger(), "bert@example.org");
  EXPECT_EQ(hd.attrib & attrQPC, attrQPC);
  // The coded bytes count as binary, while the text's own type and charset move to hd.crypt, so
  // that they are not lost with the change.
  EXPECT_EQ(hd.typ, "B");
  EXPECT_EQ(hd.crypt.typ, "T");
  EXPECT_EQ(hd.crypt.charset, "ISO1");
  EXPECT_EQ(hd.crypt.komlen, 3);
  EXPECT_EQ(hd.komlen, 0);
  EXPECT_EQ(hd.mime.ctype, "application/octet-stream");
  EXPECT_EQ(hd.mime.encoding, TMimeEncoding::MimeEncodingBase64);
  // Writes the header out as well, since the fields help a recipient only if they reach the
  // ZConnect lines.
  TMemoryStream h;
  hd.WriteZConnect(h);
  EXPECT_NE(h.data().find("CRYPT: QPC\r\n"), std::string::npos) << h.data();
  EXPECT_NE(h.data().find("Crypt-Content-KOM: 3\r\n"), std::string::npos) << h.data();
}

TEST_F(CipherTest, DesGoesBackThroughTheDecoderAndRefusesWhatItCannotCount)
{
  // 1500 stays quiet, 3000 is long enough for message 605, and 65535 is the largest size that fits
  // the 16-bit count handed to the decoder.
  for (const std::size_t size : {1500u, 3000u, 65535u}) {
    SCOPED_TRACE(size);
    messages.clear();
    std::string text(size, 'x');
    // The letters run through the alphabet and start over at byte 26, so a block decoded at the
    // wrong place shows up, which equal bytes would hide.
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    // Encrypting changes the header, so each size starts from an untouched copy with the plain
    // subject.
    THeader h = hd;
    std::unique_ptr<TStream> data = stream(text);
    ASSERT_TRUE(encryptmessage(true, data, h, ctx));
    std::string coded = content(*data);
    EXPECT_NE(coded, text);
    // The key is set separately and has to be in place before des_code runs.
    des_pw(kPass);
    des_code(true, coded.data(), 0, static_cast<int32_t>(size), static_cast<uint16_t>(size), 0, 0);
    EXPECT_EQ(coded, text);
    EXPECT_EQ(h.betreff, "DES:Geheim");
    EXPECT_EQ(h.crypt.method, "DES/DUNRIK");
    EXPECT_EQ(h.attrib & attrQPC, 0);
    // The limit of 2000 only separates the sizes used here.
    EXPECT_EQ(messages, size > 2000 ? std::vector<int>{605} : std::vector<int>{});
  }
  // One byte more than the coded format counts: refused, nothing changed.
  const std::string big(65536, 'y');
  std::unique_ptr<TStream> data = stream(big);
  THeader h = hd;
  EXPECT_FALSE(encryptmessage(true, data, h, ctx));
  // A refusal must leave the stream as it was, because the caller still holds the only plain text.
  EXPECT_EQ(content(*data), big);
  EXPECT_EQ(h.betreff, "Geheim");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 2261);
}

TEST_F(CipherTest, ExternalCipherRoundTripKeepsThePasswordOutOfCommandsAndLogs)
{
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl missing";
  // High enough for the level 3 line logged below; if that line were dropped, the search of the
  // log would prove nothing.
  setloglevel("DEFAULT", 10);
  std::vector<std::string> commands;
  // Records and logs the command and then really runs it, so that the output comes from openssl
  // itself.
  fakeshell().shell_ = [&](const std::string& c, int, int) -> long {
    commands.push_back(c);
    debuglog("dw1s", "shell, prog:<" + c + ">", 3);  // as the program runner logs it
    return sysshell(c);
  };
  // Slot 0 belongs to method 3 of pmencryptmessage. The command names an environment variable for
  // the password and not the password itself.
  pmcrypt[0] = {"openssl enc -aes-256-cbc -pbkdf2 -pass env:DUNRIK_KEY -in $INFILE -out $OUTFILE",
                "openssl enc -d -aes-256-cbc -pbkdf2 -pass env:DUNRIK_KEY -in $INFILE -out $OUTFILE", "AES", false};
  const std::string text = "Lieber Bert,\r\nstreng geheim.\r\n";
  std::unique_ptr<TStream> data = stream(text);
  hd.groesse = static_cast<int32_t>(text.size());
  ASSERT_TRUE(pmencryptmessage(3, data, hd, ctx));
  // openssl's output is binary: base64 in MIME form.
  EXPECT_EQ(hd.typ, "B");
  EXPECT_EQ(hd.mime.encoding, TMimeEncoding::MimeEncodingBase64);
  // The subject ends in the size as six hex digits: the two lines have 14 and 16 bytes with their
  // line ends, 30 together, which is 00001E.
  EXPECT_EQ(hd.betreff, "*crypted* by DW (AES) 00001E");
  EXPECT_EQ(hd.crypt.method, "PMCRYPT2");
  EXPECT_EQ(hd.attrib & attrPMCrypt2, attrPMCrypt2);
  writefile(scratch / "crypt.enc", content(*data));
  const std::string dec = "cd '" + scratch.path() +
                          "' && DUNRIK_KEY=\"$(cat key)\" openssl enc -d -aes-256-cbc -pbkdf2 -pass env:DUNRIK_KEY "
                          "-in crypt.enc -out crypt.msg";
  // The password goes through a file that only the owner can read, so the decoding command need
  // not quote it. The file must exist before that command runs.
  scratch.put("key", kPass, 0600);
  ASSERT_EQ(std::system(dec.c_str()), 0);
  const std::string plain = slurp(scratch / "crypt.msg");
  // Only the tail is compared, because the message header was encrypted in front of the text.
  EXPECT_EQ(plain.substr(plain.size() - text.size()), text);
  EXPECT_NE(plain.find("Geheim"), std::string::npos);  // the header went with it
  // Just the encryption passes through the hook; the decoding above uses std::system directly. The
  // count also keeps the loop below from passing on an empty list.
  ASSERT_EQ(commands.size(), 1u);
  for (const std::string& c : commands) EXPECT_EQ(c.find("HOME;"), std::string::npos) << c;
  for (const std::string& l : lastlogmessages()) EXPECT_EQ(l.find("HOME;"), std::string::npos) << l;
  // The plain text went with the working directory.
  EXPECT_FALSE(workdirsleft());
}

// A recipient's address that begins with "-" never reaches a cipher
// program, where it would be one of its options: a box names it.
TEST_F(CipherTest, AddressLikeAnOptionIsRefused)
{
  std::vector<std::string> commands, boxes;
  // Reports success without running anything, so a call that slipped through would be seen in
  // commands.
  fakeshell().shell_ = [&](const std::string& c, int, int) -> long {
    commands.push_back(c);
    return 0;
  };
  fakescreen().tfehler_ = [&](const std::string& t, int) { boxes.push_back(t); };
  // $USER puts the recipient's address into the command as a word of its own, the place where a
  // leading "-" would count as an option.
  pmcrypt[0] = {"coder -k $KEY $USER $INFILE $OUTFILE", "decoder $INFILE $OUTFILE", "EXT", false};
  hd.SetFistEmpfaenger("-oProxyCommand=x@example.org");
  std::unique_ptr<TStream> data = stream("text\r\n");
  EXPECT_FALSE(pmencryptmessage(3, data, hd, ctx));
  EXPECT_TRUE(commands.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("-oProxyCommand=x@example.org"), std::string::npos) << boxes[0];
  EXPECT_EQ(content(*data), "text\r\n");
}

TEST_F(CipherTest, ExternalCipherOutputDecidesTheType)
{
  struct Case {
    std::string cmd;
    bool binaryflag;
    uint8_t nt;
    bool ok;
    std::string typ;
    int error;
  } cases[] = {
      {"tr a-z n-za-m < $INFILE > $OUTFILE", false, nt_zconnect, true, "T", 0},
      {"printf 'a\\000b\\r\\n' > $OUTFILE", false, nt_zconnect, true, "B", 0},
      {"printf 'a\\000b\\r\\n' > $OUTFILE", false, nt_fido, false, "", 609},
      {"touch ran; cp $INFILE $OUTFILE", true, nt_fido, false, "", 609},
      {"true", false, nt_zconnect, false, "", 603},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    errors.clear();
    // Slot 1 belongs to method 4. The change of directory puts the file "ran" into the scratch
    // directory, where the last check looks for it.
    pmcrypt[1] = {"cd '" + scratch.path() + "' && " + c.cmd, "", "X", c.binaryflag};
    ctx.netztyp = c.nt;
    THeader h = hd;
    std::unique_ptr<TStream> data = stream("abc\r\n");
    // The output decides: letters shifted by 13 stay text, a NUL byte makes it binary, which the
    // Fido type refuses with 609, and a program that writes no output file ends in 603.
    EXPECT_EQ(pmencryptmessage(4, data, h, ctx), c.ok);
    if (c.ok) {
      EXPECT_EQ(h.typ, c.typ);
      EXPECT_EQ(h.mime.encoding,
                c.typ == "T" ? TMimeEncoding::MimeEncodingQuotedPrintable : TMimeEncoding::MimeEncodingBase64);
    } else {
      // After a refusal both the body and the subject must be the old ones, so the message can
      // still be sent another way.
      EXPECT_EQ(content(*data), "abc\r\n");
      EXPECT_EQ(h.betreff, "Geheim");
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].first, c.error);
    }
  }
  // A program flagged binary is refused before it runs.
  EXPECT_FALSE(std::filesystem::exists(scratch / "ran"));
}

TEST_F(CipherTest, MethodFollowsTheNumberOfParts)
{
  const struct {
    uint8_t docode, cancode;
    std::size_t parts;
    uint8_t nt;
    uint8_t want;
  } cases[] = {
      // A chosen coding stays with several parts: PGP as PGP/MIME, the
      // ciphers over the whole body.
      {9, 9, 2, nt_uucp, 8}, {8, 9, 2, nt_uucp, 8}, {9, 9, 2, nt_fido, 8}, {1, 1, 2, nt_zconnect, 1},
      {2, 2, 3, nt_zconnect, 2}, {8, 9, 1, nt_uucp, 9}, {8, 8, 1, nt_uucp, 8}, {0, 9, 2, nt_uucp, 0},
      {2, 2, 1, nt_zconnect, 2},
  };
  for (const auto& c : cases) {
    // korrcode changes its first argument in place, hence a copy of the table value.
    uint8_t d = c.docode;
    // With one part 8 turns into 9 only if cancode is 9: {8, 9, 1} gives 9, but {8, 8, 1} stays 8.
    // A method of 0 stays 0 whatever the recipient could read.
    korrcode(d, c.cancode, c.parts, c.nt);
    EXPECT_EQ(d, c.want) << int(c.docode) << " " << c.parts;
  }
}

}  // namespace
}  // namespace dunrik::send::test
