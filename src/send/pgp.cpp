/*
 * Signs and encrypts messages by running an external PGP or GnuPG program over files in a work
 * directory, then folds the result back into the message body and header. The stream functions
 * collect arguments and pass them to runop, which has pgpcommand build the argument text,
 * runpgpcommand start the program, and then reads the output file. Success is judged by that
 * output file, not by the exit code. File names and user ids travel in environment variables, so
 * the command text holds only references to them. The settings pgpversion and pgp_userid are
 * shared state read anew on each call. GnuPG's colon listings take the same route through listgpg
 * and are used to check a recipient's key before encrypting.
 */
#include "send/pgp.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/extprog.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/mimeencodedword.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/mimeheadervalue.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "send/pgpwork.h"
#include "send/upcalls.h"

namespace dunrik::send {

namespace {

// The log category under which this code writes its debug lines.
const char* const kBadge = "dw_pgp";
constexpr int kErrNoPgp = 217;
constexpr int kErrNoPgp5 = 3001;
constexpr int kErrNoOutput = 3002;
constexpr int kErrNoRecipientKey = 3014;

// The encryption options of the settings; the old-format preset of the
// PGP 2 days is no option of GnuPG 2 any longer and is left out.
std::string gpgoptions()
{
  // The position found in the lower-cased copy is used to erase from the original, so this relies
  // on lower437 keeping the length. Each option is removed as often as it occurs: "--RFC1991
  // --armor" becomes "--armor" after the trim.
  std::string o = pgp_gpgencodingoptions;
  for (const std::string_view drop : {std::string_view("--rfc1991"), std::string_view("--cipher-algo idea")}) {
    for (std::size_t p; (p = lower437(o).find(drop)) != std::string::npos;) o.erase(p, drop.size());
  }
  return trim(o);
}

// Directories of a search list; ";" and ":" both separate, one trailing
// separator is dropped.
std::vector<std::string> searchlist(std::string_view v)
{
  std::vector<std::string> r;
  std::string cur;
  // Closes one entry. Empty entries are skipped, so unlike in a shell's PATH they do not stand for
  // the current directory; a lone "/" survives because stripping stops at one character.
  // "/usr/bin/;;/opt" gives "/usr/bin" and "/opt".
  auto flush = [&] {
    while (cur.size() > 1 && (cur.back() == '/' || cur.back() == '\\')) cur.pop_back();
    if (!cur.empty()) r.push_back(cur);
    cur.clear();
  };
  for (const char c : v) {
    if (c == ';' || c == ':')
      flush();
    else
      cur += c == '\\' ? '/' : c;
  }
  flush();
  return r;
}

// Returns the first match in list order, or an empty string. Directories and other special files
// of that name are passed over; exec is false for key rings, which need no execute permission.
std::string findin(const std::vector<std::string>& dirs, const std::string& name, bool exec)
{
  for (const std::string& d : dirs) {
    const std::string p = d + "/" + name;
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!exec || ::access(p.c_str(), X_OK) == 0)) return p;
  }
  return {};
}

std::string findprogram(const std::string& name)
{
  // Directories in PGPPATH win over those in PATH, so a private copy of the program can take
  // precedence. An empty result means the program was not found in either.
  std::string p;
  const std::string pgppath = getenv("PGPPATH");
  if (!pgppath.empty()) p = findin(searchlist(pgppath), name, true);
  if (p.empty()) p = findin(searchlist(getenv("PATH")), name, true);
  return p;
}

// The batch script of the current directory that stands in for a program.
std::string batchscript(const std::string& name)
{
  // The file's name is lowered before the comparison, so name must be given in lower case: "DGPG"
  // on disk matches "dgpg". A directory that cannot be opened yields no entries and so an empty
  // result.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
    if (e.is_regular_file(ec) && lower437(e.path().filename().string()) == name)
      return std::filesystem::absolute(e.path(), ec).lexically_normal().string();
  }
  return {};
}

std::string crlf(const std::string& s)
{
  std::string r;
  r.reserve(s.size() + s.size() / 40);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a line feed without a carriage return before it gets one, so running text through twice
    // changes nothing: "a\nb\r\n" becomes "a\r\nb\r\n".
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) r += '\r';
    r += s[i];
  }
  return r;
}

// The armored output with CR LF line ends, as every body of the buffer;
// anything else as it stands.
std::string bodyofoutput(const std::string& out)
{
  // The test looks at the first ten bytes only, so output with anything before the armor line is
  // returned unchanged.
  return out.compare(0, 10, "-----BEGIN") == 0 ? crlf(out) : out;
}

// The values of one command: each stands in the argument text as a
// reference to the program's environment, so that a file name or a user
// id is one word to the shell, whatever it holds.
class PgpValues {
 public:
  // Keeps a reference to the command, which must therefore outlive this object; the references
  // handed out are only good while the command's values are in the child's environment.
  explicit PgpValues(PgpCommand& c) : c_(c) {}
  // The reference to value under name ("PGPIN" gives DUNRIK_PGPIN).
  std::string ref(const std::string& name, const std::string& value)
  {
    // The value itself goes into the command's list and only the variable reference comes back.
    // Each name should be used once per command, since two values under one name would claim the
    // same variable.
    const std::string var = "DUNRIK_" + name;
    c_.values.emplace_back(var, value);
    return shellenvref(ShellQuote::none, var);
  }
  // The same, or nothing for an empty value (an id not given).
  std::string optref(const std::string& name, const std::string& value)
  {
    return value.empty() ? std::string() : ref(name, value);
  }

 private:
  PgpCommand& c_;
};

// The status lines of a GnuPG check go to a file of their own.
std::string statusfile(const PgpArgs& a, PgpValues& values)
{
  // The trailing blank lets callers put this straight in front of the next option; without a
  // status file nothing is added at all.
  return a.status.empty() ? std::string() : "--status-file " + values.ref("PGPSTATUS", a.status) + " ";
}

// Text for the debug log only. The default branch is meant for encryptsign, the third operation
// pgp_encodestream can choose.
std::string operationname(PgpOp op)
{
  switch (op) {
    case PgpOp::encrypt: return "Encoding (but not signing) data with PGP/GnuPG";
    case PgpOp::sign: return "Signing (but not encoding) data with PGP/GnuPG";
    default: return "Encoding and Signing data with PGP/GnuPG";
  }
}

