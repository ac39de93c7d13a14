/*
 * Posts a server's outgoing news and fetches its subscribed groups and singly requested messages,
 * each in an NNTP session of its own. Sending converts the buffer to news batches, splits them
 * into articles and clears from the buffer what was delivered. Fetching gathers articles in spool
 * files while the new article numbers are kept only in memory. They reach the subscription file
 * after the import, by way of the spool's pending text, so a fetch whose last step was missed can
 * be finished by the next one.
 */
#include "netcall/nntpnetcall.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "convert/torvik/torvik.h"
#include "msgformat/nettype.h"
#include "netcall/consolekeys.h"
#include "netcall/mailspool.h"
#include "netcall/netfailure.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "netcall/progresswindow.h"
#include "platform/path.h"
#include "transport/nntp.h"

namespace dunrik {

using namespace nntpnctext;

namespace {

namespace fs = std::filesystem;

void log(const std::string& text, int level) { debuglog("dwncnntp", text, level); }

// A news file holds at most about this many lines.
constexpr std::size_t maxnewsfilelines = 10000;

std::unique_ptr<TNNTP> newsclient(const std::string& headline, const std::string& box, const BoxRec& bp)
{
  std::string text = headline;
  exchange(text, "%s", box);
  auto client = std::make_unique<TNNTP>(bp.nntp_ip, std::make_unique<TProgressOutputWindow>(60, 10, text, true));
  client->escapepressed = escapefromkeyboard;
  if (bp.nntp_port > 0) client->setport(bp.nntp_port);
  // Without both a name and a password the client gets neither.
  if (!bp.nntp_id.empty() && !bp.nntp_pwd.empty()) {
    client->fuser = bp.nntp_id;
    client->fpassword = bp.nntp_pwd;
  }
  return client;
}

std::vector<std::string> readlines(const std::string& fn)
{
  std::vector<std::string> r;
  std::ifstream in(dospath(fn), std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

// Ids in the message-id file may lack their angle brackets; "a@b" becomes "<a@b>", so that they
// compare equal to the fetched ids.
std::string bracketed(std::string id)
{
  if (!id.starts_with('<')) id = "<" + id;
  if (!id.ends_with('>')) id += ">";
  return id;
}

// The news files of a fetch: one open at a time, stored whole once it is
// full or the fetch ends.
class NewsFiles {
 public:
  explicit NewsFiles(MailSpool& spool) : spool_(spool) {}
  ~NewsFiles() { MailSpool::drop(tmp_); }

  // Opens the next file on demand. Ask for the sink again for each request, since save() may have
  // destroyed the one returned before.
  TLineSink& sink()
  {
    if (!file_) {
      name_ = spool_.nextname(counter_, tmp_);
      file_ = std::make_unique<Counting>(tmp_);
    }
    return *file_;
  }
  // What came in so far is whole (a fetch request answered).
  void mark() { good_ = file_ ? file_->file.size() : 0; }
  // Stores the open file when it is full (or always).
  void save(bool always)
  {
    // Fullness is looked at only between requests, so a file can exceed the limit by the last
    // request's lines. The whole file is taken as good here, which holds only if no request is
    // half done.
    if (!file_ || (!always && file_->lines < maxnewsfilelines)) return;
    file_->file.close();
    good_ = file_->file.size();
    store();
  }
  // After a cut-off fetch: stores what was whole.
  void abort()
  {
    // Nothing is open after a fetch that ended with save(true), so the caller can call this in
    // either case.
    if (!file_) return;
    try {
      file_->file.close();
    } catch (const std::exception&) {
    }
    // Cuts off the part of a request that broke: with the last mark at 40000 bytes and 47000
    // written, 40000 stay. If the cut fails, good_ becomes 0 and store() drops the file rather
    // than keep a torn article.
    std::error_code ec;
    fs::resize_file(dospath(tmp_), static_cast<std::uintmax_t>(good_), ec);
    if (ec) good_ = 0;
    store();
  }

 private:
  struct Counting final : TLineSink {
    explicit Counting(const std::string& fn) : file(fn, "\n") {}
    void addline(std::string_view line) override
    {
      file.addline(line);
      ++lines;
    }
    std::size_t placeholder(std::size_t width) override
    {
      // A placeholder is a line of its own that fill() completes later, so it is counted here and
      // not there.
      ++lines;
      return file.placeholder(width);
    }
    void fill(std::size_t line, std::string_view text) override { file.fill(line, text); }
    TSpoolFile file;
    std::size_t lines = 0;
  };
  void store()
  {
    // The file object must go before the spool takes over the file under its final name. Clearing
    // tmp_ afterwards keeps the destructor from dropping a file that is already stored.
    file_.reset();
    if (good_ == 0 || !spool_.store(tmp_, name_)) MailSpool::drop(tmp_);
    tmp_.clear();
    good_ = 0;
    ++counter_;
  }

  MailSpool& spool_;
  std::unique_ptr<Counting> file_;
  std::string name_, tmp_;
  int64_t good_ = 0;
  int32_t counter_ = 0;
};

// What the server learns once a fetch is imported: the next subscription
// file, then a line ".", then the message ids fetched.
std::string pendingof(const std::vector<std::string>& rc, const std::vector<std::string>& ids)
{
  std::string r;
  for (const std::string& l : rc) r += l + "\r\n";
  r += ".\r\n";
  for (const std::string& id : ids) r += id + "\r\n";
  return r;
}

// Writes the subscription file and takes the fetched ids out of the
// message-id file; false when a file could not be written.
bool finishfetch(const std::string& pending, const std::string& rcfile, const std::string& midfile)
{
  // Reads back what pendingof() wrote: up to the first "." line subscriptions, after it ids.
  // Repeating it with the same text does no harm, so a caller may simply try again after a failed
  // write.
  std::istringstream in(pending);
  std::string rc;
  std::set<std::string> done;
  bool ids = false;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!ids && l == ".") {
      ids = true;
    } else if (ids) {
      if (!l.empty()) done.insert(l);
    } else {
      rc += l + "\r\n";
    }
  }
  if (!writefileatomic(rcfile, rc)) return false;
  // The message-id file is optional; without one there is nothing to take out.
  if (!existf(midfile)) return true;
  std::string keep;
  for (const std::string& l : readlines(midfile)) {
    const std::string t = trim(l);
    if (!t.empty() && !done.count(bracketed(t))) keep += t + "\r\n";
  }
  return writefileatomic(midfile, keep);
}

}  // namespace

// True when the refusal means the server already has the article. 435 and 437 say so by
// themselves; a general 441 counts only if its text holds one of these numbers or the word
// "duplicate" in any case.
bool duplicatepost(int32_t code, const std::string& text)
{
  if (code == 435 || code == 437) return true;
  if (code != 441) return false;
  return text.find("435") != std::string::npos || text.find("437") != std::string::npos ||
         fnupper(text).find("DUPLICATE") != std::string::npos;
}

// Expects a line that subscriptionline() accepted. "de.test 120 HdrOnly" gives last 120 and
// headers only; a bare "de.test" with an initial count of 50 gives last -50, which newsstart()
// counts back from the newest article.
NewsSubscription parsesubscription(const std::string& line, int32_t initialcount)
{
  NewsSubscription s;
  const std::size_t blank = line.find(' ');
  s.group = line.substr(0, blank);
  const std::string rest = blank == std::string::npos ? std::string() : trim(std::string_view(line).substr(blank + 1));
  if (rest.empty()) {
    s.last = -initialcount;
    return s;
  }
  // A number with a minus sign (as a new subscription is written) counts
  // back from the group's newest article.
  const std::string first = rest.substr(0, rest.find(' '));
  const std::string digits = first.starts_with('-') ? first.substr(1) : first;
  // At most nine digits keep std::stoi within range; anything else that is no number becomes 0.
  s.last = digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos
               ? 0
               : std::stoi(first);
  s.hdronly = rest.size() >= 7 && fnupper(rest.substr(rest.size() - 7)) == "HDRONLY";
  return s;
}

// Accepts a group followed by an optional number and an optional HdrOnly, in that order. In
// "de.test 12 foo" only one of two words is used up, so the line is refused. Without this check
// parsesubscription() would read an odd word as article 0 and the group would be fetched from far
// back.
bool subscriptionline(const std::string& line)
{
  if (line.empty() || line[0] == ' ' || line[0] == '\t') return false;
  std::vector<std::string> w;
  std::size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    const std::size_t b = line.find_first_not_of(' ', i);
    if (b == std::string::npos) break;
    i = line.find(' ', b);
    w.push_back(line.substr(b, i == std::string::npos ? std::string::npos : i - b));
  }
  std::size_t k = 0;
  if (k < w.size()) {
    const std::string d = w[k].starts_with('-') ? w[k].substr(1) : w[k];
    if (!d.empty() && d.size() <= 9 && d.find_first_not_of("0123456789") == std::string::npos) ++k;
  }
  if (k < w.size() && fnupper(w[k]) == "HDRONLY") ++k;
  return k == w.size();
}

