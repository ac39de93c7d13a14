// The write and answer commands of the browser: who receives a new message
// or an answer, with which identity, templates, subject and quote, before
// the send procedure takes over.
#include "browser/mimeparts.h"
#include "browser/writing.h"

#include <algorithm>

#include "app/files.h"
#include "app/lastmsg.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/debug.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/reader.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/extract.h"
#include "send/msgbasecomposer.h"
#include "msgbase/marks.h"
#include "msgbase/quote.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/subjects.h"
#include "msgbase/templates.h"
#include "msgbase/viewstate.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "send/copylist.h"
#include "send/sendfile.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "app/hotkeys.h"

namespace dunrik {

// body() sets this after a successful dosend() and does not clear it on failure, so a caller that
// tests it has to reset it beforehand.
bool briefsent = false;
bool indirectquote = false;
TMimePart qmimepart;
// When this is already set as a command starts, quotepart() does not ask for a part. finish()
// clears it, so a choice holds for one command.
bool qmimepartset = false;


namespace {

bool has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// The state of one write command: the locals its steps share.
struct Writing {
  View& v;
  bool reply, pm, xposting;
  uint8_t quote;

  // A board in empf, rt0 or rt carries a leading A, while a mail address stands as it is. Entries
  // of empflist have no such letter, which is why comparisons add it.
  std::string fn, empf, realname, rt0, rt, betr, headf, sigf;
  int32_t rtanz = 0;
  uint8_t netztyp = 0, rnetztyp = 0;
  char typ = 'T';
  int32_t grnr = 0;
  bool gfound = false, mquote = false, re_n = false, kein_re = false, usermsg = false;
  bool gesperrt = false, qtflag = false, pmrflag = false, adresseausgewaehlt = false;
  int32_t mqfirst = 0;
  SendRequest rq;  // the message as the steps build it
  // sdata and empflist refer into rq of the same object. rq must therefore be declared before
  // them, and a Writing must not be copied, as the copy's references would still point into the
  // old object.
  TSendUUData& sdata = rq.sdata.emplace();
  std::vector<std::string>& empflist = rq.sendempflist;
  bool savedisp = false;
  std::array<int32_t, kMaxListLines + 1> savedisprec{};
  int savepos = 0;
  // The group record's fields, read once.
  int32_t grflags = 0;
  std::string kopf, signatur, quotemsk;

  Writing(View& view, bool r, bool p, bool x, uint8_t q) : v(view), reply(r), pm(p), xposting(x), quote(q) {}

  std::string empfbox()
  {
    KeepIndex keep(bbase);
    dbseek(bbase, 1, upper437(empf));
    if (dbeof(bbase) || dbbof(bbase)) return "";
    return dbreadnstr(bbase, bb_pollbox);
  }

  // Takes the main recipient out of the further ones so that it is not addressed twice: with empf
  // A/DE/TEST the entry /DE/TEST goes. Only the first match is removed, and private mail is left
  // alone.
  void empfcorrect()
  {
    if (pm || empf.empty()) return;
    for (auto it = empflist.begin(); it != empflist.end(); ++it)
      if ("A" + *it == empf) {
        empflist.erase(it);
        return;
      }
  }

  // A board that does not exist here gets the server of the main recipient in front: /DE/TEST
  // becomes +BOX:/DE/TEST if that server is BOX. mf_brettda() relies on this form with plus sign
  // and colon.
  void setnobrettservers()
  {
    const std::string box = empfbox();
    KeepIndex keep(bbase);
    for (std::string& e : empflist)
      if (!has(e, '@') && !seekboardname("A" + e)) e = "+" + box + ":" + e;  // addresses are no boards
  }

  void addmultiplefollowups()
  {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    empflist.clear();
    const std::string box = empfbox();
    KeepIndex keep(bbase);
    // Counting starts at 1 because the first Followup-To board is the main recipient already; a
    // header with one entry or none yields an empty list.
    for (std::size_t i = 1; i < hd.followup.size(); ++i) {
      const std::string& name = hd.followup[i];
      empflist.push_back(seekboardname("A" + name) ? name : "+" + box + ":" + name);
    }
  }

