/*
 * Passes on messages already in the message base: it forwards, quotes to another target, sends
 * again, archives, or orders a MausTausch server to forward. The entry point checks the type and
 * starts one run, which works on the current message or steps through the marked ones. For each
 * message the header is read and, for most types, the text is extracted to a temporary file. The
 * target is chosen once and kept for the marked messages that follow; then a SendRequest goes to
 * dosend, or an ArchiveJob to the archive code. Message, user and board fields are read from the
 * current record of the shared tables, so the record position matters at each step.
 */
#include "send/forward.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/boxes.h"
#include "app/files.h"
#include "app/language.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/bulk.h"
#include "msgbase/extract.h"
#include "msgbase/handles.h"
#include "msgbase/upcalls.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_stream.h"
#include "dwlib/filterstream.h"
#include "msgformat/mimeencoding.h"
#include "send/mimedecompose.h"
#include "send/archive.h"
#include "send/copylist.h"
#include "send/dosend.h"
#include "send/upcalls.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik::send {

namespace {

const char* const kBadge = "dwsendmessage_unsent";

constexpr int kLabel = 600;
constexpr int kMarkQuestion = 643;
constexpr int kErrBoardAddress = 450;
constexpr int kErrNoResend = 620;
constexpr int kErrIntBoard = 624;
constexpr int kErrNoRecipients = 625;
constexpr int kErrShortRecipient = 626;
constexpr int kErrNoOriginal = 627;
constexpr int kErrMausBoard = 628;
constexpr int kErrNoList = 631;
constexpr int kErrNoArchive = 630;
constexpr int kErrBinary = 636;

// The German label of original-recipient lines ("ä" in code page 437),
// and the English one; a parked text keeps whichever label was active.
const char* const kGermanLabel = "## Originalempf\x84nger:";
const char* const kEnglishLabel = "## Original recipient:";

void log(const std::string& s) { debuglog(kBadge, s, 4); }
std::string tf(bool b) { return b ? "True" : "False"; }

// Strips spaces only, tabs and line ends stay; a string of nothing but spaces becomes empty.
std::string trim(const std::string& s)
{
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// data with its transfer encoding e taken off, recoded from charset from to
// to, and given the transfer encoding out.
std::string recoded(const std::string& data, TMimeEncoding e, const std::string& from, const std::string& to,
                    TMimeEncoding out)
{
  std::unique_ptr<TStream> in = std::make_unique<TMemoryStream>(data);
  // Only quoted-printable and Base64 get a decoder; data under another encoding is read as it
  // stands.
  if (e == TMimeEncoding::MimeEncodingQuotedPrintable || e == TMimeEncoding::MimeEncodingBase64)
    connectstream(in, mimecreatedecoder(e));
  const bool encode = out == TMimeEncoding::MimeEncodingQuotedPrintable || out == TMimeEncoding::MimeEncodingBase64;
  std::unique_ptr<TStream> o = std::make_unique<TMemoryStream>();
  // The filter connected last is the first to see written data. The encoder is therefore connected
  // before the charset converter, so that text is converted first and transfer-encoded afterwards.
  if (encode) connectstream(o, mimecreateencoder(out, true));
  connectstream(o, std::make_unique<TCharsetEncoderStream>(from, to));
  copystream(*in, *o);
  // Each filter is taken off again, outermost first, before the result is read. The cast below
  // holds only once the bare memory stream is left in o.
  unconnectstream(o);
  if (encode) unconnectstream(o);
  return static_cast<TMemoryStream&>(*o).data();
}

// Declared ahead because plaintext and firstplain call each other, one level of nesting per round.
const TSendAttach_Part* plaintext(const TSendAttach_Part& p, TSendPartList& inner, int depth);

// Nesting deeper than this is not searched for a plain text.
constexpr int kMaxNesting = 16;

// The plain text among parts[from..]: of alternatives (alt) the first one
// that holds one, else the first part (the root of a multipart/related, or
// a mixed mail's text) alone.
const TSendAttach_Part* firstplain(TSendPartList& parts, std::size_t from, bool alt, TSendPartList& inner,
                                   int depth)
{
  // Parts read on the way are appended behind these: not looked at here.
  const std::size_t end = parts.size();
  // Without alt only parts[from] is tried, so a mixed mail whose first part is an attachment
  // yields no text even if a later part is one.
  for (std::size_t i = from; i < end && (alt || i == from); ++i)
    if (const TSendAttach_Part* t = plaintext(*parts[i], inner, depth)) return t;
  return nullptr;
}

// The plain text of a forwarded mail's part: the part itself when it is
// the text; of a multipart/alternative its first alternative that holds
// plain text (the others say the same in another form), of a
// multipart/related its root part, however deep they are nested. inner
// keeps the parts read on the way; nullptr when there is no plain text.
const TSendAttach_Part* plaintext(const TSendAttach_Part& p, TSendPartList& inner, int depth)
{
  if (p.ismessage()) return &p;
  const std::string b = p.contenttype.gboundary();
  const std::string type = lower437(p.contenttype.gverb());
  const bool alt = type == "multipart/alternative";
  // Other multipart types, a missing boundary and too deep a nesting all count as having no plain
  // text; the depth limit also ends the recursion for hostile or broken nesting.
  if ((!alt && type != "multipart/related") || b.empty() || depth >= kMaxNesting) return nullptr;
  std::string data;
  if (!readwholefile(dospath(p.filename), data)) return nullptr;
  TMemoryStream nested(data);
  // inner may already hold parts of outer levels. The search below starts at the first part read
  // here, so those are not looked at twice.
  const std::size_t from = inner.size();
  readparts(nested, b, inner);
  return firstplain(inner, from, alt, inner, depth + 1);
}

// A multipart body forwarded under a template: the template's lines in
// front of the body would fall into its preamble, which no reader shows.
// They become a text part of their own in front, together with the mail's
// first part when that is its text (or holds it as a plain text
// alternative), so that both stand in the editor and in the text part that
// goes out; that first part is then replaced. A mail that is itself
// multipart/alternative or multipart/related keeps only its plain text, in
// that part (the rest is the same text in another form, or what that form
// shows). body is the mail's body, ctype its content type, prefix the
// template's lines (code page 437); the result is empty when the body has
// no such boundary.
std::string forwardbody(const std::string& body, const std::string& prefix, const std::string& boundary,
                        const std::string& ctype)
{
  // Only the start of the content type is compared, so parameters behind the type do no harm.
  const std::string type = lower437(ctype);
  const bool alternative = type.starts_with("multipart/alternative");
  const bool whole = alternative || type.starts_with("multipart/related");
  // The boundary lines: where the first and the second begin.
  std::vector<std::size_t> at;
  // Stops after two boundary lines, as only the extent of the first part is needed. The closing
  // line counts too: a body with a single part, "--b", text, "--b--", still gives two entries.
  for (std::size_t p = 0; p < body.size() && at.size() < 2;) {
    std::size_t e = body.find('\n', p);
    e = e == std::string::npos ? body.size() : e + 1;
    std::string l = body.substr(p, e - p);
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n' || l.back() == ' ' || l.back() == '\t')) l.pop_back();
    if (l == "--" + boundary || l == "--" + boundary + "--") at.push_back(p);
    p = e;
  }
  // An empty result tells templatepart to leave the extracted text as it was.
  if (at.empty()) return {};
  std::string text =
      recoded(prefix, TMimeEncoding::MimeEncoding8Bit, "IBM437", "UTF-8", TMimeEncoding::MimeEncoding8Bit);
  // Start of what is copied unchanged behind the new text part. It stays at the first boundary
  // line when no plain text is found, so the old parts all follow; anything in front of that line
  // is dropped.
  std::size_t rest = at[0];
  if (at.size() == 2) {
    // The first part alone, closed, taken apart as the editor would; of an
    // alternative or related mail every part.
    TMemoryStream first(whole ? body : body.substr(at[0], at[1] - at[0]) + "\r\n--" + boundary + "--\r\n");
    TSendPartList parts, inner;
    readparts(first, boundary, parts);
    // The returned part belongs to parts or inner, so both lists have to live until its file has
    // been read below.
    const TSendAttach_Part* t = firstplain(parts, 0, alternative, inner, 0);
    if (t != nullptr) {
      const TSendAttach_Part& p = *t;
      std::string cs = p.contentcharset();
      // A part without a charset is taken as US-ASCII, the MIME default. An unknown charset name
      // is read as ISO-8859-1, where each byte has a character, so the conversion has a table to
      // work with.
      if (cs.empty()) cs = "US-ASCII";
      if (!isknowncharset(cs)) cs = "ISO-8859-1";
      std::string data;
      if (!readwholefile(dospath(p.filename), data)) return {};
      text += recoded(data, p.contentencoding, cs, "UTF-8", TMimeEncoding::MimeEncoding8Bit);
      // The text found is now in the new part, so its old copy must not follow. npos means nothing
      // of the old body is copied and only a closing boundary line is written.
      rest = whole ? std::string::npos : at[1];
    }
  }
  const std::string qp =
      recoded(text, TMimeEncoding::MimeEncoding8Bit, "UTF-8", "UTF-8", TMimeEncoding::MimeEncodingQuotedPrintable);
  std::string r = "--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\n" +
                  "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + qp;
  // Makes the text end in a line end of its own. With boundary b, the text "Hi" becomes "Hi", CR
  // LF, CR LF, "--b": the first CR LF ends the line, the second goes with the boundary.
  if (r.size() < 2 || r.compare(r.size() - 2, 2, "\r\n") != 0) r += "\r\n";
  // The CR LF before a boundary line belongs to it.
  return r + "\r\n" + (rest == std::string::npos ? "--" + boundary + "--\r\n" : body.substr(rest));
}

// The MausTausch server of the message being forwarded as original.
std::string mauswlbox;

const ResetRegistration kReset("send/forward", [] { mauswlbox.clear(); });

// One call of weiterleit: the choices made for the first message hold for
// the marked ones behind it.
class Forward {
 public:
  Forward(std::uint8_t typ, bool sendbox) : typ_(typ), sendbox_(sendbox) {}
  void run();

 private:
  // end stops the whole run, the marked messages still waiting included; go_on moves on to the
  // next one. choosetarget uses go_on to say that a target stands.
  enum class Next { go_on, end };
  Next permessage();
  Next choosetarget();
  void sendforward();
  Next resend();
  void get_re_n(std::int32_t grnr);
  void mausweiterleiten();
  bool isoempf(const std::string& line, std::size_t* labellen = nullptr) const;
  void setdel();
  // A send of the temporary text file to the chosen recipient.
  SendRequest textargs() const;

  std::uint8_t typ_;
  bool sendbox_;
  std::string fn_;
  // Record number of the message in work, kept so that setdel can return to it after the send.
  std::int32_t rec_ = 0;
  THeader hdp_;
  char ntyp_ = 'T';
  bool binaermail_ = false;
  // brett_ is the board the message lies in, while empf_ and ebrett_ describe the target. Board
  // names carry a leading kind letter, 'A' for the public boards built here and 'U' for private
  // mail.
  std::string brett_, betr_, empf_, ebrett_, am_replyto_, sigfile_, oempf_;
  // selweiter_ is false when the target was typed instead of picked from a list. kein_re_ set
  // means the subject of a quote is left without a reply mark.
  bool pm_ = false, selweiter_ = true, re_n_ = false, kein_re_ = false;
  bool multipart_ = false;  // the text is a multipart body with the template in its first part
  bool templatepart();
  // Index into marked of the message in work; -1 when only the current message is handled.
  int nextwl_ = -1;
  std::string forcebox_;   // the server the target was typed with
  std::string firstempf_;  // types 5 and 6: the first recipient before the copies replaced the list
  ArchiveJob archivjob();
};

// Copies the run's state into a job, except for the header, which is passed by pointer. The job
// must therefore not outlive the current message, since permessage resets hdp_.
ArchiveJob Forward::archivjob()
{
  ArchiveJob j;
  j.hdp = &hdp_;
  j.firstempf = firstempf_;
  j.fn = fn_;
  j.rec = rec_;
  j.binaermail = binaermail_;
  j.betr = betr_;
  j.empf = empf_;
  j.ebrett = ebrett_;
  return j;
}

// Accepts the label of the active language and both fixed ones, because a text may have been
// parked under another language. labellen is written only on a match.
bool Forward::isoempf(const std::string& line, std::size_t* labellen) const
{
  for (const std::string& l : {oempf_, std::string(kGermanLabel), std::string(kEnglishLabel)}) {
    if (!l.empty() && line.compare(0, l.size(), l) == 0) {
      if (labellen) *labellen = l.size();
      return true;
    }
  }
  return false;
}

void Forward::setdel()
{
  // The record is sought again because the position in mbase may have moved during the send.
  dbgo(mbase, rec_);
  dbwritenint(mbase, mb_halteflags, 2);
}

// Reads pm_, empf_ and betr_ as they are now, so it may be called only after the recipient is
// settled.
SendRequest Forward::textargs() const
{
  SendRequest a;
  a.pm = pm_;
  a.datei = fn_;
  a.is_temp = true;
  a.empfaenger = empf_;
  a.betreff = betr_;
  a.sendbox = sendbox_;
  return a;
}

// Sets the reply style and the signature from the target board's group. A group that is not found
// leaves sigfile_ empty, and sendforward then picks the standard signature.
void Forward::get_re_n(std::int32_t grnr)
{
  withtable("GRUPPEN", [&](DB d) {
    dbseek(d, 2, dblongstr(grnr));
    if (!dbfound()) {
      re_n_ = true;
      kein_re_ = false;
      return;
    }
    kein_re_ = false;
    // Bits 2 and 4 hold the choice: neither takes the program-wide setting rehochn, one alone
    // forces it on or off, and both together mean no reply mark. Flags of 7, for example, give 7 &
    // 6 = 6 and end in the default branch.
    switch (dbreadint(d, "flags") & 6) {
      case 0: re_n_ = rehochn; break;
      case 2: re_n_ = true; break;
      case 4: re_n_ = false; break;
      default:
        kein_re_ = true;
        re_n_ = false;
        break;
    }
    const std::string sig = dbreadstr(d, "signatur");
    // A group without a signature gets a placeholder name instead of an empty string, since an
    // empty one would make sendforward fall back to the standard signature.
    sigfile_ = sig.empty() ? "none.$$$" : sig + ".DWS";
  });
}

void Forward::run()
{
  log("Weiterleit, typ: " + std::to_string(typ_) + ", sendbox: " + tf(sendbox_));
  if (aktdispmode < 10 || aktdispmode > 19) {
    rfehler(kErrNoList);
    return;
  }
  if (typ_ == wlOriginal) {
    const std::uint8_t nt = mbnetztyp();
    if (!ntorigweiter(nt)) {
      rfehler(kErrNoOriginal);
      return;
    }
    // MausTausch originals take a path of their own that handles the current message alone; the
    // marked ones are not asked about.
    if (ntismaus(nt)) {
      const std::string b = dbreadstrn(mbase, mb_brett);
      if (!b.empty() && (b[0] == '1' || b[0] == 'U'))
        mausweiterleiten();
      else
        rfehler(kErrMausBoard);
      return;
    }
  }
  if (typ_ == wlArchiv && !archivbretter.empty()) {
    const std::string prefix = "A" + upper437(archivbretter);
    dbseek(bbase, 1, prefix);
    // A seek without an exact hit may stop at a later key, so the record found is compared with
    // the prefix before an archive board counts as present.
    if (dbeof(bbase) || upper437(dbreadstrn(bbase, bb_brettname)).compare(0, prefix.size(), prefix) != 0) {
      rfehler(kErrNoArchive);
      return;
    }
  }
  // True means the marks need no return to their former order at the end.
  bool msort = true;
  if ((typ_ == wlForward || typ_ == wlOriginal || typ_ == wlArchiv) && !marked.empty()) {
    const int first = typ_ == wlArchiv ? 3 : 1;
    // The variant of the question depends on type and number: three marks give variant 1 when
    // forwarding and 3 when archiving, a single mark gives 2 or 4. A negative answer cancels, 0
    // takes the current message, more takes the marked ones.
    const int n = sendroutines->ask(
        getreps2(kMarkQuestion, marked.size() > 1 ? first : first + 1, std::to_string(marked.size())), true);
    if (n < 0) return;
    if (n > 0) {
      msort = marksorted;
      if (!msort) sortmark();
      dbgo(mbase, marked[0].recno);
      nextwl_ = 0;
    }
  }
  oempf_ = getres(kLabel);
  for (;;) {
    if (permessage() == Next::end) break;
    if (nextwl_ < 0) break;
    ++nextwl_;
    if (nextwl_ >= static_cast<int>(marked.size())) break;
    safedeletefile(fn_);
    dbgo(mbase, marked[static_cast<std::size_t>(nextwl_)].recno);
  }
  if (nextwl_ >= static_cast<int>(marked.size()) || nextwl_ < 0) {
    if (!msort) unsortmark();
    if (typ_ != wlArchivPM) flushclose();
  }
  // choosetarget may have switched the archive mode on, and each way out of the loop passes here
  // to switch it off.
  sendlists->archivmode(false);
  if (!fn_.empty() && existf(fn_)) safedeletefile(fn_);
  freeres();
}

Forward::Next Forward::permessage()
{
  // The same object serves all marked messages, so nothing of the previous header may remain.
  hdp_ = THeader();
  multipart_ = false;
  ntyp_ = static_cast<char>(dbreadintn(mbase, mb_typ));
  brett_ = dbreadstrn(mbase, mb_brett);
  if (typ_ == wlResend && (dbreadintn(mbase, mb_unversandt) & 2)) {
    rfehler(kErrNoResend);
    return Next::end;
  }
  if (!fn_.empty() && existf(fn_)) safedeletefile(fn_);
  fn_ = temps(dbreadintn(mbase, mb_msgsize) + 2000);
  rec_ = dbrecno(mbase);
  std::int32_t hds = 0;
  readheader(hdp_, hds, true);
  if (hds == 1) return Next::end;
  // The first recipient is saved before the list is overwritten; afterwards it could no longer be
  // read from the header.
  if (typ_ == wlArchiv || typ_ == wlArchivPM) {
    firstempf_ = hdp_.GetFirstEmpfaenger();
    hdp_.empfaenger = hdp_.kopien;
  }
  betr_ = hdp_.betreff;
  binaermail_ = ntyp_ == 'B';
  // The four-character prefix leaves the subject, and a message carrying it is no longer treated
  // as binary, whatever its stored type.
  if (betr_.compare(0, 4, "QPC:") == 0 || betr_.compare(0, 4, "DES:") == 0) {
    betr_.erase(0, 4);
    binaermail_ = false;
  }
  switch (typ_) {
    case wlForward:
    case wlForwardEdit:
      extcliptearline = false;
      extchgtearline = true;
      // A binary forwarded unedited gets no template, as lines in front would damage its data.
      extract_msg(xmText, typ_ == wlForward && binaermail_ ? "" : "WEITER.DWS", fn_, false, xdPrivate);
      multipart_ = !binaermail_ && !hdp_.boundary.empty() && lower437(hdp_.mime.ctype).rfind("multipart/", 0) == 0 &&
                   templatepart();
      break;
    case wlQuoteTo: extract_msg(xmQuote, "QUOTETO.DWS", fn_, false, xdPrivate); break;
    case wlResend: {
      const bool plain = (!brett_.empty() && brett_[0] == '$') || binaermail_ || !sendbox_;
      extract_msg(xmText, plain ? "" : "ERNEUT.DWS", fn_, false, xdPrivate);
      break;
    }
    case wlOriginal: extract_msg(xmText | xmOwnCharset, "", fn_, false, xdPrivate); break;
    case wlArchiv: binaermail_ = isbinary(); break;
    case wlArchivPM: {
      binaermail_ = isbinary();
      ArchiveJob j = archivjob();
      archivpm(j);
      return Next::go_on;
    }
    default: return Next::end;
  }
  // A message sent again brings its own recipients, so this comes before the choice of a target.
  if (typ_ == wlResend) return resend();
  // True for -1 and 0, that is for a single message and for the first marked one. Later ones reuse
  // empf_, pm_, ebrett_ and forcebox_ as they were left.
  if (nextwl_ < 1 && choosetarget() == Next::end) return Next::end;
  if (typ_ == wlArchiv) {
    ArchiveJob j = archivjob();
    archivieren(j);
    return Next::go_on;
  }
  sendforward();
  return Next::go_on;
}

// The forwarded multipart body in fn_ gets the template's lines into a
// text part (see forwardbody); false (fn_ as it was) when it has none.
bool Forward::templatepart()
{
  const std::string fb = temps(dbreadintn(mbase, mb_msgsize));
  // The body is extracted again without a template, under the same two settings as before, so that
  // it matches the tail of fn_ byte for byte.
  extcliptearline = false;
  extchgtearline = true;
  extract_msg(xmText, "", fb, false, xdPrivate);
  std::string body, all;
  const bool read = readwholefile(dospath(fb), body) && readwholefile(dospath(fn_), all);
  safedeletefile(fb);
  if (!read) return false;
  // The template's lines are whatever stands in front of the body: with 1200 bytes in all and a
  // body of 1000, the first 200. If the text does not end in exactly this body, the split is
  // unknown and the text stays as it is.
  if (all.size() < body.size() || all.compare(all.size() - body.size(), body.size(), body) != 0) return false;
  const std::string prefix = all.substr(0, all.size() - body.size());
  std::string r;
  try {
    r = forwardbody(body, prefix, hdp_.boundary, hdp_.mime.ctype);
  } catch (const std::exception& e) {
    log(std::string("Weiterleit, multipart body: ") + e.what());
    return false;
  }
  if (r.empty()) return false;
  const std::string nf = temps(static_cast<std::int32_t>(std::min<std::size_t>(r.size(), 0x7FFFFFFF)));
  std::ofstream f(dospath(nf), std::ios::binary | std::ios::trunc);
  f << r;
  // Closed before the test, because a write error may show only when the buffer is flushed.
  f.close();
  if (!f) {
    log("Weiterleit, " + nf + " not written");
    safedeletefile(nf);
    return false;
  }
  // The old text goes only after the new file is complete, so every failure above leaves fn_
  // usable.
  safedeletefile(fn_);
  fn_ = nf;
  return true;
}

Forward::Next Forward::choosetarget()
{
  selweiter_ = true;
  // 0 cancels, 1 picks a board, 2 picks a user and 3 lets the target be typed. Archiving goes to a
  // board without asking.
  const int n = typ_ == wlArchiv ? 1 : sendroutines->target();
  if (n == 0) return Next::end;
  pm_ = n == 2;
  selweiter_ = n != 3;
  sendlists->archivmode(typ_ == wlArchiv);
  sigfile_.clear();
  if (selweiter_) {
    if (!mblists->select(pm_ ? 131 : 127)) return Next::end;
    if (pm_) {
      empf_ = dbreadstrn(ubase, ub_username);
      ebrett_ = mbrettd('U', ubase);
    } else {
      am_replyto_.clear();
      if (typ_ != wlOriginal) {
        empf_ = dbreadstrn(bbase, bb_brettname);
      } else {
        const std::string adresse = dbreadstrn(bbase, bb_adresse);
        const std::uint8_t flags = boardflags(bbase);
        empf_ = adresse;
        if (hasflag(flags, BoardFlag::locked) && (adresse.empty() || hasflag(flags, BoardFlag::origin))) {
          rfehler(kErrBoardAddress);
          return Next::end;
        }
        // A board's address with '@' is a mail address, which turns the forward into private mail.
        pm_ = empf_.find('@') != std::string::npos;
        if (adresse.empty() || (flags & 32)) {
          empf_ = dbreadstrn(bbase, bb_brettname);
        } else if (!pm_) {
          const std::uint8_t nt = ntboxnetztyp(dbreadstrn(bbase, bb_pollbox));
          // For ZConnect and RFC servers the message goes to the board itself and the address
          // travels as the follow-up target; for other net types the address takes the place of
          // the board name.
          if (ntiszconnect(nt) || ntrfc(nt)) {
            am_replyto_ = adresse;
            empf_ = dbreadstrn(bbase, bb_brettname);
          } else {
            empf_ = "A" + adresse;
          }
        }
      }
      if (!pm_) {
        // Boards whose name starts below 'A', such as '$' or '1', are internal and cannot be sent
        // to. The cast keeps characters above 127 from turning negative and being refused.
        if (empf_.empty() || static_cast<unsigned char>(empf_[0]) < 'A') {
          rfehler(kErrIntBoard);
          return Next::end;
        }
        ebrett_ = mbrettd(empf_[0], bbase);
      }
    }
    if (typ_ == wlQuoteTo) {
      if (!ebrett_.empty() && ebrett_[0] == 'A') {
        get_re_n(dbreadintn(bbase, bb_gruppe));
      } else {
        re_n_ = rehochn;
        kein_re_ = false;
      }
      const std::uint8_t nt = static_cast<std::uint8_t>(hdp_.netztyp);
      // The net type of the quoted message overrides the group's setting here; a MausTausch
      // original keeps its subject untouched.
      if (ntrfc(nt)) re_n_ = kein_re_ = false;
      if (!ntismaus(nt) && !kein_re_) replytext(betr_, re_n_);
    }
  } else {
    empf_.clear();
    ebrett_.clear();
    am_replyto_.clear();
    // The reply mark is set before the dialog, which gets the subject and may change it.
    if (typ_ == wlQuoteTo) replytext(betr_, rehochn);
    std::string box;
    if (!sendlists->readdirect(empf_, betr_, box)) return Next::end;
    empf_ = trim(empf_);
    forcebox_ = box;
    pm_ = empf_.find('@') != std::string::npos;
    // Without '@' the input names a board and gets the kind letter: "/X/Y" becomes "A/X/Y".
    if (!pm_) empf_ = "A" + empf_;
  }
  if ((typ_ == wlForward || typ_ == wlArchiv) && pm_ && hdp_.typ == "B" && !ntbinary(usernetztyp(empf_))) {
    rfehler(kErrBinary);
    return Next::end;
  }
  return Next::go_on;
}

void Forward::sendforward()
{
  if (typ_ == wlQuoteTo && sigfile_.empty()) sigfile_ = pm_ ? "PRIVSIG.DWS" : "SIGNATUR.DWS";
  SendRequest a = textargs();
  TSendUUData* sdata = &a.sdata.emplace();
  // Declared out here because sdata->orghdp may point to it until dosend returns.
  THeader orgmime;
  if (typ_ == wlQuoteTo) {
    binaermail_ = false;
    if (ntismaus(hdp_.netztyp) && !brett_.empty() && brett_[0] == 'A') sdata->replygroup = hdp_.GetFirstEmpfaenger();
    // Cut to 35 characters first, then at '@': "name@host" gives "name", and a sender without '@'
    // stays whole.
    std::string to = hdp_.absender.substr(0, 35);
    fidoto = to.substr(0, to.find('@'));
    a.bezug = hdp_.msgid;
    a.orgref = hdp_.org_msgid;
    a.beznet = static_cast<std::int8_t>(hdp_.netztyp);
    sdata->references = hdp_.references;
    a.flqto = true;
  }
  if (typ_ == wlForward || typ_ == wlOriginal) {
    sdata->summary = hdp_.summary;
    sdata->keywords = hdp_.keywords;
    // If the message was already forwarded once, its original sender is handed on, so a chain of
    // forwards still names the first author. The original recipient below follows the same rule.
    if (!hdp_.oab.empty()) {
      sdata->oab = hdp_.oab;
      sdata->oar = hdp_.oar;
    } else {
      sdata->oab = hdp_.absender;
      sdata->oar = hdp_.realname;
    }
    if (!hdp_.oem.empty())
      sdata->oem = hdp_.oem;
    else
      sdata->oem = {hdp_.GetFirstEmpfaenger()};
    sdata->onetztyp = hdp_.netztyp;
    a.sendfilename = hdp_.datei;
    a.sendfiledate = hdp_.ddatum;
    sdata->quotestr = hdp_.quotestring;
  }
  if (!pm_ && !am_replyto_.empty()) sdata->followup.push_back(am_replyto_);
  // An original goes on with its complete header; the other types pass just the MIME data and
  // dates, and the type for a binary.
  if (typ_ == wlOriginal) {
    sdata->orghdp = &hdp_;
  } else {
    orgmime.mime = hdp_.mime;
    orgmime.boundary = hdp_.boundary;
    orgmime.datum = hdp_.datum;
    orgmime.zdatum = hdp_.zdatum;
    // A binary goes on as one.
    if (binaermail_) orgmime.typ = hdp_.typ;
    sdata->orghdp = &orgmime;
  }
  if (typ_ != wlQuoteTo) a.fileattach = (hdp_.attrib & 0x10) != 0;
  a.edit = typ_ == wlForwardEdit || typ_ == wlQuoteTo;
  a.binary = binaermail_;
  // With a typed target the subject was already entered along with the address, so the box is left
  // out.
  a.betreffbox = typ_ == wlQuoteTo && selweiter_;
  if (typ_ == wlQuoteTo) a.signat = sigfile_;
  a.sendflags = typ_ == wlOriginal ? 16 : 0;
  // A multipart body is taken apart for the editor and the dialog.
  if (multipart_) a.sendflags |= 8192;
  a.forcebox = forcebox_;
  dosend(a);
  // The target's server holds for the marked messages behind this one.
  if (selweiter_) forcebox_.clear();
}

// Sends a stored message again. A parked message starts with lines naming its original recipients;
// these are read and cut from the text. Any other message gets its recipient from the header.
Forward::Next Forward::resend()
{
  std::string text;
  {
    // The block closes the file before replacefile writes it anew further down.
    std::ifstream in(dospath(fn_), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The text's lines (CR LF).
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t e = text.find("\r\n", p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  // Length in bytes of the label lines behind the first one, each with its CR LF; needed for the
  // cut below.
  std::int64_t add_oe_cc = 0;
  TStringList empflist;  // the further recipients of a parked message
  std::string empf = lines.empty() ? std::string() : lines[0];
  std::string leerz;
  if (isoempf(empf) && lines.size() > 1) {
    std::size_t i = 1;
    for (; i < lines.size(); ++i) {
      std::size_t ll = 0;
      if (!isoempf(lines[i], &ll)) break;
      const std::string r = trim(lines[i].substr(ll));
      hdp_.empfaenger.push_back(r);
      add_oe_cc += static_cast<std::int64_t>(lines[i].size()) + 2;
      log("GetOEmpflist, hdp.Empfaenger.Add(" + r + "), add_oe_cc:" + std::to_string(add_oe_cc));
    }
    leerz = i < lines.size() ? lines[i] : std::string();
    // Holds the recipients the header already had, followed by those of the label lines. The
    // header's list is then emptied, so they are passed on in one place only.
    empflist = hdp_.empfaenger;
    hdp_.empfaenger.clear();
  }
  std::size_t labellen = 0;
  const bool unpark = isoempf(empf, &labellen);
  log("Weiterleit, unpark: " + tf(unpark) + ", add_oe_cc:" + std::to_string(add_oe_cc));
  log("Weiterleit, SendEmpflist.count: " + std::to_string(empflist.size()) +
      ", hdp.Empfaenger.count: " + std::to_string(hdp_.empfaenger.size()));
  if (!unpark) {
    log("Weiterleit, _Brett aus mbase: <" + brett_ + ">");
    if (brett_.empty() || static_cast<unsigned char>(brett_[0]) < 'A') {
      rfehler(kErrNoRecipients);
      return Next::end;
    }
    pm_ = brett_[0] == 'U';
    empf_ = pm_ ? hdp_.GetFirstEmpfaenger() : brett_.substr(0, 1) + hdp_.GetFirstEmpfaenger();
  } else {
    auto& l = empflist;
    const std::string unv = unvbrett.size() > 1 ? unvbrett.substr(1) : unvbrett;
    for (std::size_t i = 0; i < l.size(); ++i) {
      // The name of the board for unsent messages can stand among the recipients; it is no real
      // target and is removed. The loop ends after one removal, so the index is not used on the
      // shortened list.
      if (l[i] == "/\xAFUnversandt" || upper437(l[i]) == upper437(unv)) {
        log("Weiterleit, Deleting SendEmpflist[" + std::to_string(i) + "]: <" + l[i] + ">");
        l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    // The label block and the empty line behind it leave the text.
    std::size_t cut = lines[0].size() + static_cast<std::size_t>(add_oe_cc) + 2;
    if (leerz.empty()) cut += 2;
    cut = std::min(cut, text.size());
    if (!replacefile(dospath(fn_), std::string_view(text).substr(cut), 0600)) return Next::end;
    empf_ = trim(empf.substr(labellen));
    if (!empf_.empty() && empf_[0] == '[') empf_ = vert_long(empf_);
    // Also guarantees that empf_[0] exists for the test below.
    if (empf_.size() < 3) {
      rfehler(kErrShortRecipient);
      return Next::end;
    }
    pm_ = empf_.find('@') != std::string::npos;
    if (!pm_ && empf_[0] != '\x04') empf_ = "A" + empf_;
  }
  SendRequest u = textargs();
  u.sendempflist = empflist;
  u.bezug = hdp_.GetLastReference();
  u.orgref = hdp_.org_xref;
  u.beznet = static_cast<std::int8_t>(hdp_.netztyp);
  fidoto = hdp_.fido_to;
  u.flqto = true;
  u.fleb = (hdp_.attrib & attrReqEB) != 0;
  u.fileattach = (hdp_.attrib & 0x10) != 0;
  u.sendfilename = hdp_.datei;
  u.sendfiledate = hdp_.ddatum;
  u.replypath = hdp_.replypath;
  u.pmreply = (hdp_.attrib & 0x100) != 0;
  u.controlmsg = (hdp_.attrib & attrControl) != 0;
  // The server noted in the message's header takes precedence.
  u.forcebox = hdp_.real_box.empty() ? forcebox_ : hdp_.real_box;

  TSendUUData* sdata = &u.sdata.emplace();
  sdata->followup = hdp_.followup;
  sdata->references = hdp_.references;
  sdata->oem = hdp_.oem;
  sdata->replyto = hdp_.replyto;
  sdata->keywords = hdp_.keywords;
  sdata->summary = hdp_.summary;
  sdata->distribute = hdp_.distribution;
  sdata->replygroup = hdp_.replygroup;
  sdata->oab = hdp_.oab;
  sdata->wab = hdp_.wab;
  sdata->onetztyp = hdp_.netztyp;
  sdata->quotestr = hdp_.quotestring;
  sdata->ersetzt = hdp_.ersetzt;
  sdata->boundary = hdp_.boundary;
  sdata->orghdp = &hdp_;
  // Tells dosend that a stored message is being sent again, which an ordinary forward does not
  // set.
  sdata->editingunsentmessage = true;
  std::uint16_t flags = 0;
  if (dbreadintn(mbase, mb_netztyp) & 0x4000) flags += 1024;
  if (!hdp_.boundary.empty() && lower437(hdp_.mime.ctype.substr(0, 10)) == "multipart/") flags += 8192;

  u.binary = hdp_.typ == "B";
  u.sendflags = flags;
  const bool sent = dosend(u);
  forcebox_.clear();
  // Only a parked message is flagged, and only after dosend reports that the storing step was
  // reached; a cancelled send leaves it unchanged.
  if (sent && unpark) setdel();
  return Next::go_on;
}

// Sends no copy of the message: a short command text naming its ID goes to the MausTausch server
// as private mail.
void Forward::mausweiterleiten()
{
  THeader hd;
  std::int32_t hds = 0;
  readheader(hd, hds, true);
  if (hds == 1) return;
  // Must be set before the dialog runs, since testmausempf completes a bare name with this server.
  mauswlbox = pfadbox(true, hd.pfad);
  std::string empf, kommentar;
  std::int32_t x = 0, y = 0;
  dialog(61, 5, "Original-PM weiterleiten", x, y);
  maddstring(3, 2, "Empf\x84nger ", empf, 43, 79, "");
  msetvfunc(testmausempf);
  maddstring(3, 4, "Kommentar ", kommentar, 43, 255, "");
  bool brk = false;
  readmask(brk);
  closemask();
  closebox();
  if (brk) return;
  std::string id = hd.msgid;
  // For a message with this bit set, the ID is sent without the part from '@' on.
  if (dbreadintn(mbase, mb_unversandt) & 1) id = id.substr(0, id.find('@'));
  // For ID 123, recipient "Name@MS" and a comment "Hi" the lines are "#123", "BW", "KName@MS" and
  // ">Hi".
  std::vector<std::string> lines = {"#" + id, "BW", "K" + empf};
  if (!kommentar.empty()) lines.push_back(">" + kommentar);
  const std::string fn = temps(1024);
  if (!replacelines(fn, lines, 0600)) return;
  SendRequest a;
  a.forcebox = mauswlbox;
  a.pm = true;
  a.datei = fn;
  a.is_temp = true;
  a.empfaenger = "MAUS@" + mauswlbox;
  a.betreff = "<Maus-Direct-Command>";
  a.sendbox = sendbox_;
  dosend(a);
}

}  // namespace

// Check of the recipient field, which may rewrite the input: a short name becomes its full
// address, a bare name gets the server. Only blank input is refused.
bool testmausempf(std::string& s)
{
  if (trim(s).empty()) {
    errsound();
    return false;
  }
  bool replaced = false;
  withtable("PSEUDOS", [&](DB d) {
    dbseek(d, 1, upper437(s));
    if (!dbfound()) return;
    const std::string box = dbreadstr(d, "pollbox");
    // A short name tied to a server of another net type is not replaced, as its address would be
    // useless to MausTausch.
    if (box.empty() || ntismaus(ntboxnetztyp(box))) {
      s = dbreadstr(d, "langname");
      replaced = true;
    }
  });
  if (replaced) return true;
  const std::size_t at = s.find('@');
  // With mauswlbox "MS", "Name" becomes "Name@MS"; "Name @ XY" loses the spaces around '@'.
  if (at == std::string::npos)
    s = s + "@" + mauswlbox;
  else
    s = trim(s.substr(0, at)) + "@" + trim(s.substr(at + 1));
  return true;
}

// False means only that the type is out of range. True says the run took place, even if the user
// cancelled or an error was shown.
bool weiterleit(std::uint8_t typ, bool sendbox)
{
  if (typ < wlForward || typ > wlOriginal) return false;
  Forward(typ, sendbox).run();
  return true;
}

}  // namespace dunrik::send
