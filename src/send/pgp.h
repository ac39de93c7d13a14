// The PGP program interface: the one place that knows the external OpenPGP
// programs (PGP 2.6.x, PGP 5.x, PGP 6.5.x and GnuPG), finds them, builds
// their command lines, keeps the PGP log and the exported own key, and
// wraps a body being sent into inline PGP or PGP/MIME.
//
// The program never does OpenPGP itself: it writes an input file into a
// private working directory of its own (0700, files 0600, removed with
// everything in it when the operation ends, whichever way), runs the
// program through the shell with an output file name and judges by
// whether that file appeared.
//
// No value is put on a command line: the line refers to each (a file
// name, a user id) in the program's environment, so that each is one word
// to the shell; a user id holding a double quote, or one that would be an
// option, is never used (the operation does not run).
// Pass phrases stay off command lines: GnuPG asks its agent, and where an
// older program takes one on its command line, the line names the
// environment variable ("$PASSPHRASE") instead of its value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shellsubst.h"

namespace dunrik {
class TStream;
class THeader;
}  // namespace dunrik

namespace dunrik::send {

enum class PgpVersion { v26, v5, gnupg, other };
// "2.6.x", "5.x" and "GnuPG" (letter case ignored); anything else is the
// 6.5.x rules.
PgpVersion pgpversionof(std::string_view setting);

// verifydetached checks in against the detached signature in sig; only
// GnuPG has a command for it (the others get none).
enum class PgpOp {
  encrypt,
  sign,
  encryptsign,
  mimeencrypt,
  mimesign,
  decrypt,
  verifydetached,
  listkeys,  // GnuPG: the keys of the ring that rid names, in colon form
  showkeys,  // GnuPG: the keys of the key file in, in colon form, not imported
  exportkey,
  importkey,
  editkey,
  removeuid
};

// Which program runs a command: pgp (PGP 2.6.x and 6.5.x), one of the
// four PGP 5 programs, or gpg.
enum class PgpProgram { pgp, pgpe, pgps, pgpv, pgpk, gpg };
std::string pgpprogramname(PgpProgram p);  // "pgp", "pgpe", ..., "gpg"

// The values a command line is made of. Files are Linux paths.
struct PgpArgs {
  std::string in, out;  // input and output file (the key file for the key rows)
  std::string sig;      // the detached signature of verifydetached
  std::string rid;      // the recipient's user id, raw (empty: none)
  std::string t;        // text and charset options (pgptextoptions)
  bool textbody = true; // GnuPG signs a text body clear
  bool passphrase = false;  // decrypting with $PASSPHRASE set
  std::string status;   // GnuPG checks: the file its status lines go to
};

struct PgpCommand {
  PgpProgram program = PgpProgram::pgp;
  std::string par;      // the argument text
  std::string outfile;  // where the output is expected
  // The environment variables par refers to ("${DUNRIK_PGPIN}") and their
  // values; runpgpcommand hands them to the program.
  std::vector<std::pair<std::string, std::string>> values = {};
  // The key editor and the removal of the own id ask the user; every
  // other GnuPG run is in batch mode and never reads the terminal.
  bool interactive = false;
};

// A user id fit for a program's argument: an id enclosed in double quotes
// loses them. Empty for an id that holds a double quote anywhere else or
// begins with "-" (an option of the program): it must not be used.
std::optional<std::string> idform(std::string_view s);

// The name that picks a key by its exact mail address: "<addr>" for an
// address, also for "Name <addr>" and "addr (Name)"; a key id, a
// fingerprint or a name without address as it is. The programs match a
// bare address anywhere in a user id ("ina@..." picks the key of
// "nina@..."); in angle brackets only the whole address matches.
std::string keyselector(std::string_view id);

// The command of op for version v; empty when a user id cannot be placed
// (an id holding a double quote). The recipient and the own user id
// (pgp_userid) go through keyselector. Reads pgp_gpgencodingoptions.
std::optional<PgpCommand> pgpcommand(PgpVersion v, PgpOp op, const PgpArgs& a);

// The option text of a body for the inline operations: for a text body
// the version's text switch, else its binary switch.
std::string pgptextoptions(PgpVersion v, bool text);

// The full command line that runs p with par: the program found (a batch
// script "dpgp" or "dgpg" in the current directory first, for PGP 2.6.x,
// 6.5.x and GnuPG; then along PGPPATH, then PATH; its path in values), the
// batch switches of the version, then par. Empty when the program is not
// found.
std::string pgpcommandline(PgpVersion v, PgpProgram p, const std::string& par, CommandValues& values);

// Runs the command (after the error box of its kind when the program is
// not found): the exit code, or -1 when nothing ran. GnuPG runs that are
// not interactive get "--batch --no-tty" and no standard input; a pass
// phrase is asked by its agent, on the terminal GPG_TTY names.
long runpgpcommand(PgpVersion v, const PgpCommand& c);

// Appends one line "dd.mm.yy hh:nn:ss  s" to "PGP.LOG" in logpath; an
// error loses the line silently.
void logpgp(const std::string& s);

// Refreshes "PGP-KEY.BIN" (the program directory) from the key ring when
// PGP is in use, an own user id is set and the ring is newer: for GnuPG
// the ring is pubring.kbx or pubring.gpg in $GNUPGHOME (else ~/.gnupg),
// for the others "PUBRING.PGP" along PGPPATH. True when the file was
// exported anew.
bool updatekeyfile();

// One of the first n bytes below 9.
bool testbin(const void* data, std::size_t n);

// What an operation did to the message record: the copy went out
// encrypted (bit 4 of "unversandt"), the message was signed (bit 0x4000 of
// "Netztyp").
struct PgpMarks {
  bool encrypted = false;
  bool signed_ = false;
};

// Inline PGP: encrypts and/or signs data (positioned anywhere; read from
// its start) for the recipient remoteuserid (empty: the header's first
// recipient; a board gets none) and puts the armored result in its place.
// fido_origin (beginning with a line break, or empty) stays outside the
// signed text and is appended again. The header is changed to describe
// the new body. False when no output came (error 3002 shown), or, with
// GnuPG, when its ring holds no key that can encrypt for the recipient's
// exact address (error 3014 naming the recipient, nothing run): data and
// header stay as they were.
bool pgp_encodestream(std::unique_ptr<TStream>& data, THeader& hd, const std::string& remoteuserid, bool encode,
                      bool sign, const std::string& fido_origin, PgpMarks& marks);

// PGP/MIME: data becomes a multipart/encrypted or multipart/signed body
// around the inner part the header describes, positioned at its end.
// False (error 3002, or 3014 as above) when no output came; data and
// header stay.
bool pgp_mimeencodestream(std::unique_ptr<TStream>& data, THeader& hd, const std::string& remoteuserid,
                          PgpMarks& marks);
bool pgp_mimesignstream(std::unique_ptr<TStream>& data, THeader& hd, PgpMarks& marks);

// The headers of the inner part and the empty line after them.
void mimewritetype(TStream& os, THeader& hd);
// Makes the header describe a new multipart body "multipart/" + subtype.
void mimenewtype(THeader& hd, const std::string& subtype, const std::string& protocol, const std::string& micalg,
                 const std::string& boundseed);

// One key of GnuPG's colon listing: its primary fingerprint and its user
// ids, each with GnuPG's validity letter ('u', 'f', 'm', 'q', '-', 'n',
// 'e', 'r', ...).
struct GpgKey {
  std::string fpr;
  char validity = '-';  // of the key as a whole
  std::string caps;     // its capabilities; capitals: usable ("E": can encrypt)
  struct Uid {
    char validity = '-';
    std::string text;
  };
  std::vector<Uid> uids;
};
std::vector<GpgKey> gpgkeysof(std::string_view colons);
// The fields of a line between separators (views into line).
std::vector<std::string_view> fieldsof(std::string_view line, char sep);
// The keys of the ring that name (a fingerprint or "<address>") selects;
// the keys a key file holds. Empty for versions other than GnuPG and when
// nothing could be listed.
std::vector<GpgKey> gpgringkeys(const std::string& name);
std::vector<GpgKey> gpgfilekeys(const std::string& keyfile);
// Whether the program can encrypt for name (keyselector applies): with
// GnuPG a key of its ring that name selects can encrypt; the other
// versions cannot be asked and count as able.
bool pgpcanencryptto(const std::string& name);
// The mail address of "Name <addr>", "addr (Name)" or "addr", lower case.
std::string mailaddressof(std::string_view s);

// The hash of an armored detached signature, lower case ("sha256"), from
// its "Hash:" armor header or its first packet; empty when it cannot be
// told.
std::string pgp_micalg(std::string_view armored);

}  // namespace dunrik::send
