// The PGP program interface: the command table of every version (as
// command lines), ids on command lines, program lookup, the micalg of a
// signature; and inline PGP, PGP/MIME and the key export run for real
// against GnuPG in a throw-away key ring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "base/debug.h"
#include "base/uihooks.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "platform/system.h"
#include "send/pgp.h"
#include "../platform/envrefs.h"
#include "pgp_fixture.h"
#include "send_fixture.h"
#include "../base/basefakes.h"

namespace dunrik::send::test {
namespace {

// Checks how PGP commands are built, run and judged, and how their results are written back to the
// message. PgpTest works in the scratch directory, collects reported errors in one list and sets
// the user's own id; the settings the tests change are globals that must be set before the call
// they affect. The table tests only compare command text, with par() and shown() making it
// readable. Other tests put small shell scripts in the place of gpg, to see its arguments or to
// force a result. GpgTest adds a real key ring and checks the output by running gpg on it from
// outside.
class PgpTest : public SendTest {
 protected:
  void SetUp() override
  {
    SendTest::SetUp();
    // All three error hooks fill the same list. The two that get no text store an empty string, so
    // a test can compare numbers alone or a number together with its inserted text.
    fakescreen().rfehler_ = [this](int nr) { errors.push_back({nr, ""}); };
    fakescreen().trfehler_ = [this](int nr, int) { errors.push_back({nr, ""}); };
    fakescreen().trfehler1_ = [this](int nr, const std::string& s, int) { errors.push_back({nr, s}); };
    oldcwd = std::filesystem::current_path();
    // A script "dgpg" is looked up in the current directory, so tests can replace gpg simply by
    // writing that file to the scratch directory. Relative file names in shell commands land there
    // too.
    std::filesystem::current_path(scratch.path());
    pgp_userid = "anna@example.org";
  }
  void TearDown() override
  {
    // Step out of the scratch directory before the base class tears down, so the process no longer
    // stands in it whatever happens to it there.
    std::filesystem::current_path(oldcwd);
    SendTest::TearDown();
  }
  std::vector<int> errnums() const
  {
    std::vector<int> r;
    for (const auto& e : errors) r.push_back(e.first);
    return r;
  }
  std::filesystem::path oldcwd;
};

// The argument text with every value in brackets where its reference
// stands: no value is ever in the text itself.
std::string shown(const PgpCommand& c)
{
  std::string par = c.par;
  for (const auto& [var, value] : c.values) {
    // Searching for an empty string would succeed at position 0, so an empty value is replaced by
    // a byte that no command contains. The search runs on text where earlier values are already
    // filled in; a test value must therefore not be part of one handled before it.
    EXPECT_EQ(par.find(value.empty() ? "\x01" : value), std::string::npos) << value;
    // The quotes belong to the reference. An unquoted ${NAME} is not replaced and is caught by the
    // check after the loop, since the shell would split its value into words. Example: -o "${X}"
    // with the value /w/out becomes -o [/w/out].
    const std::string ref = "\"${" + var + "}\"";
    for (std::size_t p; (p = par.find(ref)) != std::string::npos;) par.replace(p, ref.size(), "[" + value + "]");
  }
  // A reference still standing here has no entry in the values. "$PASSPHRASE" is written without
  // braces and passes, because it is meant to come from the environment.
  EXPECT_EQ(par.find("${"), std::string::npos) << par;
  return par;
}

// Builds one command with fixed file names and returns it as "program: arguments", or "(none)" if
// pgpcommand() refuses. Nothing is run. The text options t and the flag for a text body are passed
// separately, so a binary case has to set both.
std::string par(PgpVersion v, PgpOp op, const std::string& rid, const std::string& t = "", bool text = true)
{
  PgpArgs a;
  a.in = "/w/in";
  a.out = "/w/out";
  a.rid = rid;
  a.t = t;
  a.textbody = text;
  const auto c = pgpcommand(v, op, a);
  return c ? pgpprogramname(c->program) + ": " + shown(*c) : "(none)";
}

TEST_F(PgpTest, CommandTableOfEveryVersion)
{
  // These options are expected in the GnuPG rows that encrypt, also when they sign as well, but
  // not in the rows that only sign.
  pgp_gpgencodingoptions = "--compress-algo 1 --cipher-algo cast5";
  using V = PgpVersion;
  using O = PgpOp;
  // A name without an @ is passed on as it is, whereas the own address in the same rows gets angle
  // brackets.
  const std::string rid = "[Bert Beispiel]";
  // The comparison is exact, so the double blanks in some rows are part of the expected text.
  // Changing the spacing of a command breaks its row even though the shell would not notice.
  struct Case {
    V v;
    O op;
    std::string want;
  } cases[] = {
      {V::v26, O::encrypt, "pgp: -eat [/w/in] " + rid + " -o [/w/out]"},
      {V::v5, O::encrypt, "pgpe: -a -t [/w/in] -r " + rid + " -o [/w/out]"},
      {V::gnupg, O::encrypt, "gpg: -ea  -o [/w/out] -r " + rid + " --compress-algo 1 --cipher-algo cast5 [/w/in]"},
      {V::other, O::encrypt, "pgp: -e -a -t [/w/in] " + rid},
      {V::v26, O::sign, "pgp: -sat [/w/in] -u [<anna@example.org>] -o [/w/out]"},
      {V::v5, O::sign, "pgps: -a -t [/w/in] -u [<anna@example.org>] -o [/w/out]"},
      {V::gnupg, O::sign, "gpg: --clearsign --force-v3-sigs -o [/w/out]  -u [<anna@example.org>] [/w/in]"},
      {V::other, O::sign, "pgp: -s -a -t [/w/in] " + rid + " -u [<anna@example.org>]"},
      {V::v26, O::encryptsign, "pgp: -esat [/w/in] " + rid + " -u [<anna@example.org>] -o [/w/out]"},
      {V::v5, O::encryptsign, "pgpe: -sa -t [/w/in] -r " + rid + " -u [<anna@example.org>] -o [/w/out]"},
      {V::gnupg, O::encryptsign,
       "gpg: -esa  --force-v3-sigs -o [/w/out]  -u [<anna@example.org>] -r " + rid +
           " --compress-algo 1 --cipher-algo cast5 [/w/in]"},
      {V::other, O::encryptsign, "pgp: -e -s -a -t [/w/in] " + rid + " -u [<anna@example.org>]"},
      {V::v26, O::mimeencrypt, "pgp: -ea +textmode=off [/w/in] " + rid + " -o [/w/out]"},
      {V::v5, O::mimeencrypt, "pgpe: -a  [/w/in] -r " + rid + " -o [/w/out]"},
      {V::gnupg, O::mimeencrypt, "gpg: -e -a -o [/w/out] -r " + rid + " --compress-algo 1 --cipher-algo cast5 [/w/in]"},
      {V::other, O::mimeencrypt, "pgp: -e -a [/w/in] " + rid},
      {V::v26, O::mimesign, "pgp: -sab +textmode=off [/w/in] -u [<anna@example.org>] -o [/w/out]"},
      {V::v5, O::mimesign, "pgps: -a -b [/w/in] -u [<anna@example.org>] -o [/w/out]"},
      {V::gnupg, O::mimesign, "gpg: -s -a --detach-sign --force-v3-sigs -o [/w/out]  -u [<anna@example.org>] [/w/in]"},
      {V::other, O::mimesign, "pgp: -s -a -b  -u [<anna@example.org>] [/w/in]"},
      {V::v26, O::decrypt, "pgp: [/w/in]  -o [/w/out]"},
      {V::v5, O::decrypt, "pgpv: [/w/in] -o [/w/out]"},
      {V::gnupg, O::decrypt, "gpg: -o [/w/out] [/w/in]"},
      {V::other, O::decrypt, "pgp: [/w/in] [/w/out]"},
      {V::v26, O::exportkey, "pgp: -kx +armor=off [<anna@example.org>] [/w/out]"},
      {V::v5, O::exportkey, "pgpk: -x +armor=off [<anna@example.org>] -o [/w/out]"},
      {V::other, O::exportkey, "pgpk: -x +armor=off [<anna@example.org>] -o [/w/out]"},
      {V::gnupg, O::exportkey, "gpg: --export -o [/w/out] [<anna@example.org>]"},
      {V::v26, O::importkey, "pgp: -ka [/w/in]"},
      {V::v5, O::importkey, "pgpk: -a [/w/in]"},
      {V::gnupg, O::importkey, "gpg: --import [/w/in]"},
      {V::other, O::importkey, "pgp: -ka [/w/in]"},
      {V::v26, O::editkey, "pgp: -ke [<anna@example.org>]"},
      {V::v5, O::editkey, "pgpk: -e [<anna@example.org>]"},
      {V::gnupg, O::editkey, "gpg: --edit-key [<anna@example.org>]"},
      {V::v26, O::removeuid, "pgp: -kr [<anna@example.org>]"},
      {V::v5, O::removeuid, "pgpk: -ru [<anna@example.org>]"},
      {V::gnupg, O::removeuid, "gpg: --delete-key [<anna@example.org>]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // Every row gets the text options of its version, the PGP/MIME rows too. Those still expect
    // binary handling, for example +textmode=off with 2.6, because a PGP/MIME part must be
    // processed byte for byte.
    EXPECT_EQ(par(c.v, c.op, "Bert Beispiel", pgptextoptions(c.v, true)), c.want);
  }
  // Binary bodies: the versions' binary switches; GnuPG signs them armored.
  EXPECT_EQ(par(V::v26, O::encrypt, "b@x.org", pgptextoptions(V::v26, false)),
            "pgp: -ea +textmode=off [/w/in] [<b@x.org>] -o [/w/out]");
  EXPECT_EQ(par(V::gnupg, O::sign, "", pgptextoptions(V::gnupg, false), false),
            "gpg: -s --armor --force-v3-sigs -o [/w/out]  -u [<anna@example.org>] [/w/in]");
  // The old PGP 2 preset is no GnuPG 2 option.
  pgp_gpgencodingoptions = "--rfc1991 --cipher-algo idea";
  // The whole preset is dropped, its cipher option included, not just --rfc1991. The double blank
  // before the input file is what remains of it.
  EXPECT_EQ(par(V::gnupg, O::mimeencrypt, "b@x.org"), "gpg: -e -a -o [/w/out] -r [<b@x.org>]  [/w/in]");
  // Without an own id no -u; the "other" versions write next to the input.
  pgp_userid.clear();
  // No text options are passed here, which is why the switch is -sa and not the -sat of the table.
  EXPECT_EQ(par(V::v26, O::sign, ""), "pgp: -sa [/w/in] -o [/w/out]");
  // A key export is selected by the own id alone, so without one there is no command at all, while
  // signing merely loses its -u.
  EXPECT_EQ(par(V::gnupg, O::exportkey, ""), "(none)");
  PgpArgs a;
  a.in = "/w/in";
  a.rid = "b@x.org";
  // The encryption command of these versions has no -o, so the result's name is derived from the
  // input: /w/in gives /w/in.asc. The caller has to read outfile and not the name it asked for.
  EXPECT_EQ(pgpcommand(V::other, O::encrypt, a)->outfile, "/w/in.asc");
  a.passphrase = true;
  // The pass phrase takes the place that is a double blank in the table's decrypt row. No output
  // name was set, so an empty value appears as [].
  EXPECT_EQ(shown(*pgpcommand(V::v26, O::decrypt, a)), "[/w/in] \"$PASSPHRASE\" -o []");
}

TEST_F(PgpTest, IdsOnCommandLines)
{
  // An empty optional means the id is refused. Shell characters such as ; or $( pass unchanged,
  // because a value never becomes part of the command text. One pair of enclosing quotes is
  // removed first and the rest is checked after that: "-e" in quotes is refused for its hyphen.
  const struct {
    std::string id;
    std::optional<std::string> want;
  } cases[] = {
      {"anna@example.org", "anna@example.org"},
      {"0x1A2B3C4D", "0x1A2B3C4D"},
      {"Bert Beispiel", "Bert Beispiel"},
      {"\"Bert Beispiel\"", "Bert Beispiel"},
      {"Bert <b@x.org>", "Bert <b@x.org>"},
      {"a|b", "a|b"},
      {"x;rm -rf /", "x;rm -rf /"},
      {"$(reboot)", "$(reboot)"},
      {"it's", "it's"},
      {"Bert \"B\" Beispiel", std::nullopt},
      {"\"", std::nullopt},
      // An id that would be an option of the program.
      {"-o/tmp/x", std::nullopt},
      {"--homedir=/tmp", std::nullopt},
      {"\"-e\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(idform(c.id), c.want) << c.id;
  // A key is picked by the whole address, never by a part of another one.
  const struct {
    std::string id, want;
  } selectors[] = {
      {"ina@example.org", "<ina@example.org>"},
      {"Ina Test <ina@example.org>", "<ina@example.org>"},
      {"ina@example.org (Ina Test)", "<ina@example.org>"},
      {"\"Ina Test <ina@example.org>\"", "<ina@example.org>"},
      {"<ina@example.org>", "<ina@example.org>"},
      {"0x1A2B3C4D", "0x1A2B3C4D"},
      {"Bert Beispiel", "Bert Beispiel"},
      {"", ""},
  };
  for (const auto& c : selectors) EXPECT_EQ(keyselector(c.id), c.want) << c.id;
  // An id holding a double quote is never run.
  PgpArgs a;
  a.in = "/w/in";
  a.out = "/w/out";
  a.rid = "evil\"; reboot";
  EXPECT_FALSE(pgpcommand(PgpVersion::gnupg, PgpOp::encrypt, a));
  // Nor is an encryption without a recipient.
  a.rid.clear();
  EXPECT_FALSE(pgpcommand(PgpVersion::gnupg, PgpOp::encrypt, a));
  // The recipient is still empty here. Signing needs only the own id, so the same arguments that
  // are refused for encryption give a command.
  EXPECT_TRUE(pgpcommand(PgpVersion::gnupg, PgpOp::sign, a));
}

// Run for real: a recipient's id and file names that hold shell syntax
// reach the program as one argument each, and nothing of them runs.
TEST_F(PgpTest, ValuesReachTheProgramAsOneWordEach)
{
  const std::string rec = scratch / "args";
  // The fake gpg writes one line per argument it receives. A value that the shell had split would
  // show up as additional lines, and one that it had expanded as changed text.
  scratch.put("pgpbin/gpg", "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" + rec + "'\n", 0755);
  // PATH holds nothing but the fake's directory and PGPPATH is empty, so an installed gpg cannot
  // be picked up instead.
  EnvVar path("PATH", (scratch / "pgpbin").c_str());
  EnvVar pgppath("PGPPATH", "");
  pgp_gpgencodingoptions.clear();
  PgpArgs a;
  // The three values cover different ways out of a quoted word: $( ) and backticks still work
  // inside double quotes, while a single quote ends a single-quoted word. The recipient has no @,
  // so it is expected back without angle brackets.
  a.in = scratch / "in $(touch PWNED1)";
  a.out = scratch / "out';touch PWNED2;'";
  a.rid = "x;touch PWNED3 `touch PWNED4` it's";
  const auto c = pgpcommand(PgpVersion::gnupg, PgpOp::encrypt, a);
  ASSERT_TRUE(c);
  EXPECT_EQ(runpgpcommand(PgpVersion::gnupg, *c), 0);
  // --batch and --no-tty are not in the command table; they are added when the command line is put
  // together. The switch is -e and not -ea because no text options were set. Blanks left by empty
  // parts must not turn into empty arguments.
  const std::vector<std::string> want{"--batch", "--no-tty", "-e", "-o", a.out, "-r", a.rid, a.in};
  std::vector<std::string> got;
  std::istringstream in(slurp(rec));
  for (std::string l; std::getline(in, l);) got.push_back(l);
  EXPECT_EQ(got, want);
  // The touch commands use relative names, so files made by them would appear in the scratch
  // directory, which is the current one.
  for (const char* p : {"PWNED1", "PWNED2", "PWNED3", "PWNED4"}) EXPECT_FALSE(std::filesystem::exists(scratch / p)) << p;
}

TEST_F(PgpTest, ProgramLookupAndBatchSwitches)
{
  const std::string bin = scratch / "pgpbin";
  // These programs are never started here; they only have to exist and be executable. pgpv and gpg
  // are left out on purpose for the failing lookups below.
  scratch.put("pgpbin/pgp", "#!/bin/sh\n", 0755);
  scratch.put("pgpbin/pgpe", "#!/bin/sh\n", 0755);
  scratch.put("pgpbin/pgpk", "#!/bin/sh\n", 0755);
  EnvVar path("PATH", "/nonexistent");
  // The directory is given with a trailing slash, and the expected paths have just one slash
  // before the program name.
  EnvVar pgppath("PGPPATH", (bin + "/").c_str());
  EnvVar pass("PASSPHRASE", "");  // empty counts as unset
  pgpbatchmode = true;
  // The command line with the program's path where its reference stands.
  auto pgpcommandline = [](PgpVersion v, PgpProgram p, const std::string& par) {
    CommandValues values;
    return dunrik::test::withvalues(send::pgpcommandline(v, p, par, values));
  };
  EXPECT_EQ(pgpcommandline(PgpVersion::v26, PgpProgram::pgp, "-ka x"), "[" + bin + "/pgp] +batchmode -ka x");
  EXPECT_EQ(pgpcommandline(PgpVersion::other, PgpProgram::pgp, "-ka x"), "[" + bin + "/pgp] -ka x");
  // The double blank after -z is the place of the pass phrase, filled in the block below. pgpk has
  // no such place.
  EXPECT_EQ(pgpcommandline(PgpVersion::v5, PgpProgram::pgpe, "-a x"), "[" + bin + "/pgpe] -z  -a x");
  EXPECT_EQ(pgpcommandline(PgpVersion::v5, PgpProgram::pgpk, "-a x"), "[" + bin + "/pgpk] -z -a x");
  {
    // The pass phrase stays in the environment; the line only names it.
    EnvVar p2("PASSPHRASE", "geheim");
    const std::string l = pgpcommandline(PgpVersion::v5, PgpProgram::pgpe, "-a x");
    EXPECT_EQ(l, "[" + bin + "/pgpe] -z \"$PASSPHRASE\" -a x");
    EXPECT_EQ(l.find("geheim"), std::string::npos);
  }
  pgpbatchmode = false;
  EXPECT_EQ(pgpcommandline(PgpVersion::v5, PgpProgram::pgpe, "-a x"), "[" + bin + "/pgpe] -a x");
  // Not found: error 217 for pgp and gpg, 3001 naming a PGP 5 program.
  bool ran = false;
  // The hook would report success, so a result of -1 can only come from the failed lookup before
  // it. The flag confirms that no command got that far.
  routines.onrunpgp = [&](const std::string&) { ran = true; return 0L; };
  EXPECT_EQ(runpgpcommand(PgpVersion::gnupg, {PgpProgram::gpg, "--import x", ""}), -1);
  EXPECT_EQ(runpgpcommand(PgpVersion::v5, {PgpProgram::pgpv, "x", ""}), -1);
  EXPECT_FALSE(ran);
  // Stops the test here if the count is wrong, since the next lines index the list.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].first, 217);
  EXPECT_EQ(errors[1], (std::pair<int, std::string>{3001, "pgpv"}));
  // A script "dgpg" in the current directory stands in for gpg.
  scratch.put("DGPG", "exit 0\n");
  EXPECT_EQ(pgpcommandline(PgpVersion::gnupg, PgpProgram::gpg, "--import x"),
            "/bin/sh [" + std::filesystem::absolute(scratch / "DGPG").lexically_normal().string() + "] --import x");
}

// An armored signature around the given packet bytes.
std::string armor(const std::string& packet, const std::string& headers = "")
{
  // The checksum line is a fixed filler and does not fit the data, so these cases hold only as
  // long as pgp_micalg() does not verify it. Extra header lines must bring their own line end,
  // because the blank line after them marks the start of the data.
  return "-----BEGIN PGP SIGNATURE-----\r\n" + headers + "\r\n" +
         encodebase64(packet.data(), static_cast<uint16_t>(packet.size())) + "\r\n=abcd\r\n-----END PGP SIGNATURE-----\r\n";
}

TEST_F(PgpTest, MicalgFromTheSignature)
{
  using namespace std::string_literals;
  // In a version 3 signature the hash algorithm follows directly after these fields, so each case
  // appends just that one byte. The packet ends there, shorter than its length field says: the
  // reader must not insist on the complete packet.
  const std::string v3body = "\x03\x05\x01"s + std::string(4, 't') + std::string(8, 'k') + "\x01";
  // An empty result means that no algorithm could be named. If the armor has a Hash header, it
  // wins over the packet: with "SHA1, MD5" the first name is taken in lower case, although the
  // packet itself says SHA-256.
  const struct {
    std::string sig;
    std::string want;
  } cases[] = {
      {armor("\x89\x00\x15"s + v3body + "\x02"), "sha1"},             // old format, v3, SHA-1
      {armor("\x89\x00\x15"s + v3body + "\x03"), "ripemd160"},        // RIPEMD-160
      {armor("\xc2\x40\x04\x00\x16\x08xxxx"s), "sha256"},             // new format, v4, SHA-256
      {armor("\x88\x40\x04\x00\x16\x0axxxx"s), "sha512"},             // old format, 1-byte length
      {armor("\xc2\xff\x00\x00\x00\x40\x04\x00\x16\x0axxxx"s), "sha512"},
      {armor("\xc2\xe0\x04\x00\x16\x08xxxx"s), ""},                   // partial body length
      {armor("\xc2\x40\x04\x00\x16\x04xxxx"s), ""},                   // hash 4 has no name
      {armor("\xc2\x40\x05\x00\x16\x08xxxx"s), ""},                   // version 5
      {armor("\xc6\x40\x04\x00\x16\x08xxxx"s), ""},                   // no signature packet
      {armor("\xc2\x40\x04\x00\x16\x08xxxx"s, "Hash: SHA1, MD5\r\n"), "sha1"},
      {"no signature at all\r\n", ""},
      {"-----BEGIN PGP SIGNATURE-----\r\nVersion: x\r\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pgp_micalg(c.sig), c.want) << c.sig;
}

TEST_F(PgpTest, LogLinesAndBinaryTest)
{
  logpath = scratch.path();
  logpgp("Schluessel an x@y verschickt");
  logpgp("second");
  const std::string log = slurp(scratch / "PGP.LOG");
  // regex_match has to cover the whole file, so this also proves that the second call appends,
  // that each line ends in CR LF and that nothing else is in the log.
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d  Schluessel an x@y verschickt\r\n)"
                                               R"(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d  second\r\n)")))
      << log;
  // A backspace makes the data binary, while tab, CR and LF are normal in text.
  EXPECT_TRUE(testbin("ab\x08", 3));
  EXPECT_FALSE(testbin("ab\t\r\n", 5));
}

// Everything runs through a command hook; the program only has to leave
// its output file.
TEST_F(PgpTest, NoOutputLeavesBodyAndHeaderAndCleansUp)
{
  EnvVar path("PATH", "/bin:/usr/bin");
  // The ring lists a key of Bert's that can encrypt; every other run fails.
  scratch.put("dgpg", "case \"$*\" in *--list-keys*) echo 'pub:f:255:22:0123456789ABCDEF:1:::-:::scESC:'; "
                      "echo 'fpr:::::::::0123456789ABCDEF0123456789ABCDEF01234567:'; "
                      "echo 'uid:f::::1::X::Bert <bert@example.org>:'; exit 0;; esac; exit 2\n");
  pgpversion = "GnuPG";
  std::string seen;
  // The hook records the command with its values filled in and then really runs it, so the exit
  // code and the missing output file come from the script.
  routines.onrunpgp = [&](const std::string& c) { seen = dunrik::test::withvalues(c); return sysshell(c); };
  std::unique_ptr<TStream> data = std::make_unique<TMemoryStream>();
  data->writebuffer("Hallo\r\n", 7);
  THeader hd;
  hd.typ = "T";
  hd.SetFistEmpfaenger("bert@example.org");
  PgpMarks marks;
  // The two flags ask for encryption and signature, in this order. The script exits with 2 and
  // writes nothing, so the call has to fail without having touched the stream or the header: the
  // seven bytes of the body are still there afterwards.
  EXPECT_FALSE(pgp_encodestream(data, hd, "", true, true, "", marks));
  EXPECT_EQ(errnums(), std::vector<int>{3002});
  EXPECT_EQ(hd.typ, "T");
  EXPECT_EQ(hd.pgpflags, 0);
  EXPECT_FALSE(marks.encrypted || marks.signed_);
  EXPECT_EQ(data->size(), 7);
  // The key listing offers a fingerprint too, but the recipient is still named by the exact
  // address.
  EXPECT_NE(seen.find("-r [<bert@example.org>]"), std::string::npos) << seen;
  // The working files are gone.
  EXPECT_FALSE(workdirsleft());
  // A board as recipient: nothing to encrypt for, nothing run.
  seen.clear();
  hd.SetFistEmpfaenger("/de/test");
  EXPECT_FALSE(pgp_mimeencodestream(data, hd, "", marks));
  // The string was cleared before the call, so it is still empty only if the hook received no
  // command.
  EXPECT_EQ(seen, "");
}

// A stand-in for gpg that copies its input (the last argument) to the
// file after -o: what the program was given is what comes back.
TEST_F(PgpTest, TextBodiesGoToGnuPGInACharsetItKnows)
{
  // The script below calls cp, which has to be found through PATH.
  EnvVar path("PATH", "/bin:/usr/bin");
  // The loop stores each argument in turn as the input, so the last one remains. This fits because
  // the GnuPG commands put the input file at the end.
  scratch.put("dgpg", "out=; in=; while [ $# -gt 0 ]; do case \"$1\" in -o) out=$2; shift;; esac; in=$1; shift; done; "
                      "cp \"$in\" \"$out\"\n");
  pgpversion = "GnuPG";
  // The first row traced: byte A4 is the euro sign in ISO-8859-15 and becomes the three bytes E2
  // 82 AC. The charset name and the content type must change with it, or the reader would decode
  // the signed text wrongly.
  const struct {
    std::string charset, xcharset, body;
    std::string wantbody, wantx, wantctype;
  } cases[] = {
      // Not known to GnuPG: converted to UTF-8 before signing.
      {"ISO-8859-15", "ISO-8859-15", "5 \xA4", "5 \xE2\x82\xAC", "UTF-8", "text/plain; charset=UTF-8"},
      // The same charset under its ZConnect and its MIME name: as it is.
      {"ISO1", "ISO-8859-1", "Gr\xFC\xDF", "Gr\xFC\xDF", "ISO-8859-1",
       "text/plain; charset=ISO-8859-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xcharset);
    THeader hd;
    hd.typ = "T";
    hd.charset = c.charset;
    hd.x_charset = c.xcharset;
    hd.mime.ctype = "text/plain; charset=" + c.xcharset;
    std::unique_ptr<TStream> data = stream(c.body);
    PgpMarks marks;
    ASSERT_TRUE(pgp_encodestream(data, hd, "", false, true, "", marks));
    EXPECT_EQ(content(*data), c.wantbody);
    EXPECT_EQ(hd.x_charset, c.wantx);
    EXPECT_EQ(hd.mime.ctype, c.wantctype);
    EXPECT_EQ(hd.pgpflags, fPGP_clearsig);
  }
}

// --- against GnuPG ------------------------------------------------------------

class GpgTest : public PgpTest {
 protected:
  void SetUp() override
  {
    PgpTest::SetUp();
    const GpgRing& ring = GpgRing::get();
    // The skip leaves SetUp at once, so the settings below are not made and the test body does not
    // run. A machine without a working gpg thus reports skipped tests, not failed ones.
    if (!ring.ok) GTEST_SKIP() << "gpg missing or failing";
    // Held as members and not as locals, because the variables have to stay set while the test
    // body runs.
    gnupghome = std::make_unique<EnvVar>("GNUPGHOME", ring.home);
    passenv = std::make_unique<EnvVar>("DUNRIK_TEST_PASSFILE", ring.passfile);
    // This copy is for the gpg calls that the tests make themselves through run(). Those use the
    // installed gpg, whereas the code under test finds the dgpg script.
    scratch.put("pass", GpgRing::kPass, 0600);
    scratch.put("dgpg", GpgRing::script());
    pgpversion = "GnuPG";
    usepgp = true;
  }
  // Runs a shell command in the scratch directory; its exit code.
  int run(const std::string& cmd) { return std::system(("cd '" + scratch.path() + "' && " + cmd).c_str()); }

  std::unique_ptr<EnvVar> gnupghome, passenv;
};

TEST_F(GpgTest, InlineEncryptedAndSignedDecryptsToTheText)
{
  const std::string text = "Hallo Anna,\r\ndas bleibt unter uns.\r\n";
  std::unique_ptr<TStream> data = stream(text);
  THeader hd;
  hd.typ = "T";
  hd.charset = "ISO1";
  // The message goes to the own address, so the secret key in the test ring can open it again.
  hd.SetFistEmpfaenger("anna@example.org");
  PgpMarks marks;
  ASSERT_TRUE(pgp_encodestream(data, hd, "", true, true, "", marks)) << errnums().size();
  const std::string out = content(*data);
  // 29 is the length of the first line, 27 characters and CR LF.
  EXPECT_EQ(out.substr(0, 29), "-----BEGIN PGP MESSAGE-----\r\n");
  EXPECT_EQ(hd.groesse, static_cast<int32_t>(out.size()));
  EXPECT_EQ(hd.pgpflags, fPGP_encoded | fPGP_signed);
  EXPECT_EQ(hd.typ, "T");
  EXPECT_EQ(hd.crypt.method, "PGP");
  // Encryption moves the charset to the crypt fields. It describes the text inside, while the
  // outer body is now plain armor and has none.
  EXPECT_EQ(hd.crypt.charset, "ISO1");
  EXPECT_EQ(hd.charset, "");
  EXPECT_TRUE(marks.encrypted && marks.signed_);
  writefile(scratch / "msg.asc", out);
  ASSERT_EQ(run("gpg --batch --quiet --pinentry-mode loopback --passphrase-file pass --status-file st -o plain --decrypt msg.asc 2>/dev/null"), 0);
  EXPECT_EQ(slurp(scratch / "plain"), text);
  // Decrypting succeeds without a signature as well; only the status file shows that a valid one
  // was inside.
  EXPECT_NE(slurp(scratch / "st").find("GOODSIG"), std::string::npos);
  EXPECT_FALSE(workdirsleft());
}

TEST_F(GpgTest, ClearSignedFidoTextKeepsTheOriginOutside)
{
  const std::string origin = "\r\n--- Dunrik\r\n * Origin: Test (2:240/1.7)";
  const std::string text = "Gruss an alle\r\n";
  std::unique_ptr<TStream> data = stream(text + origin + "\r\n");
  THeader hd;
  hd.typ = "T";
  hd.charset = "IBM437";
  hd.SetFistEmpfaenger("All");
  PgpMarks marks;
  // The origin is passed separately although the body already ends with it. This tells the call
  // which tail to keep out of the signature.
  ASSERT_TRUE(pgp_encodestream(data, hd, "", false, true, origin, marks));
  const std::string out = content(*data);
  EXPECT_EQ(out.substr(0, 34), "-----BEGIN PGP SIGNED MESSAGE-----");
  // The 2 stands for the line end after the origin. The test stops here on a mismatch, because the
  // same length is cut off below to get the signed part alone.
  ASSERT_EQ(out.substr(out.size() - origin.size() - 2), origin + "\r\n");
  EXPECT_EQ(hd.pgpflags, fPGP_clearsig);
  EXPECT_EQ(hd.typ, "T");
  // A clear-signed text stays readable in its own charset, so the header keeps it, unlike after
  // encryption.
  EXPECT_EQ(hd.charset, "IBM437");
  EXPECT_TRUE(marks.signed_ && !marks.encrypted);
  writefile(scratch / "signed.asc", out.substr(0, out.size() - origin.size() - 2));
  EXPECT_EQ(run("gpg --batch --quiet --verify signed.asc 2>/dev/null"), 0);
}

TEST_F(GpgTest, ExportedKeyImportsIntoAnotherRing)
{
  ownpath = scratch.path();
  ASSERT_TRUE(updatekeyfile());
  const std::string key = slurp(scratch / "PGP-KEY.BIN");
  ASSERT_FALSE(key.empty());
  // The top bit is set in the first byte of any OpenPGP packet, while armor would start with a
  // hyphen, 2D.
  EXPECT_EQ(static_cast<unsigned char>(key[0]) & 0x80, 0x80);  // raw packets, no armor
  // Not newer: left alone.
  EXPECT_FALSE(updatekeyfile());
  ::mkdir((scratch / "other").c_str(), 0700);
  // A second, empty ring proves that the file is complete by itself; in the first ring the key
  // would be found anyway. GNUPGHOME is changed for these commands only.
  EXPECT_EQ(run("GNUPGHOME=\"$PWD/other\" gpg --batch --quiet --import PGP-KEY.BIN 2>/dev/null && "
                "GNUPGHOME=\"$PWD/other\" gpg --batch --list-keys anna@example.org >/dev/null 2>&1"),
            0);
  // Ends the background processes gpg may have started for the second ring, which lies in the
  // scratch directory.
  run("GNUPGHOME=\"$PWD/other\" gpgconf --kill all >/dev/null 2>&1");
}

// A one-part body as the send procedure hands it to PGP/MIME.
THeader mimeheader()
{
  THeader hd;
  hd.typ = "M";
  hd.SetFistEmpfaenger("anna@example.org");
  hd.mime.ctype = "text/plain; charset=iso-8859-1";
  hd.mime.encoding = TMimeEncoding::MimeEncodingQuotedPrintable;
  // The bytes are u umlaut and sharp s in code page 437. The literal is split because the e would
  // otherwise be read as another digit of \xE1.
  hd.mime.description = "Gr\x81\xE1" "e";
  hd.charset = "ISO1";
  hd.x_charset = "ISO-8859-1";
  return hd;
}

std::string asmessage(const THeader& hd, const std::string& body)
{
  return "From: hans@example.org\r\nMIME-Version: 1.0\r\nContent-Type: " + hd.mime.ctype + "\r\n\r\n" + body;
}

TEST_F(GpgTest, MimeSignedVerifiesAfterPythonSplitsIt)
{
  // The blank after the two hyphens and the missing final line break are what a careless rewrite
  // would lose, and either loss would spoil the signature.
  const std::string body = "Gr=FC=DFe aus K=F6ln\r\n-- \r\nHans";  // no line break at the end
  std::unique_ptr<TStream> data = stream(body);
  THeader hd = mimeheader();
  PgpMarks marks;
  ASSERT_TRUE(pgp_mimesignstream(data, hd, marks));
  EXPECT_EQ(data->position(), data->size());
  EXPECT_TRUE(marks.signed_ && !marks.encrypted);
  EXPECT_EQ(hd.pgpflags & fPGP_encoded, 0);
  EXPECT_NE(hd.mime.ctype.find("multipart/signed"), std::string::npos);
  // Which of the two hashes is used is left to gpg, so both are accepted.
  EXPECT_TRUE(std::regex_search(hd.mime.ctype, std::regex("micalg=\"?pgp-sha(256|512)"))) << hd.mime.ctype;
  EXPECT_EQ(hd.charset, "");
  writefile(scratch / "signed.eml", asmessage(hd, content(*data)));
  ASSERT_EQ(run(std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/send/pgpmime_check.py' signed signed.eml part sig.asc"), 0);
  // The signed text is the inner part exactly as written.
  const std::string part = slurp(scratch / "part");
  // The type, encoding and description have moved from the message header into the signed part.
  // The description went from code page 437 to ISO-8859-1: 81 became FC and E1 became DF.
  EXPECT_EQ(part,
            "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n"
            "Content-Description: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n\r\n" +
                body);
  // A detached signature covers exact bytes, so this fails if the part was changed in any way
  // after signing.
  EXPECT_EQ(run("gpg --batch --quiet --verify sig.asc part 2>/dev/null"), 0);
}

TEST_F(GpgTest, MimeEncryptedDecryptsToTheInnerEntity)
{
  const std::string inner = "--inner\r\nContent-Type: text/plain\r\n\r\nTeil 1\r\n--inner--\r\n";
  std::unique_ptr<TStream> data = stream(inner);
  THeader hd = mimeheader();
  hd.mime.ctype = "multipart/mixed; boundary=inner";
  hd.mime.encoding = TMimeEncoding::MimeEncoding7Bit;
  hd.mime.description.clear();
  PgpMarks marks;
  ASSERT_TRUE(pgp_mimeencodestream(data, hd, "", marks));
  EXPECT_TRUE(marks.encrypted);
  EXPECT_EQ(hd.pgpflags & fPGP_encoded, fPGP_encoded);
  // The inner multipart travels with its own boundary, so the outer one must differ.
  EXPECT_NE(hd.boundary, "inner");
  writefile(scratch / "enc.eml", asmessage(hd, content(*data)));
  ASSERT_EQ(run(std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/send/pgpmime_check.py' encrypted enc.eml enc.asc"), 0);
  ASSERT_EQ(run("gpg --batch --quiet --pinentry-mode loopback --passphrase-file pass -o plain --decrypt enc.asc 2>/dev/null"), 0);
  // The description was cleared above, so no Content-Description line is expected. The original
  // type with its boundary now stands inside the encrypted data.
  EXPECT_EQ(slurp(scratch / "plain"),
            "Content-Type: multipart/mixed; boundary=inner\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + inner);
}

}  // namespace
}  // namespace dunrik::send::test
