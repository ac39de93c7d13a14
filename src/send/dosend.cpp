/*
 * Carries a message from a send request into the message base and the outgoing buffer of its
 * server. dosend builds a SendRun, whose run collects the first part and loops over the copy
 * groups: route finds the server, dialog settles what to do, send builds, stores and queues.
 * Recipients, server and net type sit in the shared sendstate, the rest in the run. The order
 * inside send matters: the text is stored before it is coded for the buffer, and later marks and
 * failures refer back to the rows just stored. A guard in dosend resets the shared state at the
 * end.
 */
#include "send/dosend.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <fcntl.h>

#include "app/boxpar.h"
#include "app/files.h"
#include "app/language.h"
#include "app/lastmsg.h"
#include "app/boxes.h"
#include "app/startchecks.h"
#include "app/startup.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/filterstream.h"
#include "dwlib/stream.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/extract.h"
#include "msgbase/handles.h"
#include "msgbase/headerview.h"
#include "msgbase/marks.h"
#include "msgbase/quote.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/templates.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "msgformat/mimeheadervalue.h"
#include "msgformat/nettype.h"
#include "nodelist/fidorequest.h"
#include "nodelist/nodelookup.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "send/addresscheck.h"
#include "send/cipher.h"
#include "send/copygroups.h"
#include "send/copylist.h"
#include "send/deferred.h"
#include "send/senddialog.h"
#include "send/mimewrite.h"
#include "send/msgid.h"
#include "send/pgp.h"
#include "send/sendchecks.h"
#include "send/sendfields.h"
#include "nodelist/nodelistcfg.h"
#include "send/upcalls.h"
#include "send/signature.h"
#include "ui/buttons.h"

namespace dunrik::send {

namespace {

// The copy list's state back to its start values after a send (fidoto
// becomes the "all" name).
void endsend()
{
  // The box, netztyp and ccpending members are not touched here; run and route set them afresh at
  // the start of the next send.
  SendState& s = sendstate;
  s.forcebox.clear();
  s.sendempflist.clear();
  s.cc_anz = 0;
  s.cc_count = 0;
  s.verteiler = false;
  s.firststart = true;
  cc_reset();
  fidoto = brettalle;
}

const char* const kBadge = "dwsendmessage";
void log(const std::string& s) { debuglog(kBadge, s, 4); }

constexpr int kErrUnknownBox = 607;
constexpr int kErrNoBinary = 609;
constexpr int kErrEmpty = 602;
constexpr int kErrNoPart = 2254;
// The buffer, or the stored copy, could not be written; the text is kept
// (1302 and 1303: it could not be kept).
constexpr int kErrNotQueued = 1300;
constexpr int kErrNotStored = 1301;
constexpr int kErrBoardGone = 639;
constexpr int kAskUnsigned = 3101;
constexpr int kErrNoCodePassword = 3015;
constexpr int kErrCodingOff = 3016;
constexpr int kProgressText = 610;
constexpr int kTitleText = 611;


// PMLIMITS row of a net type, -1 for none.
int pmlimitrow(std::uint8_t nt)
{
  // The row is the first index into pmlimits, used by setlocalpm. The RFC types are tested as a
  // family in the default branch, so a type listed above takes its own row first.
  switch (nt) {
    case nt_znetz:
    case nt_zconnect: return 0;
    case nt_fido: return 1;
    case nt_maus: return 3;
    case nt_magicnet: return 4;
    case nt_quickmail:
    case nt_gsmailbox: return 5;
    default: return ntrfc(nt) ? 2 : -1;
  }
}

bool endswith(const std::string& s, const std::string& tail, bool nocase)
{
  if (tail.size() > s.size()) return false;
  const std::string end = s.substr(s.size() - tail.size());
  return nocase ? upper437(end) == upper437(tail) : end == tail;
}

// Shifts ASCII letters by 13 places and wraps at 26: 'n' is 13, 13 + 13 is 26, and 26 % 26 gives
// 'a'. Other bytes, umlauts and line ends included, stay as they are, so the length does not
// change and a second pass restores the text.
std::string rot13(std::string s)
{
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
  }
  return s;
}

// An open file that is cut back to the size it had when it was opened,
// unless the append is committed: a failed append leaves the buffer as it
// was, so no truncated entry blocks the messages behind it.
class BufferAppend {
 public:
  explicit BufferAppend(const std::string& fn) : fn_(fn)
  {
    // The file is created when missing, and its length at this moment is the point a failed append
    // goes back to. errno is saved before close, which could change it; a failed seek leaves fd_
    // at -1, so ok() reports it like a failed open.
    const std::string p = dospath(fn);
    fd_ = fileenv().open(p, O_RDWR | O_CREAT, 0600);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    start_ = fileenv().size(fd_);
    if (start_ < 0 || fileenv().seek(fd_, start_, SEEK_SET) < 0) {
      error_ = errno;
      fileenv().close(fd_);
      fd_ = -1;
    }
  }
  ~BufferAppend()
  {
    if (fd_ < 0) return;
    // Runs on each way out of the scope, also when a stream throws halfway through an entry. The
    // cut has to come before the close because it works on the open descriptor.
    if (!committed_) fileenv().truncate(fd_, start_);
    fileenv().close(fd_);
  }
  BufferAppend(const BufferAppend&) = delete;
  BufferAppend& operator=(const BufferAppend&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The data is on the disk; false when that failed.
  bool commit()
  {
    // The sync comes before the flag: a disk that turns out full only when the data is flushed
    // still leaves committed_ false, and the destructor cuts the entry off.
    if (fileenv().sync(fd_) != 0) {
      error_ = errno;
      return false;
    }
    committed_ = true;
    return true;
  }
  // The errno of the open or the sync that failed, 0 for none.
  int error() const { return error_; }

 private:
  std::string fn_;
  int error_ = 0;
  int fd_ = -1;
  std::int64_t start_ = 0;
  bool committed_ = false;
};

// A file and why it could not be written, for the box that says so.
std::string failedat(const std::string& fn, int err)
{
  // When no errno was recorded, code 101 stands in, so the box has a cause to show in either case.
  return fn + " (" + boxes::ioerror(err != 0 ? doserror(err) : 101, getres(102)) + ")";
}

class SendRun;
// The send that currentsend, runloadboxdata and runsetlocalpm reach from outside. dosend sets it
// and puts the previous value back, so a send started within another one returns to the outer run.
SendRun* running = nullptr;

// One send: the procedure state its steps share.
class SendRun : public SendRunView {
 public:
  explicit SendRun(const SendRequest& a)
      : is_temp_(a.is_temp), is_file_(a.is_file), edit_(a.edit), sendbox_(a.sendbox),
        betreffbox_(a.betreffbox), signat_(a.signat)
  {
    // The request is copied, and the run changes its copy freely while the caller's stays as it
    // was. Without a reference beznet becomes -1, which makes store skip the whole reference step.
    req = a;
    if (req.bezug.empty()) req.beznet = -1;
    binary = a.binary;
    sendflags = a.sendflags;
    datei = a.datei;
    betreff = a.betreff;
    sendstate.empfaenger = a.empfaenger;
    sendstate.pm = a.pm;
    sendstate.forcebox = a.forcebox;
    sendstate.sendempflist = a.sendempflist;
    // sdata must point at something from here on, since every step reads it without a test. It
    // points into req, so req.sdata must not be replaced while the run lives; orghdp is a bare
    // pointer to a header that orghd owns.
    if (!req.sdata) req.sdata.emplace();
    if (a.orghd) req.sdata->orghdp = a.orghd.get();
    sdata = &*req.sdata;
  }

  bool run();
  void loadboxdata(const std::string& boxname) override;
  void setlocalpm() override;
  void setebkennung() override;
  std::string sigfilename() const override { return flohnesig ? std::string() : sigfile_.file(); }
  void addmessagepart(const std::string& fn, bool temp) override
  {
    send::addmessagepart(parts, fn, temp, false, context());
  }
  bool getsize() override;
  void calc_hdsize() override;

 private:
  // What a step tells run: next goes on, end leaves with the result reached so far, restart goes
  // back to route with the changed recipient or board, fail returns false whatever earlier groups
  // achieved.
  enum class Step { next, end, restart, fail };

  Step route();
  Step dialog();
  Step send();
  void getorigbox();
  void getxref();
  std::string getbrettuserpollbox();
  std::string fidoabsadr() const;
  void sendmbox();
  bool makebody();
  void makeheader();
  bool store();
  void dropgroup();
  void notqueued(int error, const std::string& where);
  void closeprogress();
  bool appendbuffer(std::string& where);
  bool encodeforbuffer();
  bool sendunsigned();
  bool refuseplain();
  void setmarks(const PgpMarks& m);
  bool maycrash() const { return sendstate.pm && ntisfido(sendstate.netztyp); }
  std::string crashadr(bool shrink);
  PartContext context() const { return {sdata->orghdp, sigfile_.file(), sendstate.netztyp, docode}; }

  // the arguments
  bool is_temp_, is_file_, edit_, sendbox_, betreffbox_;
  std::string signat_;

  // the route and the server
  std::string origbox_, brett_;
  // empfneu_ says the recipient has no record yet; route sets it and send creates the record.
  // _verteiler_ is set for a distribution list and for each group after the first, and takes part
  // in choosing the keep flag in store.
  bool empfneu_ = false, _verteiler_ = false;
  std::string boxfile_, username_, pointname_, email_, domain_, fqdn_, realname_, fidoname_, mapsname_;
  bool aliaspt_ = false, nomids_ = false, nobox_ = false;
  // altadr_ is the address a board's group prescribes and replaces the computed one in fidoabsadr;
  // passwd_ is the user's key for the ciphers. Both depend on the recipient and are set anew by
  // route.
  std::string altadr_, passwd_;
  bool parken_ = false;
  bool groupfound_ = false;

