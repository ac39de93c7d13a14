// The unsent messages.
#include "browser/unsentlist.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "dwlib/stream.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "msgbase/boards.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "msgformat/zconnect_reader.h"
#include "platform/path.h"

namespace dunrik {

// Finds the stored copies of messages waiting in buffer files and opens them as a marked list.
// Control runs from zeige_unversandt through markunsent, which empties the mark list and passes
// the files of outgoingbuffers to readbuffer; that walks the headers, derives a mailbox code and
// lets markcopy search the message table. The search depends on index 1 of mbase, which readbuffer
// selects. uvs_active is set just while the list is open and blocks a nested call.
bool uvs_active = false;

namespace {

constexpr int kErrNotFound = 426;
constexpr int kErrDamaged = 427;
constexpr int kNoneUnsent = 458;

std::string lowerstr(std::string s)
{
  // The unsigned char parameter matters: std::tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The board or mailbox code of the message's first recipient; empty when
// the board or user is unknown.
std::string mailbox(const THeader& hd, const std::string& server)
{
  std::string empf = hd.empfaenger.empty() ? std::string() : hd.empfaenger.front();
  if (empf.find('@') == std::string::npos && (!ntisznetz(hd.netztyp) || (!empf.empty() && empf[0] == '/'))) {
    return seekboardname("A" + empf) ? mbrettd('A', bbase) : std::string();
  }
  if (empf.find('@') == std::string::npos) empf += "@" + server + ".ZER";
  return seekuser(empf) ? mbrettd('U', ubase) : std::string();
}

bool matches(const THeader& hd)
{
  const int32_t uv = dbreadintn(mbase, mb_unversandt);
  // Bit 0 of the unsent field must be set, and subject and message id must agree, before sizes are
  // compared at all.
  if (!(uv & 1) || !eq_betreff(hd.betreff) || dbreadstrn(mbase, mb_msgid) != formmsgid(hd.msgid)) return false;
  // Coded, signed and binary messages are stored in another size.
  return dbreadintn(mbase, mb_groesse) == hd.groesse || dbreadintn(mbase, mb_typ) == 'B' || (uv & 4) ||
         (dbreadintn(mbase, mb_netztyp) & 0x4000);
}

// Marks the newest unmarked stored copy in the mailbox; false when there
// is none.
bool markcopy(const std::string& code, const THeader& hd)
{
  // The 0xff byte seeks behind the mailbox's last entry, so one step back reaches its newest
  // message. At the end of the table the last record takes that place.
  dbseek(mbase, 1, code + '\xff');
  if (dbeof(mbase))
    dbgoend(mbase);
  else
    dbskip(mbase, -1);
  // Copies already marked are passed over, so two equal buffered messages mark two different
  // records.
  for (; !dbbof(mbase) && !dbeof(mbase) && dbreadstrn(mbase, mb_brett) == code; dbskip(mbase, -1))
    if (matches(hd) && !msgmarked()) {
      msgaddmark();
      return true;
    }
  return false;
}

// One buffer file; false when it was damaged.
bool readbuffer(const std::string& file, bool crash)
{
  const std::string name = std::filesystem::path(file).filename().string();
  const std::string stem = name.substr(0, name.find('.'));
  std::string server;
  bool zconnect = true;
  if (crash) {
    // The name holds net and node as four hex digits each: "00F50010" gives 245/16. The min keeps
    // substr from throwing on a stem shorter than four characters.
    server = strs(hexval(stem.substr(0, 4))) + "/" + strs(hexval(stem.substr(std::min<std::size_t>(4, stem.size()), 4)));
  } else {
    server = file_box(nullptr, stem);
    zconnect = ntzconnect(ntboxnetztyp(server));
  }
  dbsetindex(mbase, 1);
  std::unique_ptr<TFileStream> f;
  try {
    f = std::make_unique<TFileStream>(file, fmOpenRead);
  } catch (const std::exception& e) {
    debuglog("dw4o", name + ": " + e.what(), 2);
    // A file that cannot be opened is logged and skipped; it does not count as damaged.
    return true;
  }
  const int64_t fs = f->size();
  int64_t adr = 0;
  while (adr < fs) {
    THeader hd;
    int64_t size = 0;
    bool ok = true;
    try {
      f->setposition(adr);
      makeheader(zconnect, *f, 1, size, hd, ok, false, true);
    } catch (const std::exception& e) {
      debuglog("dw4o", name + ": " + e.what(), 2);
      ok = false;
    }
    // A header without length could leave adr where it is and loop forever, and a negative body
    // size would lead backwards. The rest of the file is given up, while marks already set remain.
    if (!ok || size <= 0 || hd.groesse < 0) {
      rfehler1(kErrDamaged, server);
      return false;
    }
    const std::string code = mailbox(hd, server);
    // A message without a stored copy is reported, but the walk continues with the next one.
    if (code.empty() || !markcopy(code, hd)) rfehler(kErrNotFound);
    // Header plus body: a 300-byte header with a 1200-byte body moves adr on by 1500.
    adr += size + hd.groesse;
  }
  return true;
}

}  // namespace

std::vector<std::string> outgoingbuffers(bool crash)
{
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dospath(ownpath), ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string n = lowerstr(e.path().filename().string());
    // Comparing the dot too keeps ".epp" files out of the ".pp" list.
    if (n.size() > 3 && n.compare(n.size() - 3, 3, crash ? ".cp" : ".pp") == 0) r.push_back(e.path().string());
  }
  std::sort(r.begin(), r.end());
  return r;
}

void markunsent()
{
  debuglog("dw4o", "Searching for " + dospath(ownpath) + "/*.PP", 4);
  KeepIndex keep(mbase);
  marked.clear();
  moment();
  // The destructor closes the waiting box even when an exception leaves the function.
  struct Close {
    ~Close() { closebox(); }
  } close;
  for (const bool crash : {false, true})
    for (const std::string& file : outgoingbuffers(crash)) readbuffer(file, crash);
}

void zeige_unversandt()
{
  if (uvs_active) return;
  markunsent();
  if (marked.empty()) {
    hinweis(getres(kNoneUnsent));
  } else {
    bs.markunversandt = true;
    uvs_active = true;
    // Resets the flag when select returns or throws; otherwise the list could not be opened again.
    struct Clear {
      ~Clear() { uvs_active = false; }
    } clear;
    select(kViewMarked);
  }
  aufbau = true;
}

void installunsentlist()
{
  installbrowsercommand("zeige_unversandt", [](View&, const CmdArgs&) { zeige_unversandt(); });
}

}  // namespace dunrik