// Runs the command of op over the input in the working directory; the
// output, or nothing when the program left none.
std::optional<std::string> runop(PgpVersion v, PgpOp op, PgpArgs a, const std::string& input)
{
  // The arguments are taken by value because the input and output paths are filled in here;
  // whatever the caller set in those two fields is replaced.
  PgpWorkDir wd;
  if (!wd.ok()) return std::nullopt;
  a.in = wd.create("PGP_IN", input);
  a.out = wd.path("PGP_OUT");
  if (a.in.empty()) return std::nullopt;
  const std::optional<PgpCommand> c = pgpcommand(v, op, a);
  if (!c) {
    debuglog(kBadge, "user id not usable on a command line, nothing run", 2);
    // pgpcommand gives no reason for refusing, so the ids are tested again to name the culprit.
    // Only the first one that looks like an option is shown to the user.
    for (const std::string& id : {keyselector(a.rid), keyselector(pgp_userid)})
      if (optionlike(id)) {
        tfehler(getreps2(1600, 6, id), 30);
        break;
      }
    return std::nullopt;
  }
  // The return code is not used. A program that is missing or fails shows itself by leaving no
  // output file, which the read below turns into nullopt.
  runpgpcommand(v, *c);
  std::error_code ec;
  // The input holds the message in plain text, so it is removed as soon as the program has
  // finished, before the output is read.
  std::filesystem::remove(a.in, ec);
  // The name must come from the command and not from a.out, because PgpVersion::other writes to a
  // name of its own, here the input's name with ".asc" added.
  return wd.read(c->outfile);
}

// Whether GnuPG's ring holds a key that the recipient's name selects and
// that can encrypt; when not, the box names the recipient (shown) and
// nothing is run: no other person's key, and no lookup on the net for
// one. The other versions cannot be asked; their program decides.
bool recipientkeyusable(PgpVersion v, const std::string& rid, const std::string& shown)
{
  // An empty recipient passes here without a message; for encryption pgpcommand refuses it later.
  if (v != PgpVersion::gnupg || rid.empty() || pgpcanencryptto(rid)) return true;
  debuglog(kBadge, "no usable key in the ring for " + keyselector(rid), 2);
  rfehler1(kErrNoRecipientKey, shown.empty() ? rid : shown);
  return false;
}

}  // namespace

// Case and surrounding blanks do not matter. Any setting not recognised, an empty one included,
// selects PgpVersion::other.
PgpVersion pgpversionof(std::string_view setting)
{
  const std::string s = upper437(trim(setting));
  if (s == "2.6.X") return PgpVersion::v26;
  if (s == "5.X") return PgpVersion::v5;
  if (s == "GNUPG") return PgpVersion::gnupg;
  return PgpVersion::other;
}

std::string pgpprogramname(PgpProgram p)
{
  switch (p) {
    case PgpProgram::pgp: return "pgp";
    case PgpProgram::pgpe: return "pgpe";
    case PgpProgram::pgps: return "pgps";
    case PgpProgram::pgpv: return "pgpv";
    case PgpProgram::pgpk: return "pgpk";
    case PgpProgram::gpg: return "gpg";
  }
  return "pgp";
}

// Takes off one pair of enclosing quotes and refuses what is still unfit: "\"A B\"" gives A B,
// while A"B gives nullopt. Callers must tell nullopt, a refused id, from an empty string, which is
// merely no id.
std::optional<std::string> idform(std::string_view s)
{
  std::string id(s);
  if (id.size() >= 2 && id.front() == '"' && id.back() == '"') id = id.substr(1, id.size() - 2);
  // An id that begins with "-" would be an option of the program.
  if (id.find('"') != std::string::npos || optionlike(id)) return std::nullopt;
  return id;
}

// The result is glued to the option letters before it, so its blanks matter. GnuPG's "-e" becomes
// "-ea " for text and "-e --armor" otherwise; 2.6 turns "-ea" into "-eat" or "-ea +textmode=off".
// For the remaining versions it stands as a word of its own.
std::string pgptextoptions(PgpVersion v, bool text)
{
  switch (v) {
    case PgpVersion::gnupg: return text ? "a " : " --armor";
    case PgpVersion::v26: return text ? "t" : " +textmode=off";
    default: return text ? "-t" : "";
  }
}

// Reduces a user id to its mail address in angle brackets, which GnuPG matches exactly instead of
// as a part of any user id. "Name <user@host>" and "user@host (Name)" both give "<user@host>". A
// name or key id without "@" is returned trimmed and without enclosing quotes.
std::string keyselector(std::string_view id)
{
  std::string s = trim(id);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = trim(s.substr(1, s.size() - 2));
  const std::size_t at = s.find('@');
  if (at == std::string::npos) return s;
  const std::size_t lt = s.rfind('<', at), gt = s.find('>', at);
  std::string addr;
  if (lt != std::string::npos && gt != std::string::npos)
    addr = s.substr(lt + 1, gt - lt - 1);
  else
    addr = s.substr(0, s.find_first_of(" \t("));
  addr = trim(addr);
  // When the piece cut out is no single address the whole id is kept: for "Name user@host" the
  // first word is "Name", which holds no "@".
  if (addr.find_first_of(" \t<>") != std::string::npos || addr.find('@') == std::string::npos) return s;
  return "<" + addr + ">";
}