  // body and header
  Signature sigfile_;
  THeader hdp_;
  // The body of the current group. makebody opens it, store copies it into the base, and
  // encodeforbuffer and appendbuffer may then replace it by a coded form. Each reader has to set
  // the position back to 0 first.
  std::unique_ptr<TStream> s1_;
  std::string fo_;  // the Fido origin at the end of a one-part body
  std::int32_t sendedat_ = 0;
  // Size of the copy group with the main recipient counted: 3 means empfaenger plus cc[1] and
  // cc[2]. 0 means there is no group.
  std::int32_t msgcpanz_ = 0;
  bool boxopen_ = false;
  std::vector<std::int32_t> newrecs_;  // MSGS rows of this group
  bool groupsent_ = false;             // the group is stored, and queued unless stored only
  bool textkept_ = false;              // the text is kept as the last message
};

bool SendRun::run()
{
  SendState& s = sendstate;
  log("----- DoSend, begin, empfaenger:" + s.empfaenger + ",datei:" + datei);
  log("----- DoSend, begin, sendFlags:" + std::to_string(sendflags));
  bool result = false;
  // Until loadboxdata has read the chosen server, the net type of the original message holds; the
  // context for the first part, taken just below, already depends on it.
  sendstate.netztyp = sdata->onetztyp;

  // The first part.
  const PartContext ctx0 = context();
  // Flag 8 extracts the current message as a quote into datei and takes its references along. With
  // 0x2000 no part is added here. Otherwise an existing datei becomes a file part or a text part,
  // and without one the parts stay empty until the editor or send supplies something.
  if (sendflags & 8) {
    log("DoSend, calling ExtractSetMimePart");
    extract_msg(3, req.force_quotemsk.empty() ? quoteschab(s.pm) : req.force_quotemsk, datei, false, 1);
    sdata->quotestr = qchar;
    getxref();
    partsex = true;
    send::addmessagepart(parts, datei, true, true, ctx0);
  } else if (sendflags & 0x2000) {
    log("DoSend, sendFlags and sendMPart<>0 == True");
    partsex = !existf(datei);
  } else if (!datei.empty() && existf(datei)) {
    log("DoSend, FileExists(datei) == True");
    if (is_file_)
      addfilepart(parts, datei, is_temp_, ctx0);
    else
      send::addmessagepart(parts, datei, is_temp_, true, ctx0);
    partsex = true;
  }
  sigfile_ = makesignature(signat_, s.pm, s.empfaenger, sdata->empfrealname);

  // The shared list may still hold entries from elsewhere, so it is emptied before readempflist
  // brings in the recipients handed over by the caller.
  s.cc_anz = 0;
  s.cc_count = 0;
  s.ccpending.clear();
  cc_reset();
  senddefault = 1;
  s.verteiler = false;
  if (!s.sendempflist.empty()) {
    log("DoSend, SendEmpflist<>nil, calling ReadEmpflist");
    readempflist();
  }
  flpgpkey = sendflags & 0x100;
  flpgpsig = (sendflags & 0x400) || pgp_signall;
  flpgpreq = sendflags & 0x200;
  req.flnokop = (sendflags & 0x800) || defaultnokop;

  // One round per copy group. A restart repeats the round for the same message, while
  // nextcopygroup moves on to the next recipients and ends the loop when none are left.
  for (;;) {
    Step st = route();
    if (st == Step::end) return result;
    if (st == Step::restart) continue;
    st = dialog();
    if (st == Step::end) return result;
    if (st == Step::restart) continue;
    if (s.verteiler) {
      // A distribution list is not a recipient itself, so nothing is sent in this round; its
      // members follow through nextcopygroup.
      log("DoSend, verteiler == True");
    } else {
      log("DoSend, verteiler == False");
      const Step sent = send();
      if (sent == Step::fail) return false;
      // One group that got through makes the result true, and a later group that could not be
      // queued does not take that back.
      result = result || groupsent_;
      if (sent == Step::end) return result;
    }
    if (!nextcopygroup()) break;
    // The following groups go out without questions: subject box, editor and send dialog are
    // switched off, and the choice made for the first group becomes the default that dialog
    // returns.
    betreffbox_ = edit_ = sendbox_ = false;
    senddefault = senden;
    _verteiler_ = true;
  }
  aufbau = true;
  return result;
}

// --- route --------------------------------------------------------------------

SendRun::Step SendRun::route()
{
  SendState& s = sendstate;
  log("DoSend, fromstart---");
  // These values belong to one recipient and must not leak into the next group. fidoname_ in
  // particular has to be empty, because loadboxdata fills in the server's name only then.
  passwd_.clear();
  empfneu_ = false;
  docode = 0;
  mustcode = false;
  fidoname_.clear();
  ch = " ";
  if (s.pm) {
    log("DoSend, pm == True");
    fidoto.clear();
    // A member of a distribution list is a recipient of its own.
    s.verteiler = false;
    dbseek(ubase, 1, upper437(s.empfaenger));
    // The list's own record is not a user to send to. Its members are loaded into the copy list,
    // and cancode is cleared because each member's record decides about coding in its own round.
    if (dbfound() && isdistlist(ubase)) {
      s.verteiler = _verteiler_ = true;
      s.box = dbreadnstr(ubase, ub_pollbox);
      cancode = 0;
      s.cc_anz = read_verteiler(vert_name(s.empfaenger), s.cc);
      // Members past the copy list's room follow once it is used up.
      s.ccpending = verteiler_members(vert_name(s.empfaenger));
      // With 130 members read_verteiler fills 126 positions and verteiler_members returns all 130;
      // the first 126 are removed here, so 4 stay pending and none is sent to twice. The min keeps
      // the range valid when fewer members come back.
      s.ccpending.erase(s.ccpending.begin(),
                        s.ccpending.begin() + std::min<std::ptrdiff_t>(s.cc_anz, std::ssize(s.ccpending)));
      testxpostings(true, false);
      // A list without a server takes that of its first member for this round. A list with one
      // forces it, so that the members' own servers do not win later.
      if (s.box.empty())
        s.box = s.ccm[1].server;
      else
        s.forcebox = s.box;
      ch.clear();
    } else if (dbfound()) {
      std::uint8_t flags = userflags(ubase);
      if (hasflag(flags, UserFlag::receipt)) req.fleb = true;
      s.box = dbreadnstr(ubase, ub_pollbox);
      brett_ = mbrettd('U', ubase);
      const std::string fwd = dbreadxstr(ubase, "adresse");
      bool found = true;
      // A forwarding address replaces the recipient unless the caller has dealt with the
      // substitute already. From here on server, board key and coding flags come from the
      // substitute's record; if there is none, the address is treated as a new user.
      if (!fwd.empty() && !sdata->rtahassetvertreter) {
        umlaute = hasflag(flags, UserFlag::noibm) ? 1 : 0;
        s.empfaenger = fwd;
        ch = "*";
        found = seekuser(fwd);
        if (found) {
          s.box = dbreadnstr(ubase, ub_pollbox);
          brett_ = mbrettd('U', ubase);
          flags = userflags(ubase);
        }
      }
      if (found) {
        cancode = static_cast<std::uint8_t>(dbreadintn(ubase, ub_codierer));
        mustcode = cancode != 0 && hasflag(flags, UserFlag::encode);
        const std::string pw = dbreadxstr(ubase, "passwort");
        // Methods 8 and 9 work without a stored password, the others do not. Take method 3 with
        // the encode flag and no password: cancode and docode end at 0 while mustcode stays true,
        // and refuseplain later stops the mail instead of letting it out in clear.
        if (cancode != 8 && cancode != 9 && pw.empty()) {
          cancode = 0;
        } else {
          if (cancode != 0 && hasflag(flags, UserFlag::encode)) docode = cancode;
          passwd_ = pw;
        }
        umlaute = hasflag(flags, UserFlag::noibm) ? 1 : 0;
      } else {
        cancode = 0;
        empfneu_ = true;
      }
    } else {
      umlaute = newuseribm ? 0 : 1;
      empfneu_ = true;
      s.verteiler = false;
      if (fileserver(s.empfaenger) || req.sendmaps) {
        std::string b = s.empfaenger.substr(s.empfaenger.find('@') + 1);
        b = b.substr(0, b.find('.'));
        s.box = isbox(b) ? b : defaultbox;
      } else if (s.forcebox.empty()) {
        ch = " ";
        cancode = 0;
        // An unknown recipient gets the server that suits the message under the cursor. In a '1'
        // board that is the server the message came through, then the board user's own; in a 'U'
        // board the default; elsewhere the board's server. Whatever comes out empty ends at
        // defaultbox.
        if (mbase == nullptr || dbbof(mbase) || dbeof(mbase)) {
          s.box = defaultbox;
        } else {
          brett_ = dbreadnstr(mbase, mb_brett);
          const char t = brett_.empty() ? ' ' : brett_[0];
          if (t == '1') {
            if (origbox_.empty()) getorigbox();
            s.box = isbox(origbox_) ? origbox_ : getbrettuserpollbox();
            if (s.box.empty()) s.box = defaultbox;
          } else if (t == 'U') {
            s.box = defaultbox;
          } else {
            s.box = seekboard(brett_) ? dbreadnstr(bbase, bb_pollbox) : std::string();
            if (s.box.empty()) s.box = defaultbox;
          }
        }
        replacevertreterbox(s.box, true);
      }
    }
    // A forced server beats every choice made above, so this has to come after them.
    if (!s.forcebox.empty()) s.box = s.forcebox;
    checkforcebox();
    intern = false;
    fidoname_.clear();
    altadr_.clear();
  } else {
    log("DoSend, pm == False");
    ch.clear();
    s.verteiler = false;
    std::uint8_t bflags = 0;
    if (!seekboardname(s.empfaenger)) {
      empfneu_ = true;
      // 1 % size picks the second character, or the first when the name has just one, and so stays
      // inside the string. A '$' there marks an internal board, which takes the server from
      // internbox.
      if (!s.empfaenger.empty() && s.empfaenger[1 % s.empfaenger.size()] == '$')
        s.box = req.internbox;
      else
        s.box = s.forcebox.empty() ? defaultbox : s.forcebox;
      grnr = req.newbrettgr != 0 ? req.newbrettgr : intgruppe;
    } else {
      s.box = dbreadnstr(bbase, bb_pollbox);
      if (s.box.empty() && s.empfaenger.size() > 1 && s.empfaenger[1] == '$') s.box = req.internbox;
      grnr = dbreadintn(bbase, bb_gruppe);
      brett_ = mbrettd(s.empfaenger[0], bbase);
      bflags = boardflags(bbase);
      // A name set at the board itself is read first; the group's origin fills in below only if
      // this stays empty, and the server's name comes last, in loadboxdata.
      if (hasflag(bflags, BoardFlag::origin)) fidoname_ = dbreadxstr(bbase, "adresse");
    }
    log("DoSend, calling dbOpen(gruppenfile)");
    std::string grorigin, gradresse;
    std::uint8_t grumlaute = 0;
    groupfound_ = false;
    withtable("GRUPPEN", [&](DB d) {
      dbseek(d, 2, dblongstr(grnr));
      groupfound_ = dbfound();
      maxsize = groupfound_ ? dbreadint(d, "MsgLimit") : 0;
      if (groupfound_) {
        grumlaute = static_cast<std::uint8_t>(dbreadint(d, "Umlaute"));
        grorigin = dbreadstr(d, "Origin");
        gradresse = dbreadstr(d, "Adresse");
      }
    });
    // The empty server has to be noticed before defaultbox replaces it: it is what makes the board
    // internal. The default server is filled in all the same because the steps below need a server
    // record.
    if (s.box.empty()) grnr = intgruppe;
    intern = grnr == intgruppe || s.box.empty();
    if (s.box.empty()) s.box = defaultbox;
    if (!s.forcebox.empty()) s.box = s.forcebox;
    checkforcebox();
    umlaute = (binary || !groupfound_) ? 0 : grumlaute;
    if (fidoname_.empty() && groupfound_) fidoname_ = grorigin;
    altadr_ = gradresse;
    // Code 10 is ROT13, offered for board texts; makebody and appendbuffer test docode against the
    // same number.
    if (!binary) cancode = 10;
  }
  s.firststart = false;

  log("DoSend, calling dbOpen(BoxenFile)");
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(s.box.empty() ? defaultbox : s.box));
    found = dbfound();
    if (!found) return;
    // The spelling in the table replaces the one that was searched for, since the name is later
    // compared with and built into addresses.
    s.box = dbreadstr(d, "Boxname");
    loadboxdata(s.box);
  });
  if (!found) {
    rfehler1(kErrUnknownBox, s.box);
    return Step::end;
  }
  if (s.pm) setlocalpm();

  const bool fidobin = binary && s.pm &&
                       (ntisfido(s.netztyp) || (ntisuucp(s.netztyp) && s.empfaenger.rfind("UUCP-Fileserver", 0) == 0));
  // A binary mail to Fido, or to a UUCP file server, turns into a file attach: the file part
  // leaves the list and the mail goes on as text. When the user may edit it, the file's name
  // becomes the subject and datei is pointed at a new empty file for the text.
  if (fidobin) {
    if (!parts.empty() && parts.front()->isfile) parts.erase(parts.begin());
    betreffbox_ = false;
    binary = false;
    req.fileattach = true;
    req.flcrash = s.empfaenger.find("@" + s.box) == std::string::npos;
    edit_ = req.editattach;
    if (edit_) {
      betreff = datei;
      datei = temps(20000);
      makefile(datei);
    }
  } else if (binary && !ntbinary(s.netztyp)) {
    rfehler(kErrNoBinary);
    return Step::end;
  }
  if (!ntisfido(s.netztyp)) altadr_.clear();
  if (s.pm && !ntempfbest(s.netztyp)) {
    // A subject that already starts with the receipt mark counts as a request, for instance when
    // an unsent mail is opened again. It must be noted before setebkennung, which strips the mark
    // when fleb is not set.
    req.fleb = req.fleb || betreff.rfind(empfbkennung, 0) == 0;
  }
  if (s.pm) setebkennung();
  if (!req.fileattach) ukstring(betreff);
  if (betreff.size() > static_cast<std::size_t>(std::max<std::int32_t>(betrlen, 0)) && betrlen > 0)
    betreff.resize(static_cast<std::size_t>(betrlen));
  typ = getres2(kTitleText, s.pm ? 1 : grnr == intgruppe ? 2 : 3);
  edis = s.pm ? 1 : 2;
  flmloc = ntismaus(s.netztyp) && upper437(sdata->distribute) == "LOKAL";
  flmnet = ntismaus(s.netztyp) && upper437(sdata->distribute) == "MAUSNET";
  brk = false;
  if (betreffbox_ && !sendsteps->editbetreff(*this)) return Step::end;
  if (edit_) {
    writeheaderhdr(*this);
    sendsteps->editnachricht(*this, req.pgdown);
  }
  // Measured after the editor has run, because the text may have grown, shrunk or become empty
  // there.
  if (!getsize()) return Step::end;
  calc_hdsize();
  return Step::next;
}