  // The first Followup-To board does not exist: another one that does
  // becomes the main recipient, and the rest is created on its server.
  bool mf_brettda()
  {
    auto it = std::find_if(empflist.begin(), empflist.end(), [](const std::string& e) { return e.empty() || e[0] != '+'; });
    if (it == empflist.end()) return false;
    const std::string s = empf;
    // Suppose empf is A/X, the list holds /Y and +S:/Z, and /Y lies on server P. Then empf becomes
    // A/Y, /X takes its place under the placeholder Dummy, and the loop below rewrites the list to
    // +P:/X and +P:/Z.
    empf = "A" + *it;
    *it = "+Dummy:" + s.substr(1);
    KeepIndex keep(bbase);
    seekboardname(empf);
    const std::string pb = dbreadnstr(bbase, bb_pollbox);
    for (std::string& e : empflist)
      if (!e.empty() && e[0] == '+') e = "+" + pb + e.substr(e.find(':'));
    return true;
  }

  // Has to run before finish(), which erases fn. A copy that can't be kept is only logged, so the
  // command still ends normally.
  void sikmsg()
  {
    if (existf(fn) && !keeplastmsg(fn, false)) debuglog("dw4", "lastmsg: " + fn + " not kept", 2);
  }

  // Bits 2 and 4 of the group flags decide: 0 follows the global rehochn, 2 switches re_n on, 4
  // switches it off, and 6 switches it off and sets kein_re as well.
  void getren()
  {
    const int32_t f = grflags & 6;
    if (f == 2)
      re_n = true;
    else if (f == 0)
      re_n = rehochn;
    else
      re_n = false;
    kein_re = f == 6;
  }

  // Returns false both for a no and for Esc; only brk tells them apart. body() ends the command on
  // brk but goes on without a quote after a plain no.
  bool multiquote(bool& brk)
  {
    brk = false;
    const bool yes = readjnesc(getreps(404, std::to_string(marked.size())), true, brk);
    if (!yes || brk) return false;
    if (rq.force_quotemsk.empty()) rq.force_quotemsk = quoteschab(pm);
    // The quoted texts are written to fn right here, so the later steps must not quote again: with
    // mquote off, quotepart() asks nothing and the quote flag of the send request stays unset.
    mquote = false;
    sortmark();
    // The first message in sorted order is remembered, and body() returns to it after sending.
    mqfirst = marked[0].recno;
    // The loop runs over a copy, so a change to marked during the extraction can't invalidate the
    // iteration.
    for (const markrec& m : std::vector<markrec>(marked)) {
      dbgo(mbase, m.recno);
      extract_msg(3, rq.force_quotemsk, fn, true, 1);
    }
    if (!bs.markaktiv) unsortmark();
    // The loop has moved mbase, so the record of the cursor line is fetched again for the steps
    // that follow.
    v.gop();
    return true;
  }