std::string unreadsubscription(const std::string& rcfile, int32_t nr)
{
  const std::size_t slash = rcfile.find_last_of('/');
  return formatline(getres2(2802, 1), {rcfile.substr(slash == std::string::npos ? 0 : slash + 1), nr});
}

// Returns the number before the first article to fetch. With lastnr 1000, last -50 gives 950, so
// 951 to 1000 follow. With last 500 and maxnews 200 it is 800, and if the server's oldest article
// is 900, it becomes 899. A maxnews of 0 sets no limit, and the limit does not apply to a negative
// last.
int32_t newsstart(int32_t last, int32_t firstnr, int32_t lastnr, int32_t maxnews)
{
  int32_t s = last;
  if (last < 0)
    s = lastnr + last;
  else if (maxnews > 0 && lastnr - last > maxnews)
    s = lastnr - maxnews;
  if (firstnr > s) s = firstnr - 1;
  return s;
}

bool sendnntpmails(const std::string& box, const std::string& bfile, BoxRec* bp, const std::string& ppfile)
{
  // No buffer, or an empty one, counts as sent without any connection.
  if (!existf(ppfile) || _filesize(dospath(ppfile)) == 0) return true;
  // The news batches, in a directory of their own.
  const std::string outdir = ownpath + "SPOOL\\" + bfile + ".NWO\\";
  const std::string native = dospathnew(outdir);
  std::error_code ec;
  // Batches left from an earlier run would otherwise be picked up below and posted along with the
  // new ones.
  fs::remove_all(native, ec);
  fs::create_directories(native, ec);
  if (!outgoingtorfc(*bp, ppfile, outdir, false)) return false;
  std::vector<std::vector<std::string>> batches;
  for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (!startswithnocase(n, "D-")) continue;
    std::vector<std::string> lines = readlines(outdir + n);
    if (!lines.empty() && isrnewsline(lines[0])) batches.push_back(std::move(lines));
  }
  if (batches.empty()) {
    fs::remove_all(native, ec);
    return true;
  }

  // The articles: their lines and ids.
  struct Article {
    std::vector<std::string> lines;
    std::string id;
  };
  std::vector<Article> articles;
  for (auto& batch : batches)
    for (std::size_t pos = 1; pos < batch.size();) {
      // pos starts behind the batch's first separator line; end is where the article stops, and
      // end + 1 steps over the next separator.
      const std::size_t end = rnewsarticleend(batch, pos);
      Article a{std::vector<std::string>(batch.begin() + static_cast<std::ptrdiff_t>(pos),
                                         batch.begin() + static_cast<std::ptrdiff_t>(end)),
                {}};
      a.id = messageid(a.lines, 0, a.lines.size());
      if (!a.lines.empty()) articles.push_back(std::move(a));
      pos = end + 1;
    }

  auto client = newsclient(res_postnewsinit, box, *bp);
  std::vector<std::string> notsent;
  // Lives outside the try block, so that after an exception it still points at the article that
  // was under way. Of five articles, if the second is refused and the fourth breaks the session,
  // the second, fourth and fifth stay and the other two count as delivered.
  std::size_t next = 0;
  bool ok = true;
  try {
    // Thrown so that a failed connection takes the same path as a broken session; next is still 0,
    // so all articles stay.
    if (!client->connect()) throw ENNTP(client->errormsg);
    for (; next < articles.size(); ++next) {
      const int32_t code = client->postmessage(articles[next].lines);
      if (code == 0) continue;
      // Treated as delivered, because keeping the article would have it refused again at every
      // call.
      if (duplicatepost(code, client->errormsg)) {
        log("refused as a duplicate, so delivered: " + articles[next].id, 2);
        continue;
      }
      client->output(mcError, nntptext::res_posterror, {code});
      client->frefused = "POST";
      reportrefusal(*client);
      notsent.push_back(articles[next].id);
      ok = false;
    }
  } catch (const std::exception& e) {
    log(std::string("posting ended: ") + e.what(), 2);
    reportfailure(*client, netfailure(std::current_exception(), *client));
    ok = false;
  }
  client->disconnect();
  client.reset();
  // Articles the session did not reach stay too.
  for (; next < articles.size(); ++next) notsent.push_back(articles[next].id);
  // The ids passed are those that must stay; if nothing was delivered the buffer is not touched.
  if (notsent.size() < articles.size()) clearsent(ppfile, box, notsent);
  fs::remove_all(native, ec);
  return ok;
}