void SendRun::loadboxdata(const std::string& boxname)
{
  SendState& s = sendstate;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(boxname));
    if (!dbfound()) return;
    email_ = computeuseraddress(d);
    // Values brought by the request or its data come before those of the server: forceabs,
    // senderrealname, fqdn and replyto are each replaced from the record only when empty.
    username_ = req.forceabs.empty() ? dbreadstr(d, "Username") : req.forceabs;
    pointname_ = dbreadstr(d, "Pointname");
    boxfile_ = dbreadstr(d, "Dateiname");
    mapsname_ = dbreadstr(d, "NameOMaps");
    s.netztyp = static_cast<std::uint8_t>(dbreadint(d, "Netztyp"));
    realname_ = sdata->senderrealname.empty() ? dbreadstr(d, "Realname") : sdata->senderrealname;
    const std::int32_t script = dbreadint(d, "Script");
    // Three switches share the Script number: 4 swaps point and server name in addresses, 8 goes
    // into the data for the message id, 16 is handed to the ciphers.
    aliaspt_ = script & 4;
    nomids_ = script & 8;
    nobox_ = script & 16;
    if (fidoname_.empty()) fidoname_ = dbreadstr(d, "Fidoname");
    domain_ = dbreadstr(d, "Domain");
    fqdn_ = sdata->fqdn.empty() ? dbreadstr(d, "FQDN") : sdata->fqdn;
    if (sdata->replyto.empty()) sdata->replyto = dbreadstr(d, "ReplyTo");
  });
  // A Fido point sends from the address its calls present: the point
  // number of the server's settings.
  if (ntisfido(s.netztyp) && existf(boxparfilename(boxfile_))) {
    BoxRec b;
    readbox(nt_fido, boxfile_, &b);
    pointname_ = b.pointname;
  }
  betrlen = ntbetrefflen(s.netztyp);
  if (ntrfc(s.netztyp) && umlaute == 2) umlaute = 0;
}

void SendRun::setlocalpm()
{
  const SendState& s = sendstate;
  const bool lokal = endswith(s.empfaenger, s.box + ".ZER", false) || endswith(s.empfaenger, s.box + domain_, true) ||
                     endswith(s.empfaenger, s.box, true);
  const int row = pmlimitrow(s.netztyp);
  maxsize = row < 0 ? 0 : pmlimits[static_cast<std::size_t>(row)][lokal ? 0 : 1];
}

void SendRun::setebkennung()
{
  // Safe to repeat after a change of server: the mark is added only when missing, and removed when
  // the net type has receipts of its own or none is wanted.
  const bool marked = !empfbkennung.empty() && betreff.compare(0, empfbkennung.size(), empfbkennung) == 0;
  if (!ntempfbest(sendstate.netztyp) && req.fleb) {
    if (!marked) betreff = empfbkennung + betreff;
  } else if (marked) {
    betreff = trim(betreff.substr(empfbkennung.size()));
  }
}

std::string SendRun::getbrettuserpollbox()
{
  const std::string b = dbreadnstr(mbase, mb_brett);
  if (b.empty() || b[0] != '1') return {};
  std::string cand;
  // The board table's index is put back after the search, so the caller finds the order it had
  // chosen. Characters 1 to 4 of the board key are what index 3 is searched with.
  const std::uint16_t idx = dbgetindex(bbase);
  dbseek(bbase, 3, b.substr(1, 4));
  if (!dbbof(bbase) && !dbeof(bbase)) cand = dbreadnstr(bbase, bb_pollbox);
  dbsetindex(bbase, idx);
  return isbox(cand) ? cand : std::string();
}

void SendRun::getorigbox()
{
  THeader hd;
  std::int32_t hds = 0;
  readheader(hd, hds, false);
  origbox_ = pfadbox(ntzconnect(hd.netztyp), hd.pfad);
}