  // Steps 5 to 7: the recipient; false ends the command.
  bool recipient()
  {
    if (usermsg) {
      if (xposting && !bmarked.empty()) {
        bool brk = false;
        readxpostempfaenger(true, empf, empflist, brk);
        if (brk) return false;
      } else {
        empf = dbreadnstr(ubase, ub_username);
      }
      return true;
    }
    // If the message under the cursor is not marked itself, the first marked one supplies the
    // recipient, as the quote is taken from the marked messages.
    if (v.msgview() && quote == 2 && !marked.empty() && !msgmarked()) dbgo(mbase, marked[0].recno);
    if (v.msgview() && pm) {
      if (reply && ntreplytoall(netztyp)) {
        bool brk = false;
        browserroutines->doreplytoall(brk, adresseausgewaehlt, empf, realname, empflist);
        if (brk || empf.empty()) return false;
      } else {
        // run() takes the group number from bs.brettgruppe in message views, so it has to be set
        // before this branch returns.
        if (seekmsgboard()) bs.brettgruppe = dbreadintn(bbase, bb_gruppe);
        const int32_t nt = dbreadintn(mbase, mb_netztyp);
        if ((nt & 2048) || (rtamode & 2)) {
          empf = getwabreplyempfaenger(realname);
          if (empf.empty()) return false;
        } else {
          empf = dbreadnstr(mbase, mb_absender);
          // The low byte of the stored value is the net type; the higher bits hold flags and the
          // copy number and must be masked off first.
          if (ntrealname(static_cast<uint8_t>(nt & 0xff))) realname = dbreadnstr(mbase, mb_name);
        }
      }
      return true;
    }
    if (!v.msgview()) {  // board views
      if (xposting && !bmarked.empty()) {
        bool brk = false;
        readxpostempfaenger(false, empf, empflist, brk);
        return !brk;
      }
      const std::string adr = boardsubstaddress(bbase);
      if (!boardflag(bbase, BoardFlag::locked)) {
        empf = dbreadnstr(bbase, bb_brettname);
        // An open board still gets the message itself. A substitute board is only noted in rt0,
        // from which body() makes the follow-up entry; a substitute that is a mail address is
        // ignored here.
        rt0 = has(adr, '@') ? "" : adr;
        if (!rt0.empty()) rt0 = "A" + rt0;
      } else {
        gesperrt = true;
        if (adr.empty()) {
          rfehler(450);
          return false;
        }
        if (!has(adr, '@'))
          empf = "A" + adr;
        else {
          empf = adr;
          // A locked board whose substitute is a mail address turns the message into a private
          // one, so the steps after this see pm changed.
          pm = true;
        }
      }
      return true;
    }
    // message views, public
    const std::string brett = dbreadnstr(mbase, mb_brett);
    // A message whose board name starts with U belongs to a user, so there is no board that a
    // public answer could go to.
    if (!brett.empty() && brett[0] == 'U') {
      rfehler(405);
      return false;
    }
    if (!seekmsgboard()) {
      // The board is gone: a board without substitute and group.
      bs.brettgruppe = 0;
      empf.clear();
      THeader hd;
      int32_t hds = 0;
      readheader(hd, hds, false);
      // The header's first recipient stands in for the lost board, but only if it is a board name;
      // with an address or nothing there, the command ends with an error.
      const std::string first = hd.GetFirstEmpfaenger();
      if (!first.empty() && !has(first, '@')) empf = "A" + first;
      if (empf.empty()) {
        rfehler(450);
        return false;
      }
      return true;
    }
    rt0 = boardsubstaddress(bbase);
    if (!rt0.empty() && !has(rt0, '@')) rt0 = "A" + rt0;
    empf = dbreadnstr(bbase, bb_brettname);
    bs.brettgruppe = dbreadintn(bbase, bb_gruppe);
    gesperrt = boardflag(bbase, BoardFlag::locked);
    if (gesperrt || (!rt0.empty() && !ntfollowup(netztyp))) {
      if (rt0.empty()) {
        rfehler(450);
        return false;
      }
      // Without follow-up support in the net type, the answer is redirected to the substitute at
      // once. Otherwise empf stays the locked board and answer() chooses the target.
      if (!ntfollowup(netztyp)) {
        // pmrflag has to be computed before pm is overwritten in the next line; it records that a
        // public answer was turned into a private one.
        pmrflag = has(rt0, '@') && !pm;
        pm = has(rt0, '@');
        empf = rt0;
        qtflag = true;
      }
    }
    return true;
  }

  // Step 9: the group record and the sender identity.
  void groupsettings()
  {
    // User views have no group, so gfound stays false and templates() falls back to the general
    // settings.
    gfound = false;
    if (usermsg) return;
    withtable("GRUPPEN", [&](DB d) {
      dbseek(d, 2, dblongstr(grnr));
      gfound = dbfound();
      if (!gfound) return;
      grflags = dbreadint(d, "flags");
      kopf = dbreadstr(d, "kopf");
      signatur = dbreadstr(d, "signatur");
      quotemsk = dbreadstr(d, "quotemsk");
      if (ntrfc(rnetztyp)) {
        // The prefix picks one of two identities in the same record: pmmail for private messages
        // and ammail for public ones, for example. It follows pm as recipient() left it.
        const std::string w = pm ? "pm" : "am";
        sdata.senderrealname = dbreadstr(d, w + "realname");
        sdata.sendermail = dbreadstr(d, w + "mail");
        sdata.replyto = dbreadstr(d, w + "replyto");
        sdata.fqdn = dbreadstr(d, w + "fqdn");
      }
    });
  }

