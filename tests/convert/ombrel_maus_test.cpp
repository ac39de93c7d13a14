// MausTausch files to and from ZConnect: the hand-made golden fixtures of
// tests/data/ombrel (make_fixtures.py spells them out line by line), the
// logs, info files and requests, tables of the record lines and the
// round trip.
#include <algorithm>
#include <cstring>

#include "base/strings.h"
#include "msgformat/mimeencoding.h"
#include "ombrel_test.h"

namespace dunrik::test {
namespace {

using OmbrelMaus = OmbrelTest;

// Builds one ZConnect message from its header lines and body. LEN is taken from the body's byte
// count, so "t\r\n" gives LEN: 3, and the empty line after it ends the header. readzbuffer steps
// from message to message by this length, so a header line added behind the empty line would count
// as body. The head is passed by value, so the caller's list stays as it was.
std::string zmsg(std::vector<std::string> head, const std::string& body)
{
  head.push_back("LEN: " + std::to_string(body.size()));
  head.push_back("");
  return crlf(head) + body;
}

const std::vector<std::string> kIn{"-sz", "-h/maus/", "-bmausbox", "in", "out"};
const std::vector<std::string> kOut{"-zs", "-h/maus/", "-bmausbox", "in", "out"};

// Puts the extra switches behind the direction switch, so the two file names stay last: with(kIn,
// {"-it"}) gives -sz -it -h/maus/ -bmausbox in out. The list needs at least one entry, as the
// insertion point is one past its start.
std::vector<std::string> with(std::vector<std::string> args, std::initializer_list<std::string> more)
{
  args.insert(args.begin() + 1, more);
  return args;
}

TEST_F(OmbrelMaus, GoldenFiles)
{
  fs::copy_file(ombreldata("maus_in.mts"), "in");
  Result r = run(kIn);
  EXPECT_EQ(r.code, 0) << r.console;
  const std::string got = slurpfile("out");
  EXPECT_EQ(got, slurpfile(ombreldata("maus_in.zc")));
  EXPECT_EQ(readzbuffer(got).size(), 7u);
  // The console figure is not the number of messages written: it says 9 where the output holds 7.
  EXPECT_NE(r.console.find("Nachrichten: 9"), std::string::npos);
  EXPECT_EQ(slurpfile("MAUS.LOG"), "Log-Zeile 1\r\nLog-Zeile 2\r\n");
  EXPECT_EQ(slurpfile("MAUSPM.LOG"), "127@MAUSBOX\r\n");
  EXPECT_EQ(slurpfile("MAUSSTAT.LOG"), "#126@MAUSBOX\r\n=gelesen\r\n");

  // copy_file without options fails when the target exists, so the input of the first run has to
  // go first.
  fs::remove("in");
  fs::copy_file(ombreldata("maus_out.zc"), "in");
  r = run(kOut);
  EXPECT_EQ(r.code, 0) << r.console;
  // A board outside the /maus/ prefix is reported on the console but is no error: the exit code
  // above stays 0.
  EXPECT_NE(r.console.find("\nunbekannte Mausgruppe: /ANDERS/X\n"), std::string::npos);
  EXPECT_EQ(slurpfile("out"), slurpfile(ombreldata("maus_out.mts")));
}

TEST_F(OmbrelMaus, GoldenValuesReadBack)
{
  fs::copy_file(ombreldata("maus_in.mts"), "in");
  ASSERT_EQ(run(kIn).code, 0);
  const auto msgs = readzbuffer(slurpfile("out"));
  // Fatal on purpose, as the lines below index up to msgs[6].
  ASSERT_EQ(msgs.size(), 7u);
  EXPECT_EQ(msgs[1].hd.GetFirstEmpfaenger(), "/MAUS/TEST");
  EXPECT_EQ(msgs[1].hd.references, (TStringList{"42@MAUSBOX"}));
  EXPECT_EQ(msgs[1].hd.followup, (TStringList{"/MAUS/ANDERS"}));
  EXPECT_EQ(msgs[1].hd.distribution, "MausNet");
  EXPECT_EQ(msgs[2].hd.mime.mversion, "1.0");
  EXPECT_EQ(msgs[3].hd.pm_bstat, "angekommen");
  EXPECT_EQ(msgs[6].hd.typ, "B");
  EXPECT_EQ(msgs[6].hd.datei, "test.bin");
  EXPECT_EQ(msgs[6].body, "abc\n");
}

// One MausTausch record and what its conversion must show. An entry of lines has to match a whole
// output line, while an entry of absent is compared as the beginning of a line, so a bare header
// name rules out that header with any value.
struct InCase {
  std::string name;
  std::vector<std::string> record;  // lines after the id line "#1@BOX"
  std::vector<std::string> lines;   // expected header lines (or body lines)
  std::vector<std::string> absent;
  std::vector<std::string> extra = {};  // further switches
};

TEST_F(OmbrelMaus, ReaderCases)
{
  // Eleven header lines, one more than the reader is expected to keep: the case wants U-X-H10 and
  // rejects U-X-H11. Its LEN: 0 also says that neither these lines nor the closing ":-" end up in
  // the body.
  std::vector<std::string> mime{"AX @ Y", "M1.0; Content-Type: text/plain"};
  for (int i = 1; i <= 11; ++i) mime.push_back(":X-H" + std::to_string(i) + ": v");
  mime.push_back(":-");
  // Missing or unreadable dates fall back to the fixed clock without its seconds: 09:10:11 becomes
  // 091000. LEN counts CR LF, so "Hallo" gives 7. Without a size line the uu block stays text, its
  // Content-Type line included: 19 + 13 + 7 + 3 + 5 = 47 bytes. In the -kf case 24 is the sum of
  // "X-Info: v" (11), "Gate: gw" (10) and "a" (3). A full name of 50 characters is cut to 40.
  const InCase cases[] = {
      {"basic", {"Vmeier @ box", "Wtest", "E200312241830", ":Hallo"},
       {"ABS: meier@box", "BET: test", "EDA: 20031224183000W+0", "LEN: 7", "Hallo"}, {}},
      {"sender without box", {"Votto"}, {"ABS: otto@MAUSBOX"}, {}},
      {"no sender", {"Wx"}, {"ABS: Absender fehlt?!@MAUSBOX"}, {}},
      {"no date", {"Wx"}, {"EDA: 20020308091000W+0"}, {}},
      {"date not digits", {"E2003-12-24 18"}, {"EDA: 20020308091000W+0"}, {}},
      {"old date", {"E199912312359"}, {"EDA: 19991231235900W+0"}, {}},
      {"full name", {"Vx @ y", "N" + std::string(50, 'n')}, {"ABS: x@y (" + std::string(40, 'n') + ")"}, {}},
      {"comment line", {":Kommentar zu 123@BOX in der Gruppe TEST"},
       {"BEZ: 123@BOX", "Kommentar zu 123@BOX in der Gruppe TEST"}, {}},
      {"comment without group", {":KOMMENTAR ZU 5@B"}, {"BEZ: 5@B"}, {}},
      {"dash line", {":-7@BOX Titel", ":Text"}, {"BEZ: 7@BOX"}, {}},
      {"dash line with reference", {"-1@A", ":-7@BOX"}, {"BEZ: 1@A"}, {"BEZ: 7@BOX"}},
      {"conventions end", {":Text", ":Reply-To: a@b"}, {}, {"ANTWORT-AN"}},
      {"reply-to", {":reply-to:  a@b "}, {"ANTWORT-AN: a@b"}, {}},
      {"a after g", {"GTEST", "AOtto @ X"}, {"EMP: /MAUS/TEST"}, {}},
      {"g after a", {"AOtto @ X", "GTEST"}, {"EMP: /MAUS/TEST"}, {}},
      {"second a", {"AOtto @ X", "AAnna @ Y"}, {"EMP: Otto@X"}, {}},
      {"dist n", {"GT", "DN"}, {}, {"U-Distribution"}},
      {"dist x", {"GT", "DX"}, {}, {"U-Distribution"}},
      {"dist l", {"GT", "DL"}, {"U-Distribution: lokal"}, {}},
      {"org ids", {"Iorig@net", "Rref@net"}, {"X-DW-ORGMID: orig@net", "X-DW-ORGREF: ref@net"}, {}},
      {"gate", {"YVia Gate"}, {"Gate: Via Gate"}, {}},
      {"unknown kind", {"Zwas", ":a"}, {"LEN: 3"}, {}},
      {"cr in values", {"Vana\rn", "WBe\rtreff", ":a\rb"}, {"ABS: ana n@MAUSBOX", "BET: Be treff", "LEN: 5"}, {}},
      {"mime lines", mime, {"U-X-H1: v", "U-X-H10: v", "LEN: 0"}, {"U-X-H11"}},
      {"greater-than ignored", {">X-Info: v", ":a"}, {"LEN: 3"}, {"X-Info"}},
      {"greater-than with kf", {">X-Info: v", ">MID: m", ">boundary=x", ">Gate: gw", ":a"},
       {"LEN: 24", "Gate: gw", "X-Info: v"}, {"MID: m"}, {"-kf"}},
      {"uu without size", {":Content-Type: UU1", ":begin 644 x", ":!80``", ":`", ":end"}, {"LEN: 47"}, {"TYP: BIN"}},
      {"uu out of order", {":Content-Type: UU1", ":end", ":begin 644 x", ":size 1"}, {}, {"TYP: BIN"}},
  };
  for (const InCase& c : cases) {
    // The id line and the closing "#" are the same for each case, so a record in the table holds
    // just what stands between them.
    std::vector<std::string> l{"#1@BOX"};
    l.insert(l.end(), c.record.begin(), c.record.end());
    l.push_back("#");
    putfile("in", crlf(l));
    std::vector<std::string> args = kIn;
    args.insert(args.begin() + 1, c.extra.begin(), c.extra.end());
    const Result r = run(args);
    EXPECT_EQ(r.code, 0) << c.name << r.console;
    const std::string out = slurpfile("out");
    // Besides the count, readzbuffer checks that each header can be read and that the lengths lead
    // exactly to the end of the output, so a wrong LEN fails here even in a case that does not
    // list it.
    EXPECT_EQ(readzbuffer(out).size(), 1u) << c.name;
    // The leading CR LF gives the first output line a line end in front too, so the searches below
    // find it like the others.
    const std::string all = "\r\n" + out;
    // The line end on both sides makes this a whole-line match: "LEN: 3" is not satisfied by "LEN:
    // 31".
    for (const std::string& x : c.lines)
      EXPECT_NE(all.find("\r\n" + x + "\r\n"), std::string::npos) << c.name << ": " << x << "\n" << all;
    for (const std::string& x : c.absent)
      EXPECT_EQ(all.find("\r\n" + x), std::string::npos) << c.name << ": " << x << "\n" << all;
  }
}

TEST_F(OmbrelMaus, RecordsThatGiveNoMessage)
{
  const struct {
    std::string name, file;
  } cases[] = {
      {"empty file", ""},
      {"no record", "nur\r\nText\r\n"},
      {"record is the last line", "#1@BOX\r\n"},
      {"log", "#LOG\r\n:eins\r\n#\r\n"},
      {"status", "#1@BOX\r\nBgelesen\r\n#\r\n"},
      {"head", "#HEAD\r\n:Kopf\r\n#\r\n"},
  };
  // The order of the table matters: the log case puts text into MAUS.LOG, and the check after the
  // loop shows that it is emptied again only as long as a case without log lines runs last.
  for (const auto& c : cases) {
    putfile("in", c.file);
    EXPECT_EQ(run(kIn).code, 0) << c.name;
    EXPECT_EQ(slurpfile("out"), "") << c.name;
  }
  // The logs are made anew on every run.
  EXPECT_EQ(slurpfile("MAUS.LOG"), "");
  EXPECT_EQ(slurpfile("MAUSSTAT.LOG"), "");
  // Bare LF line ends are read too.
  putfile("in", "#LOG\n:eins\n:zwei\n#\n");
  // The output has CR LF line ends although the input had bare LF.
  EXPECT_EQ(run(kIn).code, 0);
  EXPECT_EQ(slurpfile("MAUS.LOG"), "eins\r\nzwei\r\n");
}

TEST_F(OmbrelMaus, InfoFiles)
{
  // With "it": index infos are saved as files; an id that is not letters
  // and digits never becomes part of a file name.
  putfile("in", crlf({"#ITI", "#IIE", ":x", "#ITG", ":Gruppe 1", ":Gruppe 2", "#IT.", ":punkt", "#NEWS", ":n",
                      "#head", ":k", "#"}));
  Result r = run(with(kIn, {"-it"}));
  // Of the records that -it could save, ITG and ITI become files named after the box and the id.
  // ITI has no lines and so gives empty contents. IIE, NEWS and HEAD stay messages, and so does
  // "IT.", whose dot keeps it from being used as a file extension.
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(slurpfile("MAUSBOX.ITG"), "Gruppe 1\r\nGruppe 2\r\n");
  EXPECT_EQ(slurpfile("MAUSBOX.ITI"), "");
  EXPECT_FALSE(fs::exists("MAUSBOX.IT."));
  auto msgs = readzbuffer(slurpfile("out"));
  std::vector<std::string> subjects;
  for (const ZMsg& m : msgs) subjects.push_back(m.hd.betreff);
  // The order is that of the input, with the two saved records left out. IIE has a title although
  // no info list was supplied; the others get "Info-File: " and their id in capitals, so "#head"
  // becomes HEAD. The \x81 is ü in code page 437.
  EXPECT_EQ(subjects, (std::vector<std::string>{"Einf\x81hrung in die MAUS", "Info-File: IT.", "Info-File: NEWS",
                                                "Info-File: HEAD"}));
  for (const ZMsg& m : msgs) {
    EXPECT_EQ(m.hd.absender, "MausInfo@MAUSBOX");
    EXPECT_EQ(m.hd.GetFirstEmpfaenger(), "/\xafMausinfo");
    EXPECT_EQ(m.hd.msgid, "");
  }

  // Without "it" the index infos are messages; titles come from the
  // server's own info list when there is one.
  putfile("MAUSBOX.iti", crlf({"vorweg", "#ITG", ":Eigener Titel", "#XYZ", "FC-", "#"}));
  // The list above has a line before its first "#" entry, which is skipped, and an XYZ entry
  // followed by no ":" line, so there is no title to take. The id "#xyz" is in small letters here
  // and still comes out as XYZ in the subject.
  putfile("in", crlf({"#ITG", ":g", "#xyz", ":x", "#"}));
  r = run(kIn);
  msgs = readzbuffer(slurpfile("out"));
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].hd.betreff, "Eigener Titel");
  EXPECT_EQ(msgs[1].hd.betreff, "Info-File: XYZ");  // no title: not in the list
}

