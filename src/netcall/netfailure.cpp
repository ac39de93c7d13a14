/*
 * Puts the exception that ended an exchange into one line in the user's language and tells it in
 * the window, the error log and the call's report. The report is found through a static pointer to
 * the innermost open NetReport, so code deep in a call can add to it without being handed one.
 * Refusals travel in the client's frefused and errormsg instead of an exception.
 */
#include "netcall/netfailure.h"

#include <errno.h>

#include "app/boxes.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "base/strings.h"
#include "platform/path.h"
#include "transport/modem.h"
#include "transport/netcalllog.h"
#include "transport/socketnetcall.h"

namespace dunrik {

namespace {

// The text lines of group 10700.
enum : int {
  t_refused = 70,
  t_unreachable = 71,
  t_noanswer = 72,
  t_closed = 73,
  t_longline = 74,
  t_toolarge = 75,
  t_cutmail = 76,
  t_cutlines = 77,
  t_userbreak = 78,
  t_endless = 81,
  t_endlessgreeting = 82,
  t_conversion = 83,
};

std::string text(int line, const FmtArgs& args = {}) { return formatline(getres2(10700, line), args); }

NetReport*& current()
{
  static NetReport* r = nullptr;
  return r;
}

}  // namespace

// Remembers the report that was open before, which the destructor puts back; nested reports must
// therefore end in reverse order of their creation.
NetReport::NetReport(const std::string& logfile) : file_(logfile), outer_(current()) { current() = this; }

NetReport::~NetReport() { current() = outer_; }

void NetReport::add(char cls, const std::string& line)
{
  NetReport* r = current();
  if (!r || r->file_.empty()) return;
  // Opened only for the first line, because the driver takes a missing log file to mean that the
  // call had nothing to tell and then writes a closing line itself.
  if (!r->log_) {
    r->log_ = std::make_unique<TNetcallLog>();
    r->log_->open(r->file_);
  }
  r->log_->log(cls, line);
}

std::string netfailure(std::exception_ptr failure, const TSocketNetcall& client)
{
  const std::string host = client.host.name().empty() ? client.host.asstring() : client.host.name();
  try {
    // Rethrowing lets the handlers below sort the failure by type; they are tried in order, so the
    // one for std::exception has to stay last. failure must not be null.
    std::rethrow_exception(failure);
  } catch (const ESocketError& e) {
    if (e.code() == ECONNREFUSED) return text(t_refused, {host, client.port()});
    if (e.code() == EPIPE || e.code() == ECONNRESET) return text(t_closed);
    return text(t_unreachable, {host, e.code()});
  } catch (const ETimeOutError&) {
    return text(t_noanswer);
  } catch (const EConnectionClosed&) {
    return text(t_closed);
  } catch (const ELineTooLong&) {
    return text(t_longline, {static_cast<int64_t>(TSocketNetcall::maxlinelength)});
  } catch (const ESizeLimit& e) {
    return text(t_toolarge, {e.limit()});
  } catch (const EAnswerTooLong& e) {
    return e.command().empty() ? text(t_endlessgreeting) : text(t_endless, {e.command()});
  } catch (const EUserBreakError&) {
    return text(t_userbreak);
  } catch (const std::exception& e) {
    return failuretext(e);
  }
}

std::string failuretext(const std::exception& e)
{
  if (const auto* s = dynamic_cast<const ESpoolError*>(&e); s && s->code() == 101)
    return getreps2(3801, 2, dospathnew(s->path()));
  return errorcause(e);
}

void reportfailure(TNetcall& client, const std::string& line)
{
  client.output(mcError, "%s", {line});
  logerror(line);
  NetReport::add('%', line);
}

std::string refusaltext(const TSocketNetcall& client)
{
  return formatline(getres2(3300, 2), {visiblecontrols(client.frefused), visiblecontrols(client.errormsg)});
}

bool reportrefusal(TSocketNetcall& client)
{
  if (client.frefused.empty()) return false;
  reportfailure(client, refusaltext(client));
  // Forgotten once told, so that a second call does not report the same refusal again.
  client.frefused.clear();
  return true;
}

void reportlinefailure(TModemNetcall& call, const std::string& text, bool shown)
{
  if (!shown) call.output(mcError, "%s", {text});
  call.log('%', text);
  logerror(text);
}

void reportconversion(const std::string& why)
{
  const std::string line = text(t_conversion, {why});
  debuglog("netcall", line, 1);
  NetReport::add('%', line);
  tfehler(line, 20);
}

void reportcutlines(TSocketNetcall& client, int32_t cutbefore, int32_t what)
{
  // fcutlines is a running count: with 2 before and 5 now, 3 lines were cut since.
  const int32_t cut = client.fcutlines - cutbefore;
  if (cut <= 0) return;
  const auto limit = static_cast<int64_t>(TSocketNetcall::cutlength());
  const std::string line = what > 0 ? text(t_cutmail, {what, limit}) : text(t_cutlines, {cut, limit});
  client.output(mcError, "%s", {line});
  NetReport::add(' ', line);
}

}  // namespace dunrik