  // Step 10: head template and reply prefix.
  void templates()
  {
    if (pm) {
      // A private message gets its head here only if nothing is quoted, whereas the public branch
      // below writes its head in every case.
      if (quote == 0) briefschablone(true, "PRIVHEAD.DWS", fn, empf, realname);
      if (!usermsg && gfound)
        getren();
      else {
        re_n = rehochn;
        kein_re = false;
      }
    } else {
      if (usermsg || !gfound) {
        headf = "HEADER.DWS";
        re_n = rehochn;
        kein_re = false;
      } else {
        headf = trim(kopf) + ".DWS";
        sigf = trim(signatur) + ".DWS";
        // A group without a quote template leaves this empty, and multiquote() then fills in the
        // default from quoteschab().
        rq.force_quotemsk = trim(quotemsk).empty() ? "" : trim(quotemsk) + ".DWS";
        getren();
      }
      briefschablone(false, headf, fn, empf, realname);
    }
    // This overrides the group's choice and must therefore come after getren(); for these net
    // types answer() ends up in replytext() with re_n off.
    if (ntiszconnect(netztyp) || ntrfc(netztyp))
      re_n = kein_re = false;
  }

  // Steps 12 to 24 (message views); false ends the command.
  bool answer()
  {
    typ = dbreadnstr(mbase, mb_typ).empty() ? 'T' : dbreadnstr(mbase, mb_typ)[0];
    betr = dbreadnstr(mbase, mb_betreff);
    // Quoting a message of type B needs a confirmation, unless its subject marks it as QPC or DES
    // coded; a no ends the whole command.
    if (typ == 'B' && quote == 1 && !is_qpc(betr) && !is_des(betr) && !readjn(getres(406), true)) return false;
    // get_bezug() also supplies rt, the target the answer should go to, and rtanz, the number of
    // such targets; the branches below depend on both.
    if (reply) send::answering(rq, get_bezug(pm, rt, rtanz, betr, sdata, indirectquote));
    if (reply && pm && !empfbkennung.empty() && betr.compare(0, empfbkennung.size(), empfbkennung) == 0)
      betr.erase(0, empfbkennung.size());
    // Without a target of its own, an answer to a locked board goes to the board's substitute. A
    // board name gets its A in front; an address makes the answer private.
    if (reply && !pm && rt.empty()) {
      KeepIndex keep(bbase);
      if (seekboardname(empf) && boardflag(bbase, BoardFlag::locked)) {
        rt = boardsubstaddress(bbase);
        if (!rt.empty() && !has(rt, '@'))
          rt = "A" + rt;
        else if (!rt.empty())
          pm = true;
      }
    }
    if (rt.empty()) {
      // A copy of a crosspost: the other boards of the crosspost as well.
      // The copy number is read unsigned from the message's net type. A
      // private answer goes to whom the reply choice named, never to the
      // other recipients of the mail as a matter of course (the user's own
      // address among them).
      const uint32_t copy = static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24;
      if (copy != 0 && !pm) {
        THeader hd;
        int32_t hds = 0;
        readheader(hd, hds, false);
        empflist.assign(hd.empfaenger.begin(), hd.empfaenger.end());
      }
      // The order matters: setnobrettservers() may rewrite an entry to the plus form, and
      // empfcorrect() would then no longer recognize the main recipient in it.
      empfcorrect();
      setnobrettservers();
    } else if (empf != rt || rtanz > 1) {
      // An address the user picked in the reply choice takes precedence over the target from the
      // message.
      if (!(adresseausgewaehlt && has(empf, '@'))) empf = rt;
      if (!pm) {
        if (rtanz > 1) {
          // The list is rebuilt before the board test below, because mf_brettda() looks in it for
          // an existing board to replace a missing main recipient.
          addmultiplefollowups();
          empfcorrect();
        }
        KeepIndex keep(bbase);
        if (!seekboardname(empf) && !mf_brettda()) {
          rq.forcebox = empfbox();
          seekboardname(empf);
          if (!dbeof(bbase)) rq.newbrettgr = dbreadintn(bbase, bb_gruppe);
        }
        if (quote > 0 && mquote) rq.force_quotemsk = "QUOTETO.DWS";
      }
      rq.flqto = true;
    }
    // The three cases exclude each other: for the first net type only the coding marks are cut
    // from the subject, with kein_re the subject goes through recount(), and otherwise replytext()
    // builds the reply subject.
    if (ntismaus(netztyp))
      cut_qpc_des(betr);
    else if (kein_re)
      recount(betr);
    else
      replytext(betr, re_n);
    return true;
  }