// Turns an operation into the program, its argument text, the values that text refers to and the
// file where the result will appear. Nothing is run here. Callers must handle nullopt, which
// covers both unusable ids and operations that the given version does not offer.
std::optional<PgpCommand> pgpcommand(PgpVersion v, PgpOp op, const PgpArgs& a)
{
  const std::optional<std::string> ridq = idform(keyselector(a.rid));
  const std::optional<std::string> uidq = idform(keyselector(pgp_userid));
  const bool needrid = op == PgpOp::encrypt || op == PgpOp::encryptsign || op == PgpOp::mimeencrypt;
  const bool needuid = op == PgpOp::exportkey || op == PgpOp::editkey || op == PgpOp::removeuid;
  const bool useown = op == PgpOp::sign || op == PgpOp::encryptsign || op == PgpOp::mimesign;
  // A malformed recipient stops any operation, but a missing one stops only those that encrypt.
  if (!ridq || (needrid && a.rid.empty())) return std::nullopt;
  // A malformed own id matters only to operations that name it, so encrypting to somebody else
  // still works with a bad pgp_userid setting.
  if (!uidq && (needuid || useown)) return std::nullopt;
  // The key operations cannot do without an own id. Signing can: own then stays empty, no -u is
  // passed and the program picks its default key.
  if (needuid && pgp_userid.empty()) return std::nullopt;
  PgpCommand c;
  PgpValues values(c);
  // Values are registered before the operation is known in detail, so the list may hold variables
  // that the final argument text never mentions.
  const std::string rid = values.optref("PGPRID", *ridq);
  const std::string uid = values.optref("PGPUID", uidq.value_or(""));
  const std::string own = pgp_userid.empty() ? std::string() : " -u " + uid;
  const std::string in = values.ref("PGPIN", a.in), out = values.ref("PGPOUT", a.out);
  const std::string& t = a.t;
  const std::string opt = gpgoptions();
  c.outfile = a.out;
  const bool other = v == PgpVersion::other;
  // This version is given no -o option, so its result is expected beside the input: PGP_IN leads
  // to PGP_IN.asc. Decryption sets another name below.
  if (other) c.outfile = a.in + ".asc";
  c.program = v == PgpVersion::gnupg ? PgpProgram::gpg : PgpProgram::pgp;
  switch (op) {
    case PgpOp::encrypt:
      switch (v) {
        case PgpVersion::v26: c.par = "-ea" + t + " " + in + " " + rid + " -o " + out; break;
        // Version 5 has a separate program for each kind of task, so its branches also replace the
        // default program chosen above.
        case PgpVersion::v5: c.program = PgpProgram::pgpe; c.par = "-a " + t + " " + in + " -r " + rid + " -o " + out; break;
        // The input file comes last because GnuPG stops reading options at the first file name;
        // the user's own options must stand before it.
        case PgpVersion::gnupg: c.par = "-e" + t + " -o " + out + " -r " + rid + " " + opt + " " + in; break;
        case PgpVersion::other: c.par = "-e -a " + t + " " + in + " " + rid; break;
      }
      break;
    case PgpOp::sign:
      switch (v) {
        case PgpVersion::v26: c.par = "-sa" + t + " " + in + own + " -o " + out; break;
        case PgpVersion::v5: c.program = PgpProgram::pgps; c.par = "-a " + t + " " + in + own + " -o " + out; break;
        // A body that is no text is signed armored too: the result goes
        // out as text.
        case PgpVersion::gnupg:
          // --clearsign leaves the text readable with the signature below it, whereas -s wraps the
          // data into the armored block. That is why pgp_encodestream keeps the header's type for
          // signed text but replaces it for other bodies.
          c.par = std::string(a.textbody ? "--clearsign" : "-s --armor") + " --force-v3-sigs -o " + out + " " + own + " " + in;
          break;
        case PgpVersion::other: c.par = "-s -a " + t + " " + in + " " + rid + own; break;
      }
      break;
    case PgpOp::encryptsign:
      switch (v) {
        case PgpVersion::v26: c.par = "-esa" + t + " " + in + " " + rid + own + " -o " + out; break;
        case PgpVersion::v5: c.program = PgpProgram::pgpe; c.par = "-sa " + t + " " + in + " -r " + rid + own + " -o " + out; break;
        case PgpVersion::gnupg:
          c.par = "-es" + t + " --force-v3-sigs -o " + out + " " + own + " -r " + rid + " " + opt + " " + in;
          break;
        case PgpVersion::other: c.par = "-e -s -a " + t + " " + in + " " + rid + own; break;
      }
      break;
    case PgpOp::mimeencrypt:
      switch (v) {
        case PgpVersion::v26: c.par = "-ea +textmode=off " + in + " " + rid + " -o " + out; break;
        case PgpVersion::v5: c.program = PgpProgram::pgpe; c.par = "-a  " + in + " -r " + rid + " -o " + out; break;
        case PgpVersion::gnupg: c.par = "-e -a -o " + out + " -r " + rid + " " + opt + " " + in; break;
        case PgpVersion::other: c.par = "-e -a " + in + " " + rid; break;
      }
      break;
    case PgpOp::mimesign:
      switch (v) {
        case PgpVersion::v26: c.par = "-sab +textmode=off " + in + own + " -o " + out; break;
        case PgpVersion::v5: c.program = PgpProgram::pgps; c.par = "-a -b " + in + own + " -o " + out; break;
        // A detached signature is wanted: the output holds the signature alone, and
        // pgp_mimesignstream puts it into a part of its own after the signed data.
        case PgpVersion::gnupg: c.par = "-s -a --detach-sign --force-v3-sigs -o " + out + " " + own + " " + in; break;
        case PgpVersion::other: c.par = "-s -a -b " + own + " " + in; break;
      }
      break;
    case PgpOp::decrypt:
      c.outfile = a.out;
      switch (v) {
        case PgpVersion::v5: c.program = PgpProgram::pgpv; c.par = in + " -o " + out; break;
        case PgpVersion::gnupg: c.par = statusfile(a, values) + "-o " + out + " " + in; break;
        // The pass phrase is named as a shell variable and expanded only when the command runs, so
        // its value does not appear in the text built here.
        case PgpVersion::v26: c.par = in + " " + (a.passphrase ? "\"$PASSPHRASE\"" : "") + " -o " + out; break;
        // 6.5.x takes the ".asc" copy and writes beside the output name
        // under the copy's name without extension.
        case PgpVersion::other: {
          c.par = in + " " + out;
          // For the input /w/PGP_IN.asc and the output /w/PGP_OUT the result is looked for in
          // /w/PGP_IN. Inside this block op is a path and hides the parameter of the same name.
          const std::filesystem::path ip(a.in), op(a.out);
          c.outfile = (op.parent_path() / ip.stem()).string();
          break;
        }
      }
      break;
    case PgpOp::verifydetached:
      // No output: the exit code is the verdict.
      c.outfile.clear();
      // The other versions get nullopt, so a caller must be ready for a check that cannot be made.
      if (v != PgpVersion::gnupg) return std::nullopt;
      c.par = statusfile(a, values) + "--verify " + values.ref("PGPSIG", a.sig) + " " + in;
      break;
    case PgpOp::listkeys:
    case PgpOp::showkeys:
      // Colon lines on standard output, into the output file.
      c.outfile = a.out;
      if (v != PgpVersion::gnupg) return std::nullopt;
      // Both forms print to standard output and depend on the shell for the redirection. The "--"
      // keeps the search name from being read as an option, and show-only lists the keys of a file
      // without adding them to the ring.
      c.par = "--with-colons --fixed-list-mode " +
              (op == PgpOp::listkeys ? "--list-keys -- " + values.ref("PGPKEYS", a.rid)
                                     : "--import-options show-only --import " + in) +
              " >" + out;
      break;
    case PgpOp::exportkey:
      c.outfile = a.out;
      switch (v) {
        // Armor is switched off because the key is exported in binary form; GnuPG's --export does
        // that without being told.
        case PgpVersion::v26: c.par = "-kx +armor=off " + uid + " " + out; break;
        // GnuPG writes the key with --export to the file -o names.
        case PgpVersion::gnupg: c.par = "--export -o " + out + " " + uid; break;
        default: c.program = PgpProgram::pgpk; c.par = "-x +armor=off " + uid + " -o " + out; break;
      }
      break;
    case PgpOp::importkey:
      c.outfile.clear();
      switch (v) {
        case PgpVersion::v5: c.program = PgpProgram::pgpk; c.par = "-a " + in; break;
        case PgpVersion::gnupg: c.par = "--import " + in; break;
        default: c.par = "-ka " + in; break;
      }
      break;
    case PgpOp::editkey:
      c.outfile.clear();
      // Marks a dialogue with the user: runpgpcommand then adds neither --batch nor the redirected
      // input, which would leave the program unable to ask anything.
      c.interactive = true;
      switch (v) {
        case PgpVersion::v5: c.program = PgpProgram::pgpk; c.par = "-e " + uid; break;
        case PgpVersion::gnupg: c.par = "--edit-key " + uid; break;
        default: c.par = "-ke " + uid; break;
      }
      break;
    case PgpOp::removeuid:
      c.outfile.clear();
      c.interactive = true;
      switch (v) {
        case PgpVersion::v5: c.program = PgpProgram::pgpk; c.par = "-ru " + uid; break;
        case PgpVersion::gnupg: c.par = "--delete-key " + uid; break;
        default: c.par = "-kr " + uid; break;
      }
      break;
  }
  return c;
}