void SendRun::getxref()
{
  THeader hd;
  std::int32_t hds = 0;
  readheader(hd, hds, false);
  // The original's ids and net type are kept in the request, where store later decides whether the
  // two nets can share a reference.
  req.bezug = hd.msgid;
  req.orgref = hd.org_msgid;
  req.beznet = static_cast<std::int8_t>(hd.netztyp);
  if (ntismaus(hd.netztyp)) req.replypath = hd.pfad;
  // The addressee's name for the reply is the real name when the sender's address contains '#',
  // otherwise the part before '@', cut to 35 characters. With flag 0x1000 the name the original
  // was addressed to takes its place.
  if (hd.absender.find('#') != std::string::npos) {
    fidoto = hd.realname;
  } else if (!ntiszconnect(hd.netztyp)) {
    fidoto = hd.absender.substr(0, hd.absender.find('@')).substr(0, 35);
  }
  if ((sendflags & 0x1000) && !hd.fido_to.empty()) fidoto = hd.fido_to;
  // mb_netztyp carries flags and the copy position above its low byte, as store writes them, so
  // the byte is cut out before it is used as a net type.
  origbox_ = pfadbox(ntzconnect(static_cast<std::uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xFF)), hd.pfad);
}

std::string SendRun::fidoabsadr() const
{
  if (!altadr_.empty()) return altadr_;
  const std::string& box = sendstate.box;
  // With server "2:240/5" and point "17" the alias form replaces the node number and gives
  // "2:240/17"; the normal form appends the point and gives "2:240/5.17".
  if (aliaspt_) return box.substr(0, box.find('/') + 1) + pointname_;
  return box + "." + pointname_;
}

void SendRun::sendmbox()
{
  std::string text;
  if (!(sendflags & 2)) {
    text = getres2(kProgressText, intern ? 1 : parken_ ? 3 : 2).substr(0, 30) + "...";
  } else {
    const std::string& e = sendstate.empfaenger;
    text = getres2(kProgressText, intern ? 4 : 5) + e.substr(sendstate.pm ? 0 : 1, 50) + " ";
  }
  message(text);
  boxopen_ = true;
}

// --- sizes --------------------------------------------------------------------

bool SendRun::getsize()
{
  fs = 0;
  if (!partsex) {
    if (!datei.empty() && existf(datei)) fs = _filesize(datei);
  } else {
    // A missing file reports a negative size and counts as 0, so it cannot reduce the sum of the
    // others.
    for (const auto& p : parts) fs += std::max<std::int64_t>(_filesize(p->filename), 0);
  }
  // Only a message without parts or with a single one can be empty here; several parts are let
  // through whatever their sizes, and net types that allow empty messages pass in any case.
  const bool empty = parts.empty() ? fs == 0 : parts.size() == 1 && _filesize(parts.front()->filename) <= 0;
  if (empty && !ntmsg0(sendstate.netztyp)) {
    rfehler(kErrEmpty);
    return false;
  }
  return true;
}

void SendRun::calc_hdsize()
{
  const std::string sig = sigfilename();
  // addsize is what sending adds to the text, signature plus Fido origin line. dialog adds it to
  // fs when it decides whether the quote check applies.
  addsize = !sig.empty() && existf(sig) ? std::max<std::int64_t>(_filesize(sig), 0) : 0;
  std::string fidoname = fidoname_;
  addsize += static_cast<std::int64_t>(fido_origin(sendstate.netztyp, sendstate.pm, fidoname, fidoabsadr()).size());
}

// --- dialog -------------------------------------------------------------------

SendRun::Step SendRun::dialog()
{
  SendState& s = sendstate;
  for (;;) {
    if (sendbox_) {
      senden = -1;
      while (senden < 0) senden = sendsteps->senddialog(*this);
    } else {
      // Without the dialog the default choice is taken and the loop left at once, so the checks
      // further down do not run. For the coding rule encodeforbuffer repeats the test.
      senden = senddefault;
      if (senden == 2) intern = true;
      break;
    }
    if (senden == 0) return Step::end;
    if (senden == 6) {
      // A new recipient: the route is determined again, the dialog follows.
      betreffbox_ = edit_ = false;
      sendbox_ = true;
      senddefault = senden;
      return Step::restart;
    }
    if (senden == 2) intern = true;
    if (senden == 3) {
      // The recipients must be written into the text now, while empfaenger and the copy list still
      // name them. After that the message becomes one for the board of unsent messages, without
      // copies, and the route is determined again without further questions.
      if (!parts.empty()) parkmsg(*this);
      s.pm = false;
      req.internbox = s.box;
      s.empfaenger = unvbrett;
      parken_ = true;
      betreffbox_ = edit_ = sendbox_ = false;
      sendflags |= 1;
      s.cc_anz = 0;
      req.flcrash = false;
      return Step::restart;
    }
    if (senden == 4) {
      // Only a message whose text reached its copy is left to the
      // automatic messages; otherwise the dialog stays.
      if (datesendit(*this) || !sendbox_) return Step::end;
      continue;
    }
    if (sendflags & 1) intern = true;
    if (senden == 5) continue;
    // Told in the dialog, which stays open: park it, or switch the coding on.
    if (senden == 1 && !intern && refuseplain()) continue;
    if (ntispronet(s.netztyp) && !sizeok(datei)) continue;
    // The quote check may send the user back to the dialog. It covers board texts that leave the
    // machine and measure 1024 to 50000 bytes with signature and origin.
    if (senden == 1 && !intern && grnr != locgruppe && !s.pm && !binary && fs + addsize >= 1024 &&
        fs + addsize <= 50000 && !quoteok(datei, qchar))
      continue;
    break;
  }
  if (s.pm) {
    fidoto.clear();
  } else if (ntisfido(s.netztyp) || ntisqwk(s.netztyp)) {
  } else if (ntiszconnect(s.netztyp) || ntismagicnet(s.netztyp) || ntispronet(s.netztyp) || ntrfc(s.netztyp)) {
    // These nets keep an addressee only if it has a blank in it, as a full name does; a single
    // word or the "all" name is dropped. Fido and QWK keep whatever is set, the remaining nets
    // keep nothing.
    if (fidoto == brettalle || fidoto.find(' ') == std::string::npos) fidoto.clear();
  } else {
    fidoto.clear();
  }
  removephantomservers();
  return Step::next;
}

// --- sending ------------------------------------------------------------------

SendRun::Step SendRun::send()
{
  SendState& s = sendstate;
  // A message without any part cannot be built: an error, nothing stored.
  // A Fido file attach without a text gets an empty one.
  if (parts.empty() && (partsex || sdata->orghdp == nullptr)) {
    if (!datei.empty() && existf(datei)) {
      send::addmessagepart(parts, datei, is_temp_ || req.fileattach, false, context());
      partsex = true;
    } else if (req.fileattach) {
      const std::string fn = temps(1000);
      makefile(fn);
      send::addmessagepart(parts, fn, true, false, context());
      partsex = true;
    } else {
      rfehler(kErrNoPart);
      return Step::fail;
    }
  }
  sendmbox();
  // Closes the progress box on every way out, exceptions included. The explicit calls further down
  // are harmless beside it because closeprogress remembers that the box is gone; they come early
  // so that it does not stay open under an error box.
  struct CloseProgress {
    SendRun* run;
    ~CloseProgress() { run->closeprogress(); }
  } closer{this};
  log(std::string("DoSend, empfneu == ") + (empfneu_ ? "True" : "False"));
  log("DoSend, Empfaenger:" + s.empfaenger);
  // The user or board record has to exist before store runs, because brett_, the key each message
  // row is filed under, is derived from it.
  if (empfneu_) {
    if (s.pm) {
      log("DoSend, AddNewUser, Empfaenger:" + s.empfaenger);
      addnewuser(s.empfaenger, s.box);
      brett_ = mbrettd('U', ubase);
    } else {
      log("DoSend, neues Brett anlegen, Empfaenger:" + s.empfaenger);
      const bool internal = s.empfaenger.size() > 1 && s.empfaenger[1] == '$';
      const std::string pollbox = internal ? std::string() : s.box;
      // A board without a server cannot leave the machine, so the message is stored and not
      // queued.
      if (pollbox.empty()) intern = true;
      addnewbrett(s.empfaenger, "", pollbox, stdhaltezeit, grnr, ntrfc(s.netztyp) ? 16 : 0);
      setbrettindex();
      brett_ = mbrettd(s.empfaenger[0], bbase);
    }
  } else if (s.pm && seekuser(s.empfaenger) && dbreadintn(ubase, ub_adrbuch) == 0) {
    // Sought again: the copy recipients' checks have moved the table.
    dbwritenint(ubase, ub_adrbuch, neuusergruppe);
  }
  // From the second group on a reply may change between board and private mail, so both reply
  // marks are set again from the current recipient.
  if (s.cc_count > 0 && !req.bezug.empty()) {
    req.flqto = !s.pm;
    req.pmreply = s.pm;
  }

  if (!makebody()) {
    closeprogress();
    return Step::end;
  }
  makeheader();
  groupsent_ = false;

  // The stored form: header and body, once for the whole copy group.
  log("DoSend, cc_anz: " + std::to_string(s.cc_anz));
  msgcpanz_ = s.cc_anz == 0 ? 0 : s.ccm[0].cpanz;
  log("DoSend, msgCPanz: " + std::to_string(msgcpanz_));
  // Starts at 1 because makeheader has already entered the main recipient. A group of 3 adds cc[1]
  // and cc[2], and one entry in the buffer then serves all three.
  for (std::int32_t i = 1; i < msgcpanz_; ++i) hdp_.empfaenger.push_back(s.cc[i]);
  hdp_.references = sdata->references;
  hdp_.groesse = static_cast<std::int32_t>(s1_->size());
  // Must come before the coding: the base keeps the readable form, and setmarks needs a row to
  // write to.
  const bool stored = store();
  if (stored && !intern) {
    log("DoSend, Nachricht ggf. fuer Pollpaket kodieren, intern == False");
    hdp_.archive = false;
    // A copy whose encryption failed stays stored and unsent; it never
    // goes out in clear.
    std::string where;
    if (encodeforbuffer() && !appendbuffer(where)) {
      // Not in the buffer, so in no list of unsent messages and in no
      // netcall: the group's copy goes from the base, the text is kept,
      // and the other groups go their way.
      dropgroup();
      s1_.reset();
      closeprogress();
      notqueued(kErrNotQueued, where);
      // The group does not count as sent, since groupsent_ is still false, but run goes on to the
      // next one.
      return Step::next;
    }
  } else {
    log("DoSend, Nachricht ggf. fuer Pollpaket kodieren, intern == True");
  }
  s1_.reset();
  closeprogress();
  if (!stored) {
    // store has shown its error already, so this call passes 0, which keeps the text without a
    // second box.
    notqueued(0, "");
    return Step::end;
  }
  groupsent_ = true;
  if (!intern && !req.nocrash && req.flcrash && maycrash() && fidoadrok(false) &&
      readjn(getres(615), true))
    autocrash = crashadr(true);
  return Step::next;
}