bool getnntpmails(const std::string& box, const std::string& bfile, BoxRec* bp)
{
  const std::string rcfile = ownpath + fileuppercase(bfile + ".RC");
  const std::string midfile = ownpath + fileuppercase(bfile + ".MID");
  auto client = newsclient(res_getnewsinit, box, *bp);
  MailSpool spool(bfile, ".nws");
  if (!spool.recover(box)) {
    client->output(mcError, "%s", {std::string(mailnctext::res_strange) + spool.dir()});
    return false;
  }
  // Finishes an earlier fetch whose import is done but whose files were not yet updated. This has
  // to come before the subscription file is read, or the old numbers would fetch the same articles
  // again.
  if (spool.pending() && finishfetch(spool.pendingtext(), rcfile, midfile)) spool.finished();

  std::vector<std::string> rc = existf(rcfile) ? readlines(rcfile) : std::vector<std::string>{};
  while (!rc.empty() && rc.back().empty()) rc.pop_back();
  std::vector<std::string> ids;
  bool ok = true;
  {
    NewsFiles files(spool);
    try {
      if (!client->connect()) throw ENNTP(client->errormsg);
      {
        const auto n = static_cast<int32_t>(rc.size());
        for (int32_t i = 0; i < n; ++i) {
          // A reference into rc, so the new number written below ends up in the pending text.
          // Skipped, unreadable and refused lines keep their wording.
          std::string& line = rc[static_cast<std::size_t>(i)];
          if (line.empty() || line[0] == '!' || line[0] == '#' || line[0] == '$') continue;
          if (!subscriptionline(line)) {
            client->output(mcError, "%s", {unreadsubscription(rcfile, i + 1)});
            continue;
          }
          const NewsSubscription sub = parsesubscription(line, bp->nntp_initialnewscount);
          client->output(mcInfo, res_setnewsgroup, {sub.group, i + 1, n});
          try {
            client->selectgroup(sub.group);
          } catch (const ENNTP&) {
            client->frefused = "GROUP " + sub.group;
            reportrefusal(*client);
            continue;
          }
          const int32_t last = client->lastnr;
          const int32_t s = newsstart(sub.last, client->firstnr, last, bp->nntp_maxnews);
          int32_t a = s + 1;
          while (a <= last) {
            // Blocks of at most 15 articles: from s = 100 to last = 137 these are 101-115, 116-130
            // and 131-137.
            const int32_t c = std::min(15, last - a + 1);
            client->output(mcVerbose, res_getposting, {a - s, a - s + c - 1, last - s});
            client->getmessage(a, c, files.sink(), sub.hdronly);
            // The mark and the subscription line advance together after each whole block. If the
            // next block breaks, abort() cuts the file back to the article the line names.
            files.mark();
            a += c;
            line = sub.group + " " + std::to_string(a - 1) + (sub.hdronly ? " HdrOnly" : "");
            files.save(false);
          }
          // Also reached when there was nothing to fetch; it then turns a count back from the
          // newest article into a plain number.
          line = sub.group + " " + std::to_string(a - 1) + (sub.hdronly ? " HdrOnly" : "");
        }
        files.save(true);
        if (existf(midfile)) {
          for (const std::string& l : readlines(midfile)) {
            const std::string t = trim(l);
            if (t.empty()) continue;
            const std::string id = bracketed(t);
            client->getmessagebyid(id, files.sink());
            files.mark();
            // Noted only after the message came, so an id whose fetch threw stays in the
            // message-id file.
            ids.push_back(id);
            files.save(false);
          }
          files.save(true);
        }
      }
    } catch (const std::exception& e) {
      // What came whole before is imported all the same.
      log(std::string("fetch ended: ") + e.what(), 2);
      reportfailure(*client, netfailure(std::current_exception(), *client));
      ok = false;
    }
    reportcutlines(*client, 0, 0);
    // Must run before the commit below, so that what came whole before a break is in the spool by
    // then.
    files.abort();
  }
  client->disconnect();
  client.reset();

  bool imported = false;
  try {
    imported = spool.commit(
        box, pendingof(rc, ids),
        [&](const std::string& mask, const std::string& dest) {
          TTORVIK t;
          t.source = mask;
          t.dest = dest;
          t.ownsite = bp->pointname;
          // The setting says whether to recode, the converter's switch says not to, hence the
          // negation.
          t.nocharsetrecode = !bp->torvikcharsetrecode;
          t.utoz();
        },
        {});
  } catch (const std::exception& e) {
    reportconversion(e.what());
  }
  if (!imported) return false;
  // finished() is called only when both files are written; otherwise the pending text is left for
  // the next fetch to try again. ok may still be false here, when the session broke but its whole
  // part was imported.
  if (finishfetch(spool.pendingtext(), rcfile, midfile)) spool.finished();
  return ok;
}

void installnntpfrontend()
{
  registerfrontend(nt_nntp, [](FrontEndCall& c) {
    // Has to outlive both exchanges, since their error lines reach the log file through it.
    NetReport report(c.logfile);
    const bool sent = sendnntpmails(c.box, c.bfile, c.boxpar, c.ppfile);
    // Fetching is tried even if sending failed. Only success of both gives fe_complete; with
    // neither, fe_noconnect makes the driver record no call. The messages are imported by the
    // fetch itself, so c.incomingfiles stays empty.
    const bool got = getnntpmails(c.box, c.bfile, c.boxpar);
    return sent && got ? fe_complete : sent ? fe_sentonly : got ? fe_sendfailed : fe_noconnect;
  });
}

}  // namespace dunrik