// Puts the program in front of the argument text and adds the batch options that belong to it. An
// empty result means that no program was found; runpgpcommand turns that into an error message.
std::string pgpcommandline(PgpVersion v, PgpProgram p, const std::string& par, CommandValues& values)
{
  const std::string name = pgpprogramname(p);
  std::string prog;
  if (p == PgpProgram::pgp || p == PgpProgram::gpg) {
    const std::string bat = batchscript(p == PgpProgram::gpg ? "dgpg" : "dpgp");
    if (!bat.empty()) prog = values.form("/bin/sh $PGPPROGRAM", {{"$PGPPROGRAM", bat}});
  }
  if (prog.empty()) {
    const std::string found = findprogram(name);
    if (found.empty()) return {};
    prog = values.ref("$PGPPROGRAM", found);
  }
  if (p == PgpProgram::pgp && v == PgpVersion::v26) return prog + (pgpbatchmode ? " +batchmode " : " ") + par;
  if (p == PgpProgram::pgp || p == PgpProgram::gpg) return prog + " " + par;
  std::string batch = " ";
  if (pgpbatchmode) {
    // Only the four-letter names get this far, since pgp and gpg have returned above. The fourth
    // letter tells the task: pgps gives 'S' and so -z with the pass phrase, if one is set; pgpk
    // gives 'K' and -z alone.
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(name[3])));
    if (l == 'E' || l == 'O' || l == 'S' || l == 'V')
      batch = " -z " + std::string(getenv("PASSPHRASE").empty() ? "" : "\"$PASSPHRASE\"") + " ";
    else if (l == 'K')
      batch = " -z ";
    else
      batch.clear();
  }
  return prog + batch + par;
}

long runpgpcommand(PgpVersion v, const PgpCommand& c)
{
  // Batch handling is for GnuPG only, and not for the key dialogues, which need the terminal.
  const bool batch = c.program == PgpProgram::gpg && !c.interactive;
  // The values the argument text refers to, for this run.
  const ChildEnvironment env(c.values);
  CommandValues values;
  std::string line = pgpcommandline(v, c.program, batch ? "--batch --no-tty " + c.par : c.par, values);
  if (batch && !line.empty()) {
    // With no input to read, GnuPG cannot stop and wait for an answer at the terminal.
    line += " </dev/null";
    // Without a terminal on its input gpg cannot tell its agent where to
    // ask for a pass phrase.
    if (getenv("GPG_TTY").empty()) {
      // ttyname gives null when standard input is no terminal; the variable is then left unset.
      // Written in front of the command, the assignment holds for this one run only.
      const char* tty = ::ttyname(STDIN_FILENO);
      if (tty != nullptr) line = "GPG_TTY=" + values.ref("$GPGTTY", tty) + " " + line;
    }
  }
  if (line.empty()) {
    if (c.program == PgpProgram::pgp || c.program == PgpProgram::gpg)
      trfehler(kErrNoPgp, 30);
    else
      trfehler1(kErrNoPgp5, pgpprogramname(c.program), 30);
    // The user has seen the error by now. Callers that ignore this value notice the failure by the
    // missing output file.
    return -1;
  }
  return sendroutines->runpgp(line);
}