// Codes or signs the form that goes into the buffer; false when the copy
// must not be queued (its encryption failed, error shown).
bool SendRun::encodeforbuffer()
{
  const SendState& s = sendstate;
  // Copies and sends without a dialog have not met this test before. Clearing the marks also takes
  // the signed bit from the stored row, since nothing signed goes out.
  if (refuseplain()) {
    setmarks(PgpMarks{});
    return false;
  }
  s1_->setposition(0);
  CipherContext c;
  c.passwd = passwd_;
  c.empfaenger = s.empfaenger;
  c.pm = s.pm;
  c.netztyp = s.netztyp;
  c.nobox = nobox_;
  c.box = s.box;
  PgpMarks marks;
  bool ok = true;
  // The private-mail ciphers code whatever the body is, a multipart body
  // too: a copy meant to be coded never goes out in clear.
  if (docode >= 1 && docode <= 5) {
    // Methods 1 and 2 share one cipher routine, told apart by a flag, and 3 to 5 go to the other.
    // On failure ok stays false and the caller does not queue the message.
    log("DoSend, encrypting with method " + std::to_string(docode));
    ok = docode <= 2 ? encryptmessage(docode == 2, s1_, hdp_, c) : pmencryptmessage(docode, s1_, hdp_, c);
    marks.encrypted = ok;
  } else if (hdp_.typ != "M" &&
             (docode == 9 || (flpgpsig && (cancode == 9 || (cancode != 8 && !pgp_mime))))) {
    // The classic PGP form, for bodies that are not multipart. It is taken for method 9, and for
    // signing when the recipient's method is 9, or is not 8 while pgp_mime is off. A multipart
    // body with method 9 goes to the MIME branch below instead.
    if (docode == 8 || docode == 9)
      ok = pgp_encodestream(s1_, hdp_, passwd_, true, flpgpsig, fo_, marks);
    else if (flpgpsig)
      ok = pgp_encodestream(s1_, hdp_, "", false, true, fo_, marks) || sendunsigned();
  } else if (flpgpsig || docode == 8 || docode == 9) {
    // PGP/MIME needs a body written as a MIME part. A single part is therefore written anew into
    // memory, with signature and origin, and counts as type "M" from here on; a multipart body is
    // used as makebody left it.
    if (hdp_.typ != "M") {
      if (parts.size() != 1) {
        rfehler(kErrNoPart);
        return false;
      }
      auto m = std::make_unique<TMemoryStream>();
      TSendAttach_Part& p = *parts.front();
      // Signed data travels 7-bit clean, or its signature breaks on the way.
      if (!p.analyzed.gencodingsafeforsigned(p.contentencoding)) {
        p.contentencoding = TMimeEncoding::MimeEncodingQuotedPrintable;
        hdp_.mime.encoding = p.contentencoding;
      }
      const bool sig = p.ismessage() && !flohnesig && !sigfile_.file().empty();
      mimewritecontent(*m, p, true, sig ? sigfile_.file() : std::string(), fo_);
      s1_ = std::move(m);
      hdp_.typ = "M";
    }
    // Signing comes before encrypting, so the signature travels inside the coded text. If it fails
    // and the user declines to send unsigned, ok is false and the encryption is skipped as well.
    if (flpgpsig) ok = pgp_mimesignstream(s1_, hdp_, marks) || sendunsigned();
    if (ok && (docode == 8 || docode == 9)) ok = pgp_mimeencodestream(s1_, hdp_, passwd_, marks);
  }
  setmarks(marks);
  s1_->setposition(0);
  return ok;
}

// A recipient whose private mail is coded by default never gets it in
// clear: with nothing to code with (no password for the method) or the
// coding switched off, the box says so and true is returned.
bool SendRun::refuseplain()
{
  const SendState& s = sendstate;
  // Checked in the dialog, where the user can still react, and once more just before queueing. A
  // cancode of 0 means route found no password for the method; otherwise the coding was switched
  // off for this mail.
  if (!s.pm || !mustcode || docode != 0) return false;
  log("DoSend, recipient must get coded mail, refused in clear: " + s.empfaenger);
  rfehler1(cancode == 0 ? kErrNoCodePassword : kErrCodingOff, s.empfaenger);
  return true;
}

// Signing failed (its box was shown): the mail goes out unsigned only when
// the user says so; otherwise, and always for a message sent without the
// user's doing, it stays stored and unsent.
bool SendRun::sendunsigned()
{
  const bool yes = !req.automessaging && readjn(getres(kAskUnsigned), false);
  log(std::string("DoSend, signing failed, ") + (yes ? "sending unsigned" : "not queued"));
  return yes;
}

// The stored copy learns that its sent form went out coded or signed; it
// was stored as one to be signed, and says signed only when it was.
void SendRun::setmarks(const PgpMarks& m)
{
  // Works on the row mbase stands on after store. Bit 0x4000 is the signed flag: store sets it
  // when signing is asked for, so 0x4029 goes back to 0x0029 when no signature came about. The
  // table is flushed only if something changed.
  const std::int32_t nt = dbreadintn(mbase, mb_netztyp);
  const std::int32_t signednt = m.signed_ ? nt | 0x4000 : flpgpsig ? nt & ~0x4000 : nt;
  if (m.encrypted) dbwritenint(mbase, mb_unversandt, dbreadintn(mbase, mb_unversandt) | 4);
  if (signednt != nt) dbwritenint(mbase, mb_netztyp, signednt);
  if (m.encrypted || signednt != nt) dbflush(mbase);
}

void SendRun::closeprogress()
{
  if (boxopen_) closebox();
  boxopen_ = false;
}

