/*
 * Defers or parks the message of a running send. datesend asks for a date and leaves it in the
 * run's senddate; datesendit then copies the text to a new .MSG file and appends the AUTOMSG
 * record that names it. parkmsg instead rewrites the first part's file with one labelled line per
 * recipient in front, each built by parkline, and parkedrecipients takes such a block apart again.
 * Recipients and server come from the shared sendstate, text and subject from the run.
 */
#include "send/deferred.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/boxes.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "platform/path.h"
#include "send/copylist.h"
#include "send/senddialog.h"
#include "send/sendfields.h"
#include "send/upcalls.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik::send {

namespace {

const char* const kBadge = "dwsendmessage";

constexpr int kLabel = 600;            // original-recipient label
constexpr int kDateLabel = 607;
constexpr int kDeferredMessage = 608;
constexpr int kErrCopy = 2256;  // the text could not be copied

// The labels the two language files give text 600, and the one older
// texts carry; a parked text keeps whichever was active when it was
// parked.
const char* const kLabels[] = {"## Originalempf\x84nger:", "## Original recipient:"};

std::string tomorrow()
{
  // Goes one day ahead in seconds and then takes the local calendar date, so month and year roll
  // over by themselves: noon on 31 December 2024 gives "01.01.25".
  std::time_t t = std::time(nullptr) + 24 * 3600;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
  return buf;
}

}  // namespace

bool datesend(SendRunView& r)
{
  if (sendlists->autoactive()) return false;
  r.senddate = tomorrow();
  // The proposed date is also stored as min_send, before the mask with its check test_senddate is
  // read.
  min_send = ixdispdat(r.senddate);
  std::int32_t x = 0, y = 0;
  dialog(27, 3, "", x, y);
  madddate(3, 2, getres(kDateLabel), r.senddate, false, false);
  msetvfunc(test_senddate);
  bool brk = false;
  readmask(brk);
  closemask();
  closebox();
  return !brk;
}

bool datesendit(SendRunView& r)
{
  const SendState& s = sendstate;
  message(getres(kDeferredMessage));
  std::string fn;
  // The tries are bounded, so the loop can end on a name that is still taken; the copy below
  // therefore tests the name once more and does not overwrite an existing file.
  for (int tries = 0; tries < 100000; ++tries) {
    fn = sendpath + std::to_string(sendroutines->random(10000)) + ".MSG";
    if (!existf(fn)) break;
  }
  // The text whose copy goes out later: the first part once the part list
  // is built, else the send's file.
  const std::string src = !r.parts.empty() ? r.parts.front()->filename : r.datei;
  bool copied = !existf(fn) && existf(src) && copyfile(dospath(src), dospath(fn));
  if (copied) {
    // The copy keeps the text's date.
    std::error_code ec;
    std::filesystem::last_write_time(dospath(fn), std::filesystem::last_write_time(dospath(src), ec), ec);
  }
  if (!copied) {
    closebox();
    rfehler1(kErrCopy, src);
    return false;
  }
  withtable("AUTOMSG", [&](DB d) {
    dbappend(d);
    dbwritestr(d, "dateiname", fn);
    dbwritestr(d, "betreff", r.betreff.substr(0, 40));
    // A board name drops its leading type letter, a user address stays whole. The min keeps substr
    // within an empty string, where position 1 would throw.
    const std::string empf = s.pm ? s.empfaenger : s.empfaenger.substr(std::min<std::size_t>(1, s.empfaenger.size()));
    dbwritestr(d, "empfaenger", empf.substr(0, 80));
    dbwriteint(d, "typ", r.binary ? 'B' : 'T');
    dbwritestr(d, "pollbox", s.box);
    dbwriteint(d, "datum1", ixdispdat(r.senddate));
    dbwriteint(d, "monate", 0x0FFF);
    dbwriteint(d, "flags", 3);
    dbflush(d);
  });
  debuglog(kBadge, "DateSendIt, " + fn, 4);
  closebox();
  return true;
}

std::string parkline(const std::string& recipient) { return getres(kLabel) + " " + recipient; }

bool parkmsg(SendRunView& r)
{
  const SendState& s = sendstate;
  // Without a part or its file there is nothing to put the lines in front of, which counts as
  // success.
  if (r.parts.empty()) return true;
  const std::string fn = r.parts.front()->filename;
  if (!existf(fn)) return true;
  std::string head;
  auto wrs = [&](const std::string& l) { head += l + "\r\n"; };
  const std::string& e = s.empfaenger;
  if (s.pm && !e.empty() && e[0] == '\x04')
    wrs(parkline(vert_name(e)));
  else
    wrs(parkline(s.pm ? e : e.substr(std::min<std::size_t>(1, e.size()))));
  for (std::int32_t i = 1; i <= s.cc_anz; ++i) wrs(parkline(s.cc[static_cast<std::size_t>(i)]));
  // This empty line closes the block; parkedrecipients discards the lines it has gathered when it
  // does not find one.
  wrs("");
  // The lines, then the text in blocks, into a new file put in place of
  // the old one in one step.
  std::int64_t size = 0;
  bool ok = false;
  {
    // The old file is read while its replacement is being written, so nothing may touch fn before
    // commit.
    FileReplacement out(dospath(fn), 0600);
    std::ifstream in(dospath(fn), std::ios::binary);
    ok = in.good() && out.write(head);
    size = static_cast<std::int64_t>(head.size());
    std::string buf(65536, '\0');
    // The last read is usually short and sets eof together with fail, yet gcount still holds its
    // bytes. A text of 70000 bytes comes as 65536 and 4464.
    while (ok && in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      const std::streamsize n = in.gcount();
      if (n > 0) ok = out.write(std::string_view(buf.data(), static_cast<std::size_t>(n)));
      size += n;
    }
    // Commit needs eof: a read error stops the loop without it, and the old text then stays in
    // place.
    ok = ok && in.eof() && out.commit();
  }
  if (!ok) {
    rfehler1(kErrCopy, fn);
    return false;
  }
  r.parts.front()->filesize = size;
  return true;
}

std::vector<std::string> parkedrecipients(const std::string& text, std::size_t* body)
{
  std::vector<std::string> r;
  std::size_t pos = 0;
  if (body) *body = 0;
  const std::string current = getres(kLabel);
  while (pos < text.size()) {
    std::size_t e = text.find('\n', pos);
    const std::size_t next = e == std::string::npos ? text.size() : e + 1;
    std::string line = text.substr(pos, (e == std::string::npos ? text.size() : e) - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // With "## Original recipient: a@b", CR LF, CR LF, "Hi", the first line takes 28 bytes and the
    // empty one 2, so body becomes 30. An empty first line gives no recipients and leaves body at
    // 0.
    if (line.empty()) {
      if (!r.empty() && body) *body = next;
      return r;
    }
    std::string rest;
    bool found = false;
    for (const std::string& label : {current, std::string(kLabels[0]), std::string(kLabels[1])}) {
      if (!label.empty() && line.compare(0, label.size(), label) == 0) {
        rest = trim(line.substr(label.size()));
        found = true;
        break;
      }
    }
    // One line without a known label ends the search, and what was gathered so far is dropped as
    // ordinary text.
    if (!found) break;
    r.push_back(rest);
    pos = next;
  }
  // No closing empty line: not a block of recipient lines.
  r.clear();
  return r;
}

}  // namespace dunrik::send