  // Step 24: the part to quote; false ends the command.
  bool quotepart()
  {
    // Nothing is asked if a part is already set, if no single message is quoted, or if the message
    // is plain text or has no type; the whole message then serves as the source.
    if (qmimepartset || !mquote || dbreadnstr(mbase, mb_mimetyp) == "text/plain" ||
        dbreadnstr(mbase, mb_mimetyp).empty())
      return true;
    HelpPage hp(94);
    TMimePart part;
    part.fname = fn;
    bool brk = false;
    selectmultipart(true, 1, false, part, brk);
    if (brk) return false;
    if (!part.typ.empty() && !(lower437(part.typ) == "text" && lower437(part.subtyp) == "plain") && quote == 1 &&
        !readjn(getres(406), true))
      return false;
    // The choice goes into the global because body() hands its address to the extraction, so it
    // has to outlive this method; finish() clears it.
    qmimepart = part;
    qmimepartset = true;
    return true;
  }

  // Step 26: the recipient test of a private message.
  bool testrecipient()
  {
    // testempf() works with the global defaultbox, so the server belonging to the message is put
    // there for the call. Both ways out, return and exception, must restore the old value.
    const std::string origdb = defaultbox;
    std::string box = defaultbox;
    if (v.msgview()) {
      const std::string brett = dbreadnstr(mbase, mb_brett);
      KeepIndex kb(bbase);
      KeepIndex ku(ubase);
      if (!brett.empty() && brett[0] == 'U') {
        THeader hd;
        int32_t hds = 0;
        readheader(hd, hds, false);
        // For a message from a user's box, the server comes from the user entry of its first
        // recipient; if that user is unknown, the default server stays.
        if (seekuser(hd.GetFirstEmpfaenger())) box = dbreadnstr(ubase, ub_pollbox);
      } else if (seekmsgboard()) {
        box = dbreadnstr(bbase, bb_pollbox);
      }
    }
    if (box.empty()) box = origdb;
    replacevertreterbox(box, true);
    defaultbox = box;
    bool ok = false;
    try {
      ok = browserroutines->testempf(empf);
    } catch (...) {
      defaultbox = origdb;
      throw;
    }
    defaultbox = origdb;
    return ok;
  }

  void run()
  {
    send::ccstate._userautocreate = userautocreate;
    fn = newmsgfile(2000);
    v.gop();
    netztyp = reply ? mbnetztyp() : 0;
    if (reply) {
      const int32_t unv = dbreadintn(mbase, mb_unversandt);
      if (ntismaus(netztyp) && (unv & 1)) {
        rfehler(404);
        return;
      }
      if (unv & 128) {
        rfehler(443);
        return;
      }
      if (!pm && (dbreadintn(mbase, mb_netztyp) & 1024)) {
        bool brk = false;
        const bool yes = readjnesc(getres(431), false, brk);
        if (brk) return;
        // Yes keeps the answer public, no makes it private, and Esc drops the command.
        pm = !yes;
      }
    }
    mquote = quote == 1;
    // Quoting marked messages with nothing marked falls back to quoting the current one. That also
    // ensures that multiquote() finds at least one entry in marked.
    if (quote == 2 && marked.empty()) {
      quote = 1;
      mquote = true;
    }
    usermsg = v.dispmode() >= 1 && v.dispmode() <= 4;
    if (!recipient()) {
      finish();
      return;
    }
    grnr = v.msgview() ? bs.brettgruppe : (usermsg ? 0 : dbreadintn(bbase, bb_gruppe));
    // The answer's own net type counts unless ntisznetz() accepts it; then the type of the board's
    // server decides. User views have no board and pass an empty server name.
    rnetztyp = !ntisznetz(netztyp) ? netztyp : ntboxnetztyp(v.msgview() ? boardbox() : (usermsg ? "" : dbreadnstr(bbase, bb_pollbox)));
    // A private recipient needs an @ or a leading character 4; anything else is reported, cut to
    // 50 characters.
    if (pm && !has(empf, '@') && !(empf.size() > 0 && empf[0] == '\x04')) {
      fehler(getres(405) + " " + empf.substr(0, 50));
      finish();
      return;
    }
    body();
    finish();
  }

  std::string boardbox()
  {
    KeepIndex keep(bbase);
    return seekmsgboard() ? dbreadnstr(bbase, bb_pollbox) : std::string();
  }