bool SendRun::makebody()
{
  SendState& s = sendstate;
  log("DoSend, Body erzeugen");
  // Cut once more, because the subject may have been changed in the dialog after route shortened
  // it.
  if (betrlen > 0 && betreff.size() > static_cast<std::size_t>(betrlen)) betreff.resize(static_cast<std::size_t>(betrlen));
  hdp_.Clear();
  hdp_.netztyp = s.netztyp;
  fo_.clear();
  if (ntmime(s.netztyp)) hdp_.mime.mversion = "1.0";
  const std::string origin = fido_origin(s.netztyp, s.pm, fidoname_, fidoabsadr());
  auto sigapplies = [&](const TSendAttach_Part& p) { return p.ismessage() && !flohnesig && !sigfile_.file().empty(); };
  auto canonical = [](TSendAttach_Part& p) {
    p.filecharset = mimecharsetcanonicalname(p.filecharset);
    if (!p.contentcharset().empty()) p.setcontentcharset(mimecharsetcanonicalname(p.contentcharset()));
  };

  // A message passed on without parts is taken over byte for byte, so its type, MIME fields and
  // charset must be those of the original header.
  if (!partsex && sdata->orghdp != nullptr) {
    const THeader& o = *sdata->orghdp;
    s1_ = std::make_unique<TFileStream>(datei, fmOpenRead);
    hdp_.typ = o.typ;
    hdp_.mime.ctype = o.mime.ctype;
    hdp_.mime.encoding = o.mime.encoding;
    hdp_.mime.disposition = o.mime.disposition;
    hdp_.mime.cid = o.mime.cid;
    hdp_.charset = o.charset;
    hdp_.x_charset = o.x_charset;
  } else if (parts.size() == 1) {
    TSendAttach_Part& p = *parts.front();
    const bool needcs = p.contenttype.gneedcharset();
    // Content that needs a charset stays text even if it has no line end, such as a single
    // unfinished line. Without that need, a missing line end or binary bytes make it "B", and the
    // request's binary flag does so regardless.
    hdp_.typ = (binary || ((p.fileeol == TMimeEOL::MimeEolNone || p.analyzed.HASBINARY) && !needcs)) ? "B" : "T";
    if (ntmime(s.netztyp)) {
      hdp_.mime.ctype = p.contenttype.gasstring();
      hdp_.mime.encoding = p.contentencoding;
      hdp_.mime.disposition = p.contentdisposition.gasstring();
      hdp_.mime.description = p.contentdescription;
    }
    hdp_.datei = p.filenameo();
    hdp_.summary = p.contentdescription;
    if (ntmime(s.netztyp) && p.filemodify()) hdp_.ddatum = datetimetozcdatetime(*p.filemodify());
    if (needcs) canonical(p);
    const bool sig = sigapplies(p);
    // The part is rewritten in memory when something about it has to change: Fido's origin line,
    // lone CR or LF line ends, a signature, or a charset that cannot be kept as CP437. Otherwise
    // the file itself serves as the body, and fo_ stays empty.
    if (ntisfido(s.netztyp) || p.fileeol == TMimeEOL::MimeEolCR || p.fileeol == TMimeEOL::MimeEolLF || sig ||
        (needcs && !mimesavecharsetascp437(p.filecharset))) {
      auto m = std::make_unique<TMemoryStream>();
      mimewritecontent(*m, p, false, sig ? sigfile_.file() : std::string(), origin);
      s1_ = std::move(m);
      fo_ = origin;
    } else {
      // A part whose file has vanished becomes an empty file, so that the stream can be opened.
      if (!existf(p.filename)) makefile(p.filename);
      s1_ = std::make_unique<TFileStream>(p.filename, fmOpenRead);
    }
    if (needcs) {
      hdp_.charset = mimecharsettozc(p.filecharset);
      hdp_.x_charset = p.contentcharset();
    }
  } else {
    const std::string boundary = mimecreatemultipartboundary(username_);
    hdp_.boundary = boundary;
    hdp_.typ = "M";
    hdp_.mime.ctype = "multipart/mixed; boundary=\"" + boundary + "\"";
    hdp_.mime.encoding = TMimeEncoding::MimeEncoding7Bit;
    const bool signing = flpgpsig || docode == 8 || docode == 9;
    for (auto& p : parts) {
      if (signing && !p->analyzed.gencodingsafeforsigned(p->contentencoding))
        p->contentencoding = TMimeEncoding::MimeEncodingQuotedPrintable;
      if (p->contenttype.gneedcharset()) canonical(*p);
      // The wrapper takes the widest encoding found among its parts. 8 bit replaces only 7 bit,
      // and binary replaces both, so the parts 8 bit, binary, 8 bit end at binary in whatever
      // order they come.
      if (p->contentencoding == TMimeEncoding::MimeEncoding8Bit && hdp_.mime.encoding == TMimeEncoding::MimeEncoding7Bit)
        hdp_.mime.encoding = TMimeEncoding::MimeEncoding8Bit;
      if (p->contentencoding == TMimeEncoding::MimeEncodingBinary)
        hdp_.mime.encoding = TMimeEncoding::MimeEncodingBinary;
    }
    auto m = std::make_unique<TMemoryStream>();
    // The signature is appended once, and whether it applies is judged by the first part alone.
    mimewritemultipart(*m, parts, boundary, sigapplies(*parts.front()) ? sigfile_.file() : std::string());
    s1_ = std::move(m);
  }
  // ROT13 is offered for the text of a board message only; what the user
  // chose is what goes out.
  if (docode == 10 && (hdp_.typ != "T" || s.pm)) {
    log("DoSend, Rot13 only for the text of a board message");
    docode = 0;
  }
  return true;
}

void SendRun::makeheader()
{
  SendState& s = sendstate;
  const std::uint8_t nt = s.netztyp;
  log("DoSend, Headerdaten erzeugen");
  const std::string& e = s.empfaenger;
  if (ntzconnect(nt)) {
    if (s.pm) {
      hdp_.SetFistEmpfaenger(e);
    } else if (!e.empty() && e[0] == '1') {
      std::string b = e.size() > 2 ? e.substr(2) : std::string();
      const std::size_t slash = b.find('/');
      if (slash != std::string::npos)
        b[slash] = '@';
      else
        b += "@" + s.box;
      hdp_.SetFistEmpfaenger(b);
    } else {
      hdp_.SetFistEmpfaenger(e.substr(std::min<std::size_t>(1, e.size())));
    }
  } else {
    // The length 8 is given because the marker contains zero bytes; built from the bare literal
    // the string would end after its first character.
    hdp_.SetFistEmpfaenger(s.pm ? std::string("/\0\0\x08\x08TO:", 8) + e : e.substr(std::min<std::size_t>(1, e.size())));
  }
  hdp_.archive = s.pm && ntzconnect(nt);
  hdp_.betreff = betreff;
  const std::string& box = s.box;
  switch (ntdomaintype(nt)) {
    case 0: hdp_.absender = username_ + "@" + (aliaspt_ ? pointname_ : box) + ".ZER"; break;
    case 1: hdp_.absender = username_ + "@" + (aliaspt_ ? box : pointname_); break;
    case 2: hdp_.absender = username_ + "@" + pointname_; break;
    case 3: hdp_.absender = username_ + "@" + box; break;
    case 4: hdp_.absender = username_ + "@" + fidoabsadr(); break;
    case 5: hdp_.absender = username_ + "@" + (aliaspt_ ? pointname_ : box) + domain_; break;
    case 6:
      hdp_.absender = !email_.empty()                ? email_
                      : !sdata->sendermail.empty() ? sdata->sendermail
                      : username_ + "@" + (aliaspt_ ? box + ntserverdomain(box) : pointname_ + domain_);
      break;
    case 7: hdp_.absender = username_ + "@" + box + ";" + pointname_; break;
    case 8: hdp_.absender = !sdata->sendermail.empty() ? sdata->sendermail : email_; break;
    default: break;
  }
  const std::uint8_t dt = ntdomaintype(nt);
  if (dt >= 5 || (dt == 1 && !aliaspt_)) hdp_.real_box = box;
  hdp_.realname = realname_;
  const bool adrcompat = ntadrcompatible(sdata->onetztyp, nt);
  // With flag 0x10 the original author stays the visible sender and the user's own address moves
  // to wab and war. It has to run after the address is complete, and only where both nets use
  // compatible addresses.
  if ((sendflags & 0x10) && adrcompat) {
    hdp_.wab = hdp_.absender;
    hdp_.war = hdp_.realname;
    hdp_.absender = sdata->oab;
    hdp_.realname = sdata->oar;
  }
  if (ntismagicnet(nt)) hdp_.hd_point = pointname_;
  hdp_.replyto = sdata->replyto;
  if (!s.pm && !sdata->followup.empty()) hdp_.followup = sdata->followup;
  hdp_.keywords = sdata->keywords;
  // makebody has put a single part's description here; it survives unless the message data brings
  // a summary of its own.
  if (!sdata->summary.empty() || parts.size() != 1) hdp_.summary = sdata->summary;
  if (adrcompat) {
    if (!(sendflags & 0x10)) {
      hdp_.oab = sdata->oab;
      hdp_.oar = sdata->oar;
    }
    hdp_.oem = sdata->oem;
  }
  // A reply group equal to the board the message goes to says nothing new and is left out.
  if (upper437(sdata->replygroup) != upper437(e.substr(std::min<std::size_t>(1, e.size()))))
    hdp_.replygroup = sdata->replygroup;
  if (!s.pm) hdp_.distribution = sdata->distribute;
  hdp_.quotestring = sdata->quotestr;
  hdp_.datum = zdate();
  // Keeps the date and blanks the time: "2403151230" becomes "2403150000". sendedat_ takes the
  // clock anew and keeps the real time for the rows.
  if (replaceetime) hdp_.datum = hdp_.datum.substr(0, 6) + "0000";
  if (ntismagicnet(nt) || ntispronet(nt))
    hdp_.pfad = box;
  else if (ntisquickmail(nt) || ntisgsmailbox(nt))
    hdp_.pfad = pointname_;
  else if (ntisuucp(nt))
    hdp_.pfad = aliaspt_ ? username_ : pointname_ + domain_ + "!" + username_;
  sendedat_ = ixdat(zdate());

  hdp_.replypath = req.replypath;
  hdp_.programm = "Dunrik/" + verstr + " (Linux) (" + std::string(sizeof(void*) == 8 ? "x86_64" : "i386") + ")";
  hdp_.organisation = orga;
  if (!sdata->ersetzt.empty()) {
    hdp_.ersetzt = sdata->ersetzt;
    log("DoSend, hdp.ersetzt:" + hdp_.ersetzt);
  }
  if ((s.pm && ntpmteledata(nt)) || (!s.pm && ntamteledata(nt))) {
    hdp_.postanschrift = postadresse;
    hdp_.telefon = telefonnr;
    hdp_.homepage = wwwhomepage;
  } else if (ntrfc(nt) && !adrpmonly) {
    hdp_.homepage = wwwhomepage;
  }
  hdp_.priority = req.rfcprio;
  hdp_.xnoarchive = noarchive;
  if (!req.sendfilename.empty()) hdp_.datei = req.sendfilename;
  if (!req.sendfiledate.empty()) hdp_.ddatum = req.sendfiledate;
  if (!fidoto.empty())
    hdp_.fido_to = fidoto;
  else if (!s.pm && (ntisfido(nt) || ntisqwk(nt)))
    hdp_.fido_to = brettalle;
  std::uint16_t attrib = 0;
  if (s.pm && req.fleb) attrib |= attrReqEB;
  if (req.isebest) {
    // A receipt must not ask for another receipt, so the request bit is taken out as the receipt
    // bit is set.
    attrib = static_cast<std::uint16_t>((attrib & ~attrReqEB) | attrIsEB);
    if (ntrfc(nt)) {
      // The real sender goes into the reply address before absender becomes the mailer's name at
      // the same domain; in the other order the address would be lost.
      if (hdp_.replyto.empty()) hdp_.replyto = hdp_.absender;
      const std::size_t at = hdp_.absender.find('@');
      hdp_.absender = "MAILER-DAEMON" + (at == std::string::npos ? std::string() : hdp_.absender.substr(at));
      std::string& rn = hdp_.realname;
      // Forms the genitive, with a bare apostrophe after s, z or sharp s (0xE1 in CP437). At most
      // 31 characters are extended, and 31 + 9 for the longer ending gives 40.
      if (!rn.empty() && rn.size() <= 31) {
        const char last = rn.back();
        rn += (last == 's' || last == 'z' || last == '\xE1') ? "' Mailer" : "'s Mailer";
      }
    }
  }
  if (req.fileattach) attrib |= 0x10;
  if (ntismaus(nt) && req.flqto) attrib |= 0x400;
  if (ntpmreply(nt) && req.pmreply) attrib |= 0x100;
  if (req.controlmsg) attrib |= attrControl;
  // The multipart wrapper is for a lone binary: a body that is multipart
  // already would be wrapped in its own boundary and fall apart.
  if (hdp_.typ == "B" && ((ntrfc(nt) && multipartbin) || (ntismaus(nt) && mausmpbin)))
    attrib |= attrMultipartBinary;
  hdp_.attrib = attrib;
  if (flpgpkey) hdp_.pgpflags |= fPGP_haskey;
  if (flpgpreq) hdp_.pgpflags |= fPGP_request;
  // Tells the recipient that a key can be had. Not needed when the key itself is sent along, and
  // said only if the key file exists or could just be made.
  if (usepgp && !flpgpkey && ntpgp(nt)) {
    if (!existf(ownpath + "PGP-KEY.BIN")) updatekeyfile();
    if (existf(ownpath + "PGP-KEY.BIN")) hdp_.pgpflags |= fPGP_avail;
  }
  hdp_.prio = req.msgprio;
  hdp_.nokop = req.flnokop;
  // A message passed on keeps its author's organisation, reply address and file data, so these
  // lines come late and override what was set above. An unsent message being edited is the user's
  // own and keeps the new values.
  if (sdata->orghdp != nullptr && !sdata->editingunsentmessage) {
    hdp_.organisation = sdata->orghdp->organisation;
    hdp_.replyto = sdata->orghdp->replyto;
    hdp_.datei = sdata->orghdp->datei;
    hdp_.ddatum = sdata->orghdp->ddatum;
  }
  if (req.sendmaps) hdp_.replyto.clear();
}