void logpgp(const std::string& s)
{
  const std::tm t = localnow();
  char stamp[32];
  // The year is cut to two digits: a tm_year of 125 is 2025 and prints as 25. The stamp takes 19
  // characters, well within the buffer.
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%02d %02d:%02d:%02d  ", t.tm_mday, t.tm_mon + 1,
                (t.tm_year + 1900) % 100, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string line = stamp + s + "\r\n";
  const std::string fn = dospathnew(logpath + "PGP.LOG");
  // The line goes out in a single write to a file opened for appending, so entries of several
  // processes do not overwrite each other. The file is created readable by its owner only, and
  // failures are ignored so that logging never stops the sending.
  const int fd = ::open(fn.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t n = ::write(fd, line.data(), line.size());
  (void)n;
  ::close(fd);
}

namespace {

// The key ring whose time decides whether the exported key is stale.
std::string keyring(PgpVersion v)
{
  // GNUPGHOME decides when set, otherwise .gnupg in the home directory. pubring.kbx is tried first
  // because newer GnuPG keeps its keys there, and an old pubring.gpg may still lie beside it.
  if (v == PgpVersion::gnupg) {
    std::string home = getenv("GNUPGHOME");
    if (home.empty() && !getenv("HOME").empty()) home = getenv("HOME") + "/.gnupg";
    if (home.empty()) return {};
    for (const char* n : {"pubring.kbx", "pubring.gpg"}) {
      const std::string p = findin({home}, n, false);
      if (!p.empty()) return p;
    }
    return {};
  }
  // For the other versions only PGPPATH is searched. If it is unset the list is empty, no ring is
  // found and updatekeyfile does nothing.
  const std::vector<std::string> dirs = searchlist(getenv("PGPPATH"));
  for (const char* n : {"PUBRING.PGP", "pubring.pgp"}) {
    const std::string p = findin(dirs, n, false);
    if (!p.empty()) return p;
  }
  return {};
}

}  // namespace

// Exports the user's own public key again when the ring is newer than the last export. True means
// that a new file was written; false covers both an export that is still current and one that
// could not be made.
bool updatekeyfile()
{
  if (!usepgp || pgp_userid.empty()) return false;
  const PgpVersion v = pgpversionof(pgpversion);
  const std::string ring = keyring(v);
  if (ring.empty()) return false;
  const std::string key = dospathnew(ownpath + "PGP-KEY.BIN");
  std::error_code ec;
  const auto ringtime = std::filesystem::last_write_time(ring, ec);
  if (ec) return false;
  const auto keytime = std::filesystem::last_write_time(key, ec);
  // A missing key file sets ec and so always leads to an export. Equal times count as current.
  if (!ec && ringtime <= keytime) return false;
  // The old file must go first: its existence is the test for success at the end, and GnuPG in
  // batch mode refuses to overwrite a file. After a failed export there is therefore no key file.
  std::filesystem::remove(key, ec);
  PgpArgs a;
  a.out = key;
  const std::optional<PgpCommand> c = pgpcommand(v, PgpOp::exportkey, a);
  if (!c) return false;
  runpgpcommand(v, *c);
  return std::filesystem::exists(key, ec);
}

// Takes data for binary as soon as one byte lies in 0..8. Tab, line feed, carriage return and
// bytes above 127 do not count, and an empty block gives false.
bool testbin(const void* data, std::size_t n)
{
  const auto* p = static_cast<const unsigned char*>(data);
  return std::any_of(p, p + n, [](unsigned char c) { return c < 9; });
}

// --- inline PGP -----------------------------------------------------------------

bool pgp_encodestream(std::unique_ptr<TStream>& data, THeader& hd, const std::string& remoteuserid, bool encode,
                      bool sign, const std::string& fido_origin, PgpMarks& marks)
{
  const PgpVersion v = pgpversionof(pgpversion);
  std::string rid = remoteuserid.empty() ? hd.GetFirstEmpfaenger() : remoteuserid;
  // A name with a slash is not used to select a key. Signing goes on without a recipient, while
  // encryption is refused by pgpcommand.
  if (rid.find('/') != std::string::npos) rid.clear();
  // Checked before anything is altered, so the message is untouched when no usable key exists.
  if (encode && !recipientkeyusable(v, rid, hd.GetFirstEmpfaenger())) return false;
  const bool text = hd.typ == "T";
  PgpArgs a;
  a.rid = rid;
  a.textbody = text;
  a.t = pgptextoptions(v, text);

  std::string body = streamtext(*data);
  // The origin line is cut off by length alone, its text plus CR LF: an origin of 30 characters
  // takes 32 bytes from the end. The body is expected to end with it.
  if (!fido_origin.empty() && body.size() >= fido_origin.size() + 2) {
    body.resize(body.size() - fido_origin.size() - 2);
    debuglog(kBadge, "Removing Fido Origin", 5);
  }

  // A run that leaves no output leaves the header describing the body it
  // was given, which goes on unchanged.
  const std::string charset0 = hd.charset, xcharset0 = hd.x_charset, ctype0 = hd.mime.ctype;
  if (text && mimecontenttypeneedcharset(hd.mime.ctype) && !hd.x_charset.empty() &&
      upper437(hd.x_charset) != "US-ASCII") {
    const std::string x = upper437(hd.x_charset);
    // The program must be told the charset the body will really have. GnuPG gets three charsets
    // under their own names; for any other, x_charset is switched to UTF-8, so that the recoding
    // below converts to what --charset announces.
    if (v == PgpVersion::gnupg) {
      if (x == "ISO-8859-1" || x == "ISO-8859-2" || x == "KOI8-R") {
        a.t += " --charset=" + hd.x_charset;
      } else {
        debuglog(kBadge, "GnuPG does not support the " + hd.x_charset + " -- using UTF-8", 2);
        a.t += " --charset=utf8";
        hd.x_charset = "UTF-8";
      }
    } else if (x == "KOI8-R") {
      a.t += " +charset=KOI8";
    } else if (x == "ISO-8859-1") {
      a.t += " +charset=LATIN1";
    } else {
      a.t += " +charset=noconv";
      debuglog(kBadge, "PGP 2.x/5.x does not support the " + hd.x_charset + " -- using noconv", 2);
    }
    // A body without a declared charset is taken for code page 437, so that the recoding has a
    // source to start from.
    if (hd.charset.empty()) hd.charset = "CP437";
    debuglog(kBadge, "Translating charset from " + hd.charset + " to " + hd.x_charset + " for PGP/GnuPG", 4);
    const std::string from = mimecharsetcanonicalname(zccharsettomime(hd.charset));
    const std::string to = mimecharsetcanonicalname(hd.x_charset);
    // Names are compared in canonical form, so two spellings of one charset cause no recoding.
    // After a recoding the header must name the new charset, as the bytes no longer fit the old
    // one.
    if (lower437(from) != lower437(to)) {
      body = recodecharset(body, mimegetcharsetfromname(from), mimegetcharsetfromname(to));
      hd.charset = mimecharsettozc(hd.x_charset);
      if (!hd.mime.ctype.empty()) {
        TMimeContentType ct(hd.mime.ctype);
        // Only a charset parameter that is already there is replaced; none is added to a type that
        // had none.
        if (!ct.gcharset().empty()) {
          ct.scharset(hd.x_charset);
          hd.mime.ctype = ct.gasstring();
        }
      }
    }
  }

  const PgpOp op = encode && sign ? PgpOp::encryptsign : encode ? PgpOp::encrypt : PgpOp::sign;
  debuglog(kBadge, operationname(op), 4);
  const std::optional<std::string> out = runop(v, op, a, body);
  if (!out) {
    // Only the local copy of the body was cut and recoded, and data is not replaced yet, so
    // putting back these three fields makes header and body agree again.
    hd.charset = charset0;
    hd.x_charset = xcharset0;
    hd.mime.ctype = ctype0;
    rfehler(kErrNoOutput);
    return false;
  }
  std::string result = bodyofoutput(*out);
  // The origin goes back as plain text behind the PGP block, outside the signature or encryption,
  // with the CR LF that was cut off along with it.
  if (!fido_origin.empty()) {
    result += fido_origin + "\r\n";
    debuglog(kBadge, "Re-Appending Fido Origin", 5);
  }
  data = memorystream(result);
  // The header's size must follow the new body, which is longer or shorter than the one before.
  hd.groesse = static_cast<int32_t>(result.size());
  // The body is now an armored block, so the header describes plain text and the details of the
  // content move to hd.crypt. Each value has to be saved before its field is cleared. A text that
  // was only signed is still readable and keeps its type and charset.
  if (encode || !text) {
    hd.mime.ctype.clear();
    hd.mime.encoding = TMimeEncoding::MimeEncoding7Bit;
    hd.crypt.charset = hd.charset;
    hd.charset.clear();
    hd.x_charset.clear();
    hd.crypt.typ = hd.typ;
    hd.typ = "T";
    hd.crypt.komlen = hd.komlen;
    hd.komlen = 0;
    hd.crypt.method = "PGP";
    debuglog(kBadge, "No MIME-typed message any longer -- removing MIME headers", 5);
  }
  if (encode) hd.pgpflags |= fPGP_encoded;
  // A signature inside an encrypted message and one on a readable body have different flags; the
  // marks below make no such distinction.
  if (sign) hd.pgpflags |= encode ? fPGP_signed : fPGP_clearsig;
  if (encode) {
    marks.encrypted = true;
    debuglog(kBadge, "Marking message as encrypted in MBASE", 5);
  }
  if (sign) {
    marks.signed_ = true;
    debuglog(kBadge, "Marking message as signed in MBASE", 5);
  }
  return true;
}

// --- PGP/MIME -------------------------------------------------------------------

void mimewritetype(TStream& os, THeader& hd)
{
  TMimeContentType ct(hd.mime.ctype);
  // The first number is the room left on the first line: 76 columns less the 14 characters of
  // "Content-Type: " make 62. The two fields below have names of 21 characters with colon and
  // blank, hence 55.
  writeln_s(os, "Content-Type: " + ct.asfoldedstring(62, 76, "\r\n", true));
  writeln_s(os, "Content-Transfer-Encoding: " + mimeencodingname(hd.mime.encoding));
  // No disposition declared: no line.
  if (!trim(hd.mime.disposition).empty() && upper437(trim(hd.mime.disposition)) != "INLINE") {
    TMimeDisposition d(hd.mime.disposition);
    writeln_s(os, "Content-Disposition: " + d.asfoldedstring(55, 76, "\r\n", true));
  }
  if (!hd.mime.description.empty())
    writeln_s(os, "Content-Description: " + rfc2047_encode(hd.mime.description, csCP437, 55, 76, "\r\n"));
  // The empty line ends the part's header; the body must follow directly, as innerpart arranges.
  writeln_s(os, "");
}

// Turns the header into that of a multipart message. It overwrites the fields that mimewritetype
// prints, so innerpart must have run before, and the callers wait for the program's success so
// that a failure leaves the header as it was. They read the new boundary from hd.boundary.
void mimenewtype(THeader& hd, const std::string& subtype, const std::string& protocol, const std::string& micalg,
                 const std::string& boundseed)
{
  TMimeContentType ct("multipart/" + subtype);
  ct.sparamvalue("protocol", protocol);
  // The parameter takes the form "pgp-sha256". When the algorithm could not be found out it is
  // left out altogether.
  if (!micalg.empty()) ct.sparamvalue("micalg", "pgp-" + lower437(micalg));
  hd.boundary = mimecreatemultipartboundary(boundseed);
  ct.sboundary(hd.boundary);
  hd.mime.ctype = ct.gasstring();
  hd.mime.encoding = TMimeEncoding::MimeEncoding7Bit;
  // These fields described the content, which now carries them in the header of its own inner
  // part.
  hd.mime.disposition.clear();
  hd.mime.description.clear();
  hd.mime.cid.clear();
  hd.charset.clear();
  hd.x_charset.clear();
}

namespace {

// Builds the complete MIME entity, header fields and body, so that type, encoding and description
// are encrypted or signed together with the content.
std::string innerpart(TStream& data, THeader& hd)
{
  TMemoryStream m;
  mimewritetype(m, hd);
  return m.data() + streamtext(data);
}

}  // namespace

bool pgp_mimeencodestream(std::unique_ptr<TStream>& data, THeader& hd, const std::string& remoteuserid,
                          PgpMarks& marks)
{
  const PgpVersion v = pgpversionof(pgpversion);
  PgpArgs a;
  a.rid = remoteuserid.empty() ? hd.GetFirstEmpfaenger() : remoteuserid;
  if (a.rid.find('/') != std::string::npos) a.rid.clear();
  if (!recipientkeyusable(v, a.rid, hd.GetFirstEmpfaenger())) return false;
  const std::optional<std::string> out = runop(v, PgpOp::mimeencrypt, a, innerpart(*data, hd));
  if (!out) {
    rfehler(kErrNoOutput);
    return false;
  }
  mimenewtype(hd, "encrypted", "application/pgp-encrypted", "", hd.GetFirstEmpfaenger());
  const std::string b = hd.boundary;
  // PGP/MIME asks for exactly two parts in this order: a control part with the version and then
  // the encrypted data as octet-stream. The boundary with "--" at its end closes the message.
  std::string body = "--" + b + "\r\nContent-Type: application/pgp-encrypted\r\n\r\nVersion: 1\r\n\r\n--" + b +
                     "\r\nContent-Type: application/octet-stream\r\n\r\n" + bodyofoutput(*out) + "\r\n--" + b +
                     "--\r\n";
  data = memorystream(body);
  data->seek(0, soFromEnd);
  hd.pgpflags |= fPGP_encoded;
  marks.encrypted = true;
  return true;
}

bool pgp_mimesignstream(std::unique_ptr<TStream>& data, THeader& hd, PgpMarks& marks)
{
  const PgpVersion v = pgpversionof(pgpversion);
  // The signed entity in canonical form, CR LF line ends, and sent so: a
  // part with bare LF (an attached text file) would be signed in a form
  // no receiver sees.
  const std::string inner = crlf(innerpart(*data, hd));
  // No recipient, text option or charset is passed: a detached signature covers the bytes of inner
  // as they stand.
  const std::optional<std::string> out = runop(v, PgpOp::mimesign, PgpArgs{}, inner);
  if (!out) {
    rfehler(kErrNoOutput);
    return false;
  }
  const std::string sig = bodyofoutput(*out);
  mimenewtype(hd, "signed", "application/pgp-signature", pgp_micalg(sig), hd.GetFirstEmpfaenger());
  const std::string b = hd.boundary;
  // The very string that was signed is inserted, since a single changed byte would break the
  // signature. The CR LF before the next boundary belongs to the boundary by the rules of MIME and
  // is not part of the signed data.
  std::string body = "--" + b + "\r\n" + inner + "\r\n--" + b + "\r\nContent-Type: application/pgp-signature\r\n\r\n" +
                     sig;
  // A boundary has to begin on a new line; the line end is added only when the signature does not
  // bring its own.
  if (!sig.empty() && sig.back() != '\n') body += "\r\n";
  body += "--" + b + "--\r\n";
  data = memorystream(body);
  data->seek(0, soFromEnd);
  marks.signed_ = true;
  return true;
}

// Returns one field more than there are separators, empty ones included: "a::b" gives "a", "" and
// "b", and an empty line gives one empty field, so f[0] always exists. The views point into line
// and must not outlive it.
std::vector<std::string_view> fieldsof(std::string_view line, char sep)
{
  std::vector<std::string_view> f;
  for (std::size_t p = 0;;) {
    const std::size_t c = line.find(sep, p);
    f.push_back(line.substr(p, c == std::string_view::npos ? std::string_view::npos : c - p));
    if (c == std::string_view::npos) return f;
    p = c + 1;
  }
}

// Reads GnuPG's colon listing line by line. A "pub" line opens a key, and the lines after it add
// to the last key opened; lines of other kinds are ignored, as are "uid" and "fpr" lines before
// the first key.
std::vector<GpgKey> gpgkeysof(std::string_view colons)
{
  std::vector<GpgKey> keys;
  // Set by "pub" and cleared by "sub" or the first fingerprint, so that only the primary key's
  // fingerprint is stored and a subkey's does not overwrite it.
  bool wantfpr = false;
  for (std::size_t pos = 0; pos < colons.size();) {
    std::size_t e = colons.find('\n', pos);
    if (e == std::string_view::npos) e = colons.size();
    std::string_view line = colons.substr(pos, e - pos);
    pos = e + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> f = fieldsof(line, ':');
    if (f[0] == "pub") {
      keys.emplace_back();
      if (f.size() > 1 && !f[1].empty()) keys.back().validity = f[1][0];
      if (f.size() > 11) keys.back().caps = std::string(f[11]);
      wantfpr = true;
    } else if (f[0] == "sub") {
      wantfpr = false;
    } else if (f[0] == "fpr" && wantfpr && !keys.empty() && f.size() > 9) {
      keys.back().fpr = std::string(f[9]);
      wantfpr = false;
    } else if (f[0] == "uid" && !keys.empty() && f.size() > 9) {
      GpgKey::Uid u;
      // f[1] can be read without a check of its own because the branch requires more than nine
      // fields. A user id without a validity gets '-'.
      u.validity = f[1].empty() ? '-' : f[1][0];
      // Colons and control bytes come as \xHH.
      const std::string_view t = f[9];
      for (std::size_t i = 0; i < t.size(); ++i) {
        // Both hex digits must lie within the text, otherwise the backslash is copied like any
        // other character. In "a\x3ab" the digits 3a give a colon, i skips to the last digit and
        // the result is "a:b".
        if (t[i] == '\\' && i + 3 < t.size() && t[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(t[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(t[i + 3]))) {
          u.text += static_cast<char>(std::stoi(std::string(t.substr(i + 2, 2)), nullptr, 16));
          i += 3;
        } else {
          u.text += t[i];
        }
      }
      keys.back().uids.push_back(std::move(u));
    }
  }
  return keys;
}

namespace {

std::vector<GpgKey> listgpg(PgpOp op, PgpArgs a)
{
  const PgpVersion v = pgpversionof(pgpversion);
  PgpWorkDir wd;
  // An empty list can mean another PGP version, a refused name, a failed run or simply no matching
  // key; callers cannot tell these apart.
  if (!wd.ok() || v != PgpVersion::gnupg) return {};
  a.out = wd.path("PGP_KEYS");
  const std::optional<PgpCommand> c = pgpcommand(v, op, a);
  if (!c) return {};
  const KeepBool wait(pgp_waitkey, false);
  runpgpcommand(v, *c);
  const std::optional<std::string> out = wd.read(c->outfile);
  return out ? gpgkeysof(*out) : std::vector<GpgKey>{};
}

}  // namespace

std::vector<GpgKey> gpgringkeys(const std::string& name)
{
  PgpArgs a;
  a.rid = name;
  return listgpg(PgpOp::listkeys, a);
}

// Lists the keys in a file without importing them; no recipient is set, as the file alone decides
// what is shown.
std::vector<GpgKey> gpgfilekeys(const std::string& keyfile)
{
  PgpArgs a;
  a.in = keyfile;
  return listgpg(PgpOp::showkeys, a);
}

bool pgpcanencryptto(const std::string& name)
{
  if (pgpversionof(pgpversion) != PgpVersion::gnupg) return true;
  // In the capability field GnuPG uses capital letters for what the key as a whole can do now, and
  // small ones for the primary key alone. So "scESC" will do and "scSC" will not. One fitting key
  // among several is enough.
  for (const GpgKey& k : gpgringkeys(keyselector(name)))
    if (k.caps.find('E') != std::string::npos) return true;
  return false;
}

std::string mailaddressof(std::string_view s)
{
  std::string_view a = s;
  // The last "<" counts, so brackets inside a display name do no harm. Without a bracketed address
  // the first word is taken, up to a blank or "(". The result is in lower case for comparison and,
  // unlike in keyselector, need not contain an "@".
  const std::size_t lt = s.rfind('<');
  if (lt != std::string_view::npos && s.find('>', lt) != std::string_view::npos) {
    a = s.substr(lt + 1, s.find('>', lt) - lt - 1);
  } else {
    a = s.substr(0, s.find_first_of(" \t("));
  }
  return lower437(trim(a));
}

// Finds the hash algorithm of an armored signature, from a "Hash:" line if there is one, otherwise
// from the signature packet itself. Every problem on the way is thrown, logged at the end and
// answered with an empty string, upon which mimenewtype leaves out micalg.
std::string pgp_micalg(std::string_view armored)
{
  std::string found;
  try {
    std::vector<std::string> lines;
    // The comparison is <= so that text ending in a line feed yields a final empty line.
    for (std::size_t pos = 0; pos <= armored.size();) {
      std::size_t e = armored.find('\n', pos);
      if (e == std::string_view::npos) e = armored.size();
      lines.push_back(trim(armored.substr(pos, e - pos)));
      pos = e + 1;
    }
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "-----BEGIN PGP SIGNATURE-----") ++i;
    if (i == lines.size()) throw std::runtime_error("no signature");
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
      found += lines[i] + " ";
      // With several algorithms listed the first is taken: "Hash: SHA256, SHA1" gives "sha256".
      if (upper437(lines[i].substr(0, 5)) == "HASH:") {
        const std::string h = lines[i].substr(5);
        return lower437(trim(h.substr(0, h.find(','))));
      }
    }
    if (i == lines.size()) throw std::runtime_error("no armor end");
    std::string b64;
    // Collects the base64 lines up to the checksum line, which begins with "=", or the closing
    // line, which begins with "-".
    for (++i; i < lines.size() && !lines[i].empty() && lines[i][0] != '=' && lines[i][0] != '-'; ++i) b64 += lines[i];
    const std::string p = decodebase64(b64);
    std::size_t k = 0;
    // Reads the next byte of the packet and throws at its end, so truncated data cannot lead to a
    // read beyond the string.
    auto byte = [&]() -> unsigned {
      if (k >= p.size()) throw std::runtime_error("packet cut short");
      return static_cast<unsigned char>(p[k++]);
    };
    const unsigned tag = byte();
    if (!(tag & 0x80)) throw std::runtime_error("no packet");
    // Without bit 6 the packet has the old format: the type is in bits 2 to 5 and the low two bits
    // choose the size of the length field. The tag 0x88 gives type 2, a signature, and one length
    // byte. The length itself is skipped, not checked.
    if (!(tag & 0x40)) {
      if (((tag >> 2) & 15) != 2) throw std::runtime_error("no signature packet");
      static const int lenbytes[] = {1, 2, 4, 0};
      for (int n = lenbytes[tag & 3]; n > 0; --n) byte();
    } else {
      // The new format has the type in the low six bits, so 0xC2 is a signature. The first length
      // byte tells how many follow: none below 192, one from 192 to 223, four for 255. Values from
      // 224 to 254 announce a body in pieces, which is not handled.
      if ((tag & 63) != 2) throw std::runtime_error("no signature packet");
      const unsigned l = byte();
      if (l == 255) {
        for (int n = 0; n < 4; ++n) byte();
      } else if (l >= 224) {
        throw std::runtime_error("partial body length");
      } else if (l >= 192) {
        byte();
      }
    }
    const unsigned version = byte();
    unsigned hash = 0;
    if (version == 3) {
      // A version 3 signature states five hashed bytes. Skipped after that are the type and time
      // (5 bytes), the key id (8) and the public key algorithm (1), 14 in all; the hash algorithm
      // is next.
      if (byte() != 5) throw std::runtime_error("bad v3 signature");
      for (int n = 0; n < 14; ++n) byte();
      hash = byte();
    } else if (version == 4) {
      // In version 4 only the signature type and the public key algorithm stand before the hash
      // algorithm.
      byte();
      byte();
      hash = byte();
    } else {
      throw std::runtime_error("signature version " + std::to_string(version));
    }
    // Indexed by the OpenPGP number of the hash algorithm, so the order must not change: 8 is
    // SHA256. Null entries and numbers from 12 on are rejected below.
    static const char* const names[] = {nullptr, "MD5", "SHA1", "RIPEMD160", nullptr, "MD2", "TIGER192",
                                        "HAVAL-5-160", "SHA256", "SHA384", "SHA512", "SHA224"};
    if (hash >= std::size(names) || names[hash] == nullptr)
      throw std::runtime_error("hash algorithm " + std::to_string(hash));
    return lower437(names[hash]);
  } catch (const std::exception& e) {
    debuglog(kBadge, "MimeSignStream exception " + found + " " + e.what(), 2);
  }
  return {};
}

}  // namespace dunrik::send