  // The order is fixed: groupsettings() reads the names that templates() uses, the head goes into
  // fn before multiquote() adds its texts, and answer() settles the recipient before it is tested.
  // An early return leaves the cleanup to run().
  void body()
  {
    // This is the default; templates() replaces it with the group's signature for a public message
    // whose group was found.
    sigf = pm ? "PRIVSIG.DWS" : "SIGNATUR.DWS";
    sdata.rtahassetvertreter = adresseausgewaehlt;
    if (quote == 2) sdata.quotestr = qchar;
    groupsettings();
    templates();
    if (quote == 2) {
      bool brk = false;
      if (!multiquote(brk) && brk) return;
    }
    if (v.msgview()) {
      if (!answer()) return;
    }
    if (quote == 0 && autocpgd) rq.pgdown = true;
    // The substitute board is named as the place for follow-ups, without its leading A. A locked
    // board is left out, since its message goes to the substitute anyway.
    if (!pm && !rt0.empty() && !gesperrt) sdata.followup.push_back(rt0.substr(1));
    rq.flqto = rq.flqto || qtflag;
    rq.pmreply = rq.pmreply || pmrflag;
    if (ntisqwk(netztyp) && rq.pmreply && v.msgview()) {
      KeepIndex keep(bbase);
      if (seekmsgboard()) sdata.replygroup = dbreadnstr(bbase, bb_brettname).substr(1);
    }
    sdata.empfrealname = realname;
    if (reply && !quotepart()) return;
    if (autoarchiv && reply) {
      // The list lines and the cursor are saved because sending may change them. They are restored
      // on success before the archive question, and otherwise at the end.
      savedisp = true;
      savedisprec = bs.disprec;
      savepos = v.p();
    }
    if (pm && v.dispmode() != 1 && v.dispmode() != 2 && !(empf.size() > 0 && empf[0] == '\x04')) {
      if (!testrecipient()) return;
    }
    SendRequest& a = rq;
    a.pm = pm;
    a.datei = fn;
    a.is_temp = true;
    a.keepunsent = true;
    a.empfaenger = empf;
    a.betreff = v.msgview() ? betr : "";
    a.edit = a.sendbox = a.betreffbox = true;
    a.signat = sigf;
    // Value 8 asks for quoting and 4096 for the indirect form. After multiquote() the first is
    // missing because the quotes are in the file already.
    a.sendflags = static_cast<uint16_t>((mquote ? 8 : 0) + (indirectquote ? 4096 : 0));
    if (mquote && qmimepartset) extractsetmimepart(&qmimepart);
    // The record number is taken before dosend(), which may move mbase; afterwards it leads back
    // to the answered message.
    const int32_t msgrec = dbrecno(mbase);
    if (browserroutines->dosend(a)) {
      if (savedisp) {
        bs.disprec = savedisprec;
        v.setp(savepos);
        // Clearing the flag keeps the block at the end from restoring a second time, after
        // pm_archiv may have changed the list.
        savedisp = false;
      }
      if (mqfirst != 0)
        dbgo(mbase, mqfirst);
      else if (v.msgview())
        dbgo(mbase, msgrec);
      if (autoarchiv && reply && v.msgview() && !dbeof(mbase) && !dbbof(mbase)) {
        const std::string brett = dbreadnstr(mbase, mb_brett);
        if (!brett.empty() && brett[0] == '1' && readjn(getres(407), true)) {
          runcommand(v, "pm_archiv", {arg(true)});
          v.gop();
        }
      }
      briefsent = true;
    } else {
      // A message that was not sent is kept as the last message, because finish() is about to
      // erase fn.
      sikmsg();
    }
    if (savedisp) {
      bs.disprec = savedisprec;
      v.setp(savepos);
    }
  }