// Appends and fills the MSGS rows of the copy group and stores the text
// once; false (error shown) when the text could not be stored: then no row
// of this group is left behind.
bool SendRun::store()
{
  SendState& s = sendstate;
  const std::uint8_t nt = s.netztyp;
  newrecs_.clear();
  struct Undo {
    std::vector<std::int32_t>& recs;
    bool done = false;
    ~Undo()
    {
      if (done) return;
      // The latest row first: the one the disk had no room for is only
      // given up. A row that cannot be deleted on a full disk is voided
      // in place and gone at the next open.
      for (auto r = recs.rbegin(); r != recs.rend(); ++r) {
        try {
          if (dbrecno(mbase) != *r) dbgo(mbase, *r);
          if (dbrecno(mbase) == *r && !dbeof(mbase)) dbvoid(mbase);
        } catch (const std::exception& e) {
          debuglogexception(e);
        }
      }
    }
  } undo{newrecs_};

  log("DoSend, calling dbAppend(mbase)");
  dbappend(mbase);
  // The undo guard refers to this same vector, so each row noted here, now or later in the loop,
  // is taken back if store leaves early.
  newrecs_.push_back(dbrecno(mbase));
  log("DoSend, after calling dbAppend(mbase)");
  MsgIdData m;
  m.netztyp = nt;
  // The row is appended before the id is made because its INT_NR goes into the id.
  m.int_nr = dbreadint(mbase, "INT_NR");
  {
    const std::tm t = localnow();
    m.now = DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  }
  m.box = s.box;
  m.pointname = pointname_;
  m.username = username_;
  m.domain = domain_;
  m.fqdn = fqdn_;
  m.fidoabsadr = fidoabsadr();
  m.aliaspt = aliaspt_;
  m.nomids = nomids_;
  m.pm = s.pm;
  m.bezug = req.bezug;
  hdp_.msgid = messageid(m);
  sdata->msgid = hdp_.msgid;
  if (req.sentmsgid != nullptr) *req.sentmsgid = hdp_.msgid;
  log("DoSend, sData.msgid:" + hdp_.msgid);
  log("DoSend, _beznet:" + std::to_string(req.beznet));
  // The reference is added only if both nets understand each other's ids, and not twice. It goes
  // into sdata as well, so the next group, whose header starts from sdata, has it too.
  if (req.beznet >= 0 && ntmidcompatible(static_cast<std::uint8_t>(req.beznet), nt)) {
    if (req.bezug.empty()) {
      log("DoSend, _bezug ist leer, kein sData.References.Add(_bezug)");
    } else if (std::find(hdp_.references.begin(), hdp_.references.end(), req.bezug) == hdp_.references.end()) {
      log("DoSend, _bezug:" + req.bezug);
      log("DoSend, sData.References.Add:" + req.bezug);
      sdata->references.push_back(req.bezug);
      hdp_.references = sdata->references;
      log("DoSend, sData.References.Count:" + std::to_string(sdata->references.size()));
    }
    if (ntorigid(nt)) hdp_.org_xref = req.orgref;
  }
  hdp_.dunrikctl = dunrikctl(hdp_);

  // The stored form goes to a temporary file first.
  const std::string fn2 = temps(static_cast<std::int32_t>(std::min<std::int64_t>(s1_->size() + 4000, INT32_MAX)));
  bool written = false;
  int err = 0;
  try {
    TFileStream f(fn2, fmCreate);
    hdp_.WriteToStream(f);
    s1_->setposition(0);
    copystream(*s1_, f);
    // The sync brings out a full disk here, before any text reaches the message base.
    written = fileenv().sync(f.handle()) == 0;
    if (!written) err = errno;
  } catch (const EStreamError& e) {
    err = errno;
    debuglogexception(e);
  }
  if (!written) {
    _era(fn2);
    notqueued(kErrNotStored, failedat(fn2, err));
    return false;
  }

  log("DoSend, Nachricht in Datenbank ablegen");
  const std::int32_t ablage = ntzconnect(nt) ? 10 : 0;
  std::int32_t m1adr = 0, m1size = 0;
  std::int32_t pos = 0;
  // The keep flag: 1 on request through flag 0x40, 2 with flloesch, 1 for the user's own messages
  // when haltown is set and the send came from the dialog or from copies, else 0. Under 0x40 only
  // the first row of the group gets it.
  const std::uint8_t halte = (sendflags & 0x40) ? 1
                             : flloesch         ? 2
                             : (haltown && (sendbox_ || _verteiler_) && (!s.pm || haltownpm)) ? 1
                                                                                             : 0;
  for (;;) {
    log("DoSend, Nachricht in Datenbank ablegen, repeat");
    std::int32_t ntf = nt;
    if (!hdp_.GetLastReference().empty()) ntf += 0x100;
    if (req.fileattach) ntf += 0x200;
    if (!hdp_.wab.empty() || !hdp_.oem.empty()) ntf += 0x800;
    if (hdp_.typ == "T" && hdp_.charset == "ISO1") ntf += 0x2000;
    if (flpgpsig) ntf += 0x4000;
    // Group size and position are packed above the flags. The second row of a group of 3 adds 3 <<
    // 16 and 2 << 24, which is 0x02030000. The size comes from an 8-bit field, so both fit into a
    // positive 32-bit number.
    if (msgcpanz_ > 0) ntf += (msgcpanz_ << 16) + ((pos + 1) << 24);
    dbwritenint(mbase, mb_ablage, ablage);
    dbwritenint(mbase, mb_netztyp, ntf);
    dbwritenstr(mbase, mb_msgid, hdp_.BinaryMsgId());
    dbwritenstr(mbase, mb_brett, brett_);
    dbwritenstr(mbase, mb_betreff, hdp_.betreff);
    dbwritenstr(mbase, mb_absender, hdp_.absender);
    // Only the type before the semicolon is stored: "text/plain; charset=x" becomes "text/plain".
    // Without a semicolon find gives npos and the whole value is taken.
    const std::size_t sc = hdp_.mime.ctype.find(';');
    dbwritenstr(mbase, mb_mimetyp, lower437(trim(hdp_.mime.ctype.substr(0, sc))));
    dbwritenint(mbase, mb_origdatum, ixdat(hdp_.datum));
    dbwritenint(mbase, mb_empfdatum, sendedat_);
    dbwritenint(mbase, mb_groesse, hdp_.groesse);
    dbwritenint(mbase, mb_typ, static_cast<std::uint8_t>(hdp_.GetTypChar()));
    if (nteditbrettempf(nt))
      dbwritenstr(mbase, mb_name, hdp_.fido_to);
    else if (ntrealname(nt))
      dbwritenstr(mbase, mb_name, hdp_.realname);
    dbwritenint(mbase, mb_gelesen, 1);
    dbwritenint(mbase, mb_halteflags, (sendflags & 0x40) && pos > 0 ? 0 : halte);
    // 1 marks the message as waiting to be sent, 0 as stored only, and 16 is added for one that
    // goes out as crash mail.
    dbwritenint(mbase, mb_unversandt, (intern ? 0 : 1) + (req.flcrash && maycrash() ? 16 : 0));
    // Bits 0x38 hold the priority, so they are cleared before one of the values below is put in.
    std::int32_t flags = (dbreadintn(mbase, mb_flags) | 0x100) & ~0x38;
    if (ntiszconnect(nt) && req.msgprio == 10) flags |= 0x10;
    if (ntiszconnect(nt) && req.msgprio == 20) flags |= 8;
    switch (req.rfcprio) {
      case 1: flags |= 8; break;
      case 2: flags |= 0x10; break;
      case 4: flags |= 0x18; break;
      case 5: flags |= 0x20; break;
      default: break;
    }
    if (parts.size() > 1) flags |= 4;
    dbwritenint(mbase, mb_flags, flags);
    if (pos == 0) {
      // The place of an earlier stored text is handed to the row before xwrite runs, and the size
      // is cleared at once so that a later group does not claim the same place.
      if (req.oldmsgsize != 0) {
        dbwritenint(mbase, mb_msgsize, req.oldmsgsize);
        dbwritenint(mbase, mb_adresse, req.oldmsgpos);
        req.oldmsgsize = 0;
      }
      if (!xwrite(fn2)) {
        _era(fn2);
        return false;
      }
      m1adr = dbreadintn(mbase, mb_adresse);
      m1size = dbreadintn(mbase, mb_msgsize);
      _era(fn2);
    } else {
      // The text exists once in the base; the further rows of the group point to the place the
      // first one got.
      dbwritenint(mbase, mb_adresse, m1adr);
      dbwritenint(mbase, mb_msgsize, m1size);
    }
    if ((sendflags & 0x80) && pos + 1 == req.msgmarkempf) msgaddmark();
    // The last argument tells a single message (0) from the head of a group (1) and its further
    // members (2).
    addbezug(hdp_, static_cast<std::uint8_t>(msgcpanz_ == 0 ? 0 : pos == 0 ? 1 : 2));
    if (s.cc_anz == 0) dbflush(mbase);
    if (!s.pm && pos == 0) {
      dbseek(bbase, 1, upper437(s.empfaenger));
      if (!dbfound())
        trfehler1(kErrBoardGone, s.empfaenger, 30);
      else if (!smdl(sendedat_, dbreadintn(bbase, bb_ldatum)))
        dbwritenint(bbase, bb_ldatum, sendedat_);
    }
    // The next member that is in the base.
    bool next = false;
    // Members without a user or board record get no row but remain in the header and are still
    // sent to. pos counts them too, so the position numbers stored in the rows can have gaps.
    for (++pos; pos < msgcpanz_; ++pos) {
      if (s.ccm[pos].nobrett) continue;
      const std::string& member = s.cc[pos];
      if (s.ccm[pos].ccpm) {
        if (!seekuser(member)) continue;
        brett_ = mbrettd('U', ubase);
        if (dbreadintn(ubase, ub_adrbuch) == 0) dbwritenint(ubase, ub_adrbuch, neuusergruppe);
      } else {
        if (!seekboardname("A" + member)) continue;
        brett_ = mbrettd('A', bbase);
        dbwritenint(bbase, bb_ldatum, sendedat_);
      }
      next = true;
      break;
    }
    if (!next) break;
    dbappend(mbase);
    newrecs_.push_back(dbrecno(mbase));
  }
  dbflush(mbase);
  // Set last, after the flush: an exception up to this point still makes the guard take the rows
  // back.
  undo.done = true;
  return true;
}