TEST_F(OmbrelMaus, UUDecoding)
{
  // The start shared by both inputs: id line, the content type that announces uuencoded data, and
  // the begin line that supplies the file name. The reader cases show that the size line is needed
  // as well before the block is decoded.
  const std::string head = "#1@BOX\r\n:Content-Type: UU1\r\n:begin 644 daten.bin\r\n";
  // A data line shorter than its count says decodes what it has.
  putfile("in", head + ":M86)C\r\n:`\r\n:end\r\n:size 45\r\n#\r\n");
  // "M" stands for 77 - 32 = 45 bytes, but just four characters follow. "86)C" has the values 24,
  // 22, 9 and 35, which make the three bytes 97, 98 and 99, so the body is "abc" although both the
  // count and the size line say 45.
  ASSERT_EQ(run(kIn).code, 0);
  auto msgs = readzbuffer(slurpfile("out"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, "abc");
  EXPECT_EQ(msgs[0].hd.datei, "daten.bin");

  // The size line cuts; a file beyond 64 KB is decoded whole.
  std::string big(70000, '\0');
  // The term i / 256 shifts the pattern from one 256-byte block to the next. With i * 7 alone each
  // block would be equal, and a lost or swapped block could go unnoticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 256);
  std::string lines;
  // A uuencoded line holds up to 45 bytes: 70000 bytes make 1555 full lines and a last one of 25.
  // The block is zeroed anew each time, so the bytes behind those 25, which do not fill the last
  // group of three, are not left over from the line before.
  for (size_t i = 0; i < big.size(); i += 45) {
    uint8_t block[64] = {};
    const size_t n = std::min<size_t>(45, big.size() - i);
    std::memcpy(block, big.data() + i, n);
    std::string l;
    encode_uu(block, static_cast<uint16_t>(n), l);
    lines += ":" + l + "\r\n";
  }
  // The size is one less than the 70000 encoded bytes, so the last byte has to be cut off. The
  // line with the lone backquote is the uuencoded line of length zero that closes the data.
  putfile("in", head + lines + ":`\r\n:end\r\n:size 69999\r\n#\r\n");
  ASSERT_EQ(run(kIn).code, 0);
  msgs = readzbuffer(slurpfile("out"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, big.substr(0, 69999));
}

// One ZConnect buffer and what the MausTausch output must show. As with the reader cases, lines
// are matched whole and absent entries as the beginning of a line; an absent entry may also run
// across a line end, as in "#CMD\r\n:t".
struct OutCase {
  std::string name;
  std::vector<std::string> extra;  // further switches
  std::string buffer;
  std::vector<std::string> lines;  // expected lines
  std::vector<std::string> absent;
};

TEST_F(OmbrelMaus, WriterCases)
{
  const std::vector<std::string> b{"ABS: p@MAUSBOX", "EDA: 20031224183005W+0", "BET: S"};
  // A line of more takes the place of the default line of its name.
  auto z = [&](std::vector<std::string> more, const std::string& body = "t\r\n") {
    std::vector<std::string> h;
    // The first five characters are the header name with colon and blank, such as "BET: ", so a
    // case that passes "BET: x" drops the default "BET: S" instead of sending two subjects. This
    // works because the names in b all have three letters.
    for (const std::string& l : b)
      if (std::none_of(more.begin(), more.end(), [&](const std::string& m) { return m.starts_with(l.substr(0, 5)); }))
        h.push_back(l);
    h.insert(h.end(), more.begin(), more.end());
    return zmsg(h, body);
  };
  // The sizes sit at line limits. 54 bytes fill one base64 line of 72 characters, and the 55th
  // spills into a second one: a single "y" encodes to "eQ==". 45 bytes fill one uuencoded line.
  const std::string bin54(54, 'x'), bin55(55, 'y'), bin45(45, 'z');
  std::string uu45;
  {
    uint8_t blk[64] = {};
    std::memcpy(blk, bin45.data(), 45);
    encode_uu(blk, 45, uu45);
  }
  // Without -o an id is cut to ten characters and loses its box, so abcdefghijkl@box gives
  // "#abcdefghij"; with -o it is kept whole. Of several BEZ lines the last one is used for a board
  // reply. A mail to MAUS with the command subject is an ordinary message once it has a reference;
  // compare CommandMessages. LF inside a value becomes a blank, otherwise a subject could open a
  // command block. The made-up name 03080910.msg is month, day, hour and minute of the fixed
  // clock.
  const OutCase cases[] = {
      {"tiny buffer", {}, "1234567", {"#CMD", ":PN", "#"}, {"#1"}},
      {"commands off", {"-on", "-oe", "-psa"}, "", {"#CMD", ":PN"}, {":ON", ":OE", ":PSN", ":M "}},
      {"long id", {}, z({"EMP: a@b", "MID: abcdefghijkl@box"}), {"#abcdefghij"}, {}},
      {"long id outfile", {"-o"}, z({"EMP: a@b", "MID: abcdefghijkl@box"}),
       {"#abcdefghijkl@box", "Vp @ MAUSBOX", "#LOG", "#"}, {}},
      {"board dist lokal", {}, z({"EMP: /MAUS/T", "U-Distribution: LOKAL"}), {"GT", "DL"}, {}},
      {"board no dist", {}, z({"EMP: /maus/T"}), {"GT", "DN"}, {}},
      {"org ids", {}, z({"EMP: /MAUS/T", "X-DW-ORGMID: om", "BEZ: r", "X-DW-ORGREF: ox"}),
       {"Iom", "Rox", "-r"}, {"Rr"}},
      {"pm reply flag", {}, z({"EMP: a@b", "BEZ: r", "X-DW-MRP: MAUSBOX", "X-DW-ATT: 0100"}), {"Aa @ b", "Rr"}, {"-r"}},
      {"quote-to flag", {}, z({"EMP: /MAUS/T", "BEZ: r", "X-DW-ATT: 0400", "X-DW-RGR: /MAUS/ANDERE"}),
       {"GT", "Rr", ":Kommentar zu r in der Gruppe ANDERE"}, {"-r"}},
      {"comment group outside", {}, z({"EMP: /MAUS/T", "BEZ: r", "X-DW-ATT: 0400", "X-DW-RGR: /X/Y"}), {"Rr"},
       {":Kommentar"}},
      {"board reply", {}, z({"EMP: /MAUS/T", "BEZ: r1", "BEZ: r2"}), {"-r2"}, {"-r1"}},
      {"followup", {}, z({"EMP: /MAUS/T", "DISKUSSION-IN: /MAUS/F"}), {":Followup-To: F"}, {}},
      {"mail with reference not to maus", {}, z({"EMP: MAUS@MAUSBOX", "BEZ: r", "BET: <Maus-Command>"}),
       {"#", "AMAUS @ MAUSBOX"}, {"#CMD\r\n:t"}},
      {"line ends", {}, z({"EMP: a@b"}, "a   \r\nb\rc\r\n\r\nlast"), {":a ", ":bc", ":", ":last"}, {}},
      {"mime 54", {}, z({"EMP: a@b", "TYP: BIN", "X-DW-ATT: 0040"}, bin54),
       {":" + encodebase64(bin54.data(), 54), ":Content-Type: application/octet-stream"}, {}},
      {"mime 55", {}, z({"EMP: a@b", "TYP: BIN", "X-DW-ATT: 0040"}, bin55),
       {":" + encodebase64(bin55.data(), 54), ":eQ=="}, {}},
      {"uu 45", {}, z({"EMP: a@b", "TYP: BIN", "FILE: z.bin"}, bin45),
       {":" + uu45, ":`", ":size 45", ":begin 644 z.bin"}, {":File-Date"}},
      {"lf in values", {}, z({"EMP: a@b", "BET: x\n#CMD\n:KILL", "MID: i\nd@b"}), {"Wx #CMD :KILL", "#i d"}, {"#CMD\r\n:KILL"}},
      {"uu without name", {}, z({"EMP: a@b", "TYP: BIN"}, "q"), {":begin 644 03080910.msg", ":size 1"}, {}},
  };
  // Each case overwrites "in" and converts it on its own, so the output holds the command block
  // and at most one message.
  for (const OutCase& c : cases) {
    putfile("in", c.buffer);
    std::vector<std::string> args = kOut;
    args.insert(args.begin() + 1, c.extra.begin(), c.extra.end());
    const Result r = run(args);
    EXPECT_EQ(r.code, 0) << c.name << r.console;
    const std::string all = "\r\n" + slurpfile("out");
    for (const std::string& x : c.lines)
      EXPECT_NE(all.find("\r\n" + x + "\r\n"), std::string::npos) << c.name << ": " << x << "\n" << all;
    for (const std::string& x : c.absent)
      EXPECT_EQ(all.find("\r\n" + x), std::string::npos) << c.name << ": " << x << "\n" << all;
  }
  // One count character and 45 / 3 * 4 = 60 data characters. The count is 32 + 45 = 77, the letter
  // M. This checks the expected text itself, which comes from the same encoder the tool's module
  // offers.
  EXPECT_EQ(uu45.size(), 61u);
  EXPECT_EQ(uu45[0], 'M');
  // A size limit.
  putfile("in", "");
  ASSERT_EQ(run(with(kOut, {"-mm"})).code, 0);
  EXPECT_NE(slurpfile("out").find("\r\n:M "), std::string::npos);
  // A tiny buffer gives exactly the command block and the end line.
  putfile("in", "1234567");
  // The whole-line searches of the table cannot show that nothing else is written, so the same
  // input is compared here in full.
  ASSERT_EQ(run(kOut).code, 0);
  EXPECT_EQ(slurpfile("out"), crlf({"#CMD", ":ON", ":PN", ":OE", ":PSN", "#"}));
}

TEST_F(OmbrelMaus, CommandMessages)
{
  // The second recipient is written in mixed case and must still be taken as the command address.
  // Neither message may become a record of its own.
  putfile("in", zmsg({"EMP: MAUS@MAUSBOX", "ABS: p@MAUSBOX", "BET: <Maus-Command>"}, "EINS\r\nZWEI\r\n") +
                    zmsg({"EMP: Maus@MausBox", "ABS: p@MAUSBOX", "BET: <Maus-Direct-Command>"}, "DREI\r\nVIER\r\n"));
  ASSERT_EQ(run(kOut).code, 0);
  // Lines of a <Maus-Command> mail go into a command block of their own, each behind a colon.
  // Those of a <Maus-Direct-Command> mail are copied bare and open no block. One "#" closes the
  // whole file.
  EXPECT_EQ(slurpfile("out"),
            crlf({"#CMD", ":ON", ":PN", ":OE", ":PSN", "#CMD", ":EINS", ":ZWEI", "DREI", "VIER", "#"}));
}

TEST_F(OmbrelMaus, MediaTypes)
{
  // Has to come before the file below is written: it checks the default that applies when there is
  // no mimetyp.cfg in the current directory.
  EXPECT_EQ(TOmbrel::getbintype("a.zip"), "application/octet-stream");
  // The entries show the rules of the file: comment and empty lines and a line without "=" are
  // passed over, blanks around name and type are trimmed, and the later of two entries for one
  // extension wins. The type for gz is cut to 30 characters, which leaves 18 of the 40 letters
  // after "application/".
  putfile("mimetyp.cfg", crlf({"# Titel", "", " ZIP = application/zip ", "zip=application/x-zip",
                               "gz=application/" + std::string(40, 'g'), "ohne Gleichheitszeichen"}));
  EXPECT_EQ(TOmbrel::getbintype("a.zip"), "application/x-zip");
  EXPECT_EQ(TOmbrel::getbintype("A.ZIP"), "application/x-zip");
  EXPECT_EQ(TOmbrel::getbintype("a.gz"), "application/" + std::string(18, 'g'));
  // A name without a dot and an extension missing from the list both fall back to the default
  // type, even though the file exists now.
  EXPECT_EQ(TOmbrel::getbintype("ohne_punkt"), "application/octet-stream");
  EXPECT_EQ(TOmbrel::getbintype("x.tar"), "application/octet-stream");
}

TEST_F(OmbrelMaus, InfoFileRequests)
{
  // Each line has an id, an interval in days, the date of the last fetch and a number that goes
  // into the request. NEWS is due 7 days after 01.03., on 08.03.; IIE 30 days after 06.02., also
  // on 08.03., as February 2002 has 28 days. Intervals of 0 and below are not asked for, nor is
  // IGS, whose date lies ahead. The file is written once for all cases, so they also rely on a run
  // leaving these dates alone.
  putfile("MAUSBOX.inf", crlf({"NEWS 7 01.03.2002 12345", "IIE  30   06.02.2002   777", "IIB 0 01.01.2000 1",
                               "IIA -3 01.01.2000 1", "ITI 1 01.01.2000 9", "IGS 99 01.01.2003 5", ""}));
  // The first two cases lie on either side of the due date. With -it and no info list, the list is
  // requested first, as ":ITI -1", in place of its regular request. With a list, the entry marked
  // "FC-" is requested without its number and the one marked "FC+" with it.
  struct Case {
    DateTime today;
    std::vector<std::string> extra;
    std::string iti;  // contents of MAUSBOX.iti, or empty for none
    std::vector<std::string> expect;
  } cases[] = {
      {{2002, 3, 7, 12, 0, 0}, {"-i"}, "", {":ITI 9"}},
      {{2002, 3, 8, 0, 0, 0}, {"-i"}, "", {":NEWS 12345", ":IIE 777", ":ITI 9"}},
      {{2002, 3, 8, 0, 0, 0}, {"-i", "-it"}, "", {":ITI -1", ":NEWS 12345", ":IIE 777"}},
      {{2002, 3, 8, 0, 0, 0}, {"-i", "-it"}, crlf({"#IIE", ":Einf", "FC-", "#NEWS", ":N", "FC+", "#"}),
       {":NEWS 12345", ":IIE", ":ITI 9"}},
      {{2002, 3, 8, 0, 0, 0}, {}, "", {}},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    // The info list of one case must not reach the next, where an empty iti stands for a missing
    // file.
    fs::remove("MAUSBOX.iti", ec);
    if (!c.iti.empty()) putfile("MAUSBOX.iti", c.iti);
    // run() sets the wall clock from this member, so the date has to be in place before the call.
    clock = c.today;
    putfile("in", "");
    std::vector<std::string> args = kOut;
    args.insert(args.begin() + 1, c.extra.begin(), c.extra.end());
    ASSERT_EQ(run(args).code, 0);
    std::vector<std::string> want{"#CMD", ":ON", ":PN", ":OE", ":PSN"};
    want.insert(want.end(), c.expect.begin(), c.expect.end());
    want.push_back("#");
    EXPECT_EQ(slurpfile("out"), crlf(want)) << ::testing::PrintToString(c.extra) << c.today.day;
  }
}

TEST_F(OmbrelMaus, DamagedBufferStopsAfterFinishingTheFile)
{
  // One good message, then a line that is no header. The good one must be converted before the
  // error ends the run.
  putfile("in", zmsg({"EMP: a@b", "ABS: p@MAUSBOX", "BET: gut", "MID: g@b"}, "eins\r\n") + "Unsinn\r\n\r\n");
  const Result r = run(with(kOut, {"-o"}));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.console.find("Fehler - Konvertierung abgebrochen"), std::string::npos);
  const std::string out = slurpfile("out");
  EXPECT_NE(out.find("\r\n:eins\r\n"), std::string::npos);
  // The closing lines of the outfile form are written in spite of the error, so the part converted
  // so far is a complete file.
  EXPECT_TRUE(out.ends_with("\r\n#LOG\r\n#\r\n"));
}

// ZConnect → MausTausch (outfile form) → ZConnect keeps sender,
// recipients, subject, date and body, binary files included.
TEST_F(OmbrelMaus, RoundTrip)
{
  // MausTausch dates stop at the minute, so each EDA here ends in 00 seconds; other seconds would
  // not survive. The text bodies bring an empty line and a tab. The binary body has NUL, 0xff, CR
  // LF and 0x1a, needs its explicit length because of the leading NUL, and with 66 bytes takes
  // more than one uuencoded line.
  const std::string zc =
      zmsg({"EMP: /MAUS/TEST", "ABS: hans@MAUSBOX (Hans Mueller)", "BET: Board", "EDA: 20240509140500W+0",
            "MID: m1@MAUSBOX"},
           "Erste Zeile\r\n\r\n\tDritte Zeile\r\n") +
      zmsg({"EMP: otto@OTHER", "ABS: anna@MAUSBOX", "BET: privat", "EDA: 19991231235900W+0", "MID: m2@MAUSBOX"},
           "kurz\r\n") +
      zmsg({"EMP: otto@OTHER", "ABS: anna@MAUSBOX", "BET: Datei", "EDA: 19991231235900W+0", "MID: m3@MAUSBOX",
            "TYP: BIN", "FILE: x.bin", "DDA: 19991231235901W+0"},
           std::string("\x00\xff\r\n\x1a" "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 66));
  putfile("in", zc);
  const auto orig = readzbuffer(zc);
  ASSERT_EQ(run(with(kOut, {"-o"})).code, 0);
  fs::rename("out", "mid.mts");
  ASSERT_EQ(run({"-sz", "-h/maus/", "-bmausbox", "mid.mts", "back.zc"}).code, 0);
  auto back = readzbuffer(slurpfile("back.zc"));
  // The command block at the start reads back as the info "CMD".
  ASSERT_EQ(back.size(), orig.size() + 1);
  EXPECT_EQ(back[0].hd.betreff, "Info-File: CMD");
  // Without this each message would be compared with its neighbour, as the indexes would be off by
  // one.
  back.erase(back.begin());
  expectkept(orig, back, "maus");
  for (size_t i = 0; i < orig.size(); ++i) {
    EXPECT_EQ(back[i].hd.msgid, orig[i].hd.msgid) << i;
    EXPECT_EQ(back[i].hd.typ, orig[i].hd.typ) << i;
  }
  EXPECT_EQ(back[2].hd.datei, "x.bin");
  // The file date keeps its second (01), unlike the message date, which has no room for one.
  EXPECT_EQ(back[2].hd.ddatum, "19991231235901W+0");
}

}  // namespace
}  // namespace dunrik::test