  // Every way out ends here.
  void finish()
  {
    if (existf(fn)) _era(fn);
    // Dialogs and sending may have changed table, index and key help, so the view is bound anew
    // before control returns to it.
    v.setall();
    empflist.clear();
    qmimepart = TMimePart();
    qmimepartset = false;
  }
};

}  // namespace

void brief_senden(View& v, bool reply, bool pm, bool xposting, uint8_t quote)
{
  Writing w(v, reply, pm, xposting, quote);
  try {
    w.run();
  } catch (...) {
    // A send that failed on its way keeps the text, as one not sent does.
    w.sikmsg();
    w.finish();
    throw;
  }
}

// Turns a key into an answer: the b keys answer publicly, the p keys privately, and the plain, c
// and s forms pass 0, 1 or 2 as quote. Other keys are ignored.
void _brief_senden(View& v, char c)
{
  if (c != k2_b && c != k2_cb && c != k2_sb && c != k2_p && c != k2_cp && c != k2_sp && c != k2_cq) return;
  v.gop();
  const std::string brett = dbreadnstr(mbase, mb_brett);
  if (!brett.empty() && (brett[0] == '1' || brett[0] == 'U')) {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    // In boards whose name starts with 1 or U, a public answer makes sense only if the header
    // names another follow-up target. Otherwise the key is changed to its private counterpart with
    // the same quote form; k2_cq stays as it is.
    if (hd.followup.empty() || hd.followup.front() == hd.GetFirstEmpfaenger()) {
      if (c == k2_b) c = k2_p;
      else if (c == k2_cb) c = k2_cp;
      else if (c == k2_sb) c = k2_sp;
    }
  }
  if (c == k2_b) brief_senden(v, true, false, false, 0);
  else if (c == k2_cb) brief_senden(v, true, false, false, 1);
  else if (c == k2_sb) brief_senden(v, true, false, false, 2);
  else if (c == k2_p) brief_senden(v, true, true, false, 0);
  else if (c == k2_cp) brief_senden(v, true, true, false, 1);
  else if (c == k2_sp) brief_senden(v, true, true, false, 2);
  else if (c == k2_cq) {
    // The flag is global and body() reads it, so it has to be reset on both ways out, or the next
    // ordinary answer would be quoted indirectly too.
    indirectquote = true;
    try {
      brief_senden(v, true, false, false, 1);
    } catch (...) {
      indirectquote = false;
      throw;
    }
    indirectquote = false;
  }
}

void datei_senden(View& v, bool pm, bool binary)
{
  v.gop();
  send::send_file(pm, binary);
  // The send dialog may leave other tables or keys active, so the view is bound again afterwards.
  v.setall();
}

}  // namespace dunrik

namespace dunrik {

namespace {

// A missing argument counts as false, and so does any text other than exactly true.
bool cmdflag(const CmdArgs& a, std::size_t i) { return i < a.size() && a[i] == "true"; }
// A missing argument or text that is no number gives 0.
int cmdnum(const CmdArgs& a, std::size_t i) { return i < a.size() ? std::atoi(a[i].c_str()) : 0; }

}  // namespace

void installwriting()
{
  installbrowsercommand("brief_senden", [](View& v, const CmdArgs& a) {
    // The arguments are reply, pm, xposting and quote: true, false, false, 1 starts a public
    // answer that quotes the current message.
    brief_senden(v, cmdflag(a, 0), cmdflag(a, 1), cmdflag(a, 2), static_cast<uint8_t>(cmdnum(a, 3)));
  });
  installbrowsercommand("_brief_senden", [](View& v, const CmdArgs& a) {
    // The key arrives as a string of exactly one character; any other length is ignored.
    if (!a.empty() && a[0].size() == 1) _brief_senden(v, a[0][0]);
  });
  installbrowsercommand("datei_senden", [](View& v, const CmdArgs& a) { datei_senden(v, cmdflag(a, 0), cmdflag(a, 1)); });
  // Called without an argument, killit gets true, unlike the other flags here, which default to
  // false.
  installbrowsercommand("killit", [](View& v, const CmdArgs& a) { killit(v, a.empty() || cmdflag(a, 0)); });
  installbrowsercommand("wiedervorlage", [](View& v, const CmdArgs&) { wiedervorlage(v); });
  installbrowsercommand("register_spam", [](View& v, const CmdArgs& a) { register_spam(v, cmdflag(a, 0)); });
  installbrowsercommand("add_haltezeit", [](View& v, const CmdArgs& a) { add_haltezeit(v, cmdnum(a, 0)); });
  installbrowsercommand("bezuege", [](View& v, const CmdArgs&) { bezuege(v); });
  installbrowsercommand("seek_brett", [](View& v, const CmdArgs& a) { seek_brett(v, cmdflag(a, 0)); });
  installbrowsercommand("switch_weiterschalt", [](View&, const CmdArgs&) { switch_weiterschalt(); });
  installbrowsercommand("switchdatum", [](View&, const CmdArgs&) { switchdatum(); });
  installbrowsercommand("all_mode", [](View& v, const CmdArgs&) { all_mode(v); });
  installbrowsercommand("disprecno", [](View& v, const CmdArgs&) { disprecno(v); });
  installbrowsercommand("togglemessageidrequest", [](View& v, const CmdArgs&) { togglemessageidrequest(v); });
  // The reply values of an answer go to the composer.
  send::installmsgbasecomposer();
}

}  // namespace dunrik