// The rows the group's store left go again, with their references and
// marks; a row that cannot be deleted (a full disk) is voided in place and
// gone at the next open.
void SendRun::dropgroup()
{
  for (auto r = newrecs_.rbegin(); r != newrecs_.rend(); ++r) {
    try {
      dbgo(mbase, *r);
      // If the table did not land on the wanted row, another one would be deleted, so the row is
      // passed over.
      if (dbrecno(mbase) != *r || dbeof(mbase)) continue;
      // Mark, references and the reading state are undone first, because they are looked up
      // through the row that dbdelete then removes.
      if (msgmarked()) msgunmark();
      delbezug();
      wrkilled();
      dbdelete(mbase);
    } catch (const std::exception& e) {
      debuglogexception(e);
      try {
        if (dbrecno(mbase) == *r && !dbeof(mbase)) dbvoid(mbase);
      } catch (const std::exception& e2) {
        debuglogexception(e2);
      }
    }
  }
  newrecs_.clear();
  dbflush(mbase);
}

// The group was not queued: its text is kept as the last message (once per
// send), and with an error number the box names the file that could not
// be written and says what became of the message.
void SendRun::notqueued(int error, const std::string& where)
{
  // Several groups can fail in one send, but they share one text, so it is kept once. The file of
  // the first text part is preferred to datei. If keeping fails, the next failing group tries
  // again.
  if (!textkept_) {
    std::string text = datei;
    if (!parts.empty() && parts.front()->ismessage() && existf(parts.front()->filename)) text = parts.front()->filename;
    textkept_ = keeplastmsg(text, true);
    log("DoSend, not queued; the text " + std::string(textkept_ ? "is kept: " : "could not be kept: ") + text);
  }
  // The texts that say the text could not be kept follow two behind.
  if (error != 0) rfehler1(static_cast<std::uint16_t>(textkept_ ? error : error + 2), where);
}

std::string SendRun::crashadr(bool shrink)
{
  // appendbuffer empties the header's recipients, so the call that send makes after queueing falls
  // back on the shared recipient. With shrink, a point is reduced to its node as the node data
  // directs.
  const std::string adr = hdp_.empfaenger.empty() ? sendstate.empfaenger : hdp_.empfaenger.front();
  nodeinfo ni;
  getnodeinfo(adr, ni, 2);
  FidoAdr fa;
  splitfido(adr, fa, defaultzone);
  fa.ispoint = ni.ispoint;
  if (shrink) shrinkpointtonode(fa, ni);
  return makefidoadr(fa, true);
}

// Appends the message to its outgoing buffer; a failure leaves the buffer
// as it was, and where tells the file and the cause.
bool SendRun::appendbuffer(std::string& where)
{
  // ROT13 of a board text goes into the sent form only.
  if (docode == 10) {
    // Runs after store, so the base keeps the readable text. Each letter is changed on its own, so
    // it does not matter where the blocks of 65536 bytes are split.
    auto m = std::make_unique<TMemoryStream>();
    s1_->setposition(0);
    std::string buf(65536, '\0');
    for (std::int32_t n; (n = s1_->read(buf.data(), static_cast<std::int32_t>(buf.size()))) > 0;) {
      const std::string r = rot13(buf.substr(0, static_cast<std::size_t>(n)));
      m->writebuffer(r.data(), n);
    }
    s1_ = std::move(m);
  }
  log("DoSend, Nachricht ins Pollpaket schreiben");
  std::string fn;
  // Crash mail goes into a file of its own for the address, which is also marked as crash;
  // everything else is added to the server's .PP file.
  if (req.flcrash && maycrash()) {
    const std::string adr = crashadr(false);
    fn = ownpath + crashfile(adr);
    setcrash(adr, true);
  } else {
    fn = ownpath + boxfile_ + ".PP";
  }
  bool ok = false;
  int err = 0;
  {
    // The inner block ends before the result is reported, so a failed append has already been cut
    // off when the caller reads the outcome.
    BufferAppend out(fn);
    if (out.ok()) {
      try {
        THandleStream f(out.fd());
        // The size in the header has to match the body as it goes out, which coding may have made
        // longer than the stored one.
        hdp_.groesse = static_cast<std::int32_t>(s1_->size());
        hdp_.WriteToStream(f);
        s1_->setposition(0);
        copystream(*s1_, f);
        ok = out.commit();
        err = out.error();
      } catch (const EStreamError& e) {
        err = errno;
        debuglogexception(e);
      }
    } else {
      err = out.error();
    }
  }
  // Cleared on success and failure alike, so the recipients of this group do not stay in the
  // header.
  hdp_.empfaenger.clear();
  if (!ok) {
    where = failedat(fn, err);
    return false;
  }
  return true;
}

}  // namespace

SendRunView* currentsend() { return running; }

void runloadboxdata(const std::string& box)
{
  // During a send the whole server record is loaded into the run. Outside one there is no place
  // for it, and just the net type in sendstate is set.
  if (running != nullptr) {
    running->loadboxdata(box);
    return;
  }
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(box));
    if (dbfound()) sendstate.netztyp = static_cast<std::uint8_t>(dbreadint(d, "Netztyp"));
  });
}

void runsetlocalpm()
{
  if (running != nullptr) running->setlocalpm();
}

void answering(SendRequest& r, const ReplyGlobals& g)
{
  r.bezug = g.bezug;
  r.orgref = g.orgref;
  // Without a reference the net type is -1, the value store takes as "no reference".
  r.beznet = g.bezug.empty() ? -1 : static_cast<std::int8_t>(g.beznet);
  if (g.replypath) r.replypath = *g.replypath;
  r.pmreply = g.pmreply;
}

bool dosend(const SendRequest& a)
{
  SendRun run(a);
  // Whatever way the send ends, the next one starts from the defaults.
  struct Guard {
    // The guard is declared after the run and so is destroyed before it: running no longer points
    // at the run by the time its parts go.
    SendRun* prev;
    ~Guard()
    {
      running = prev;
      endsend();
    }
  } guard{running};
  running = &run;
  const bool r = run.run();
  // A send that failed must not cost the caller the text: its part is no longer marked temporary.
  // This has to happen here, while run and its parts still exist.
  if (!r && a.keepunsent)
    for (auto& p : run.parts)
      if (p->filename == a.datei) p->istemp = false;
  log("DoSend, end of DoSend");
  return r;
}

}  // namespace dunrik::send
