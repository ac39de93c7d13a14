#include "netcall/fido.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "app/boxes.h"
#include "app/extprog.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "convert/tulvo/tulvo.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "dwlib/stream.h"
#include "msgbase/buffercheck.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "msgformat/zconnect_reader.h"
#include "netcall/consolekeys.h"
#include "netcall/fidocrash.h"
#include "netcall/inbound.h"
#include "netcall/mailspool.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "netcall/netfailure.h"
#include "netcall/progresswindow.h"
#include "netcall/upcalls.h"
#include "netcall/zconnect.h"
#include "objcom/netcallerror.h"
#include "nodelist/fidorequest.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "services/ticfiles.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "transport/fidomailer.h"
#include "ui/screenoutput.h"

namespace dunrik {

std::string fidoakas;

namespace {

namespace fs = std::filesystem;

constexpr const char* badge = "dwncfido";
void log(const std::string& text, int level) { debuglog(badge, text, level); }

// Abandons a call (failed crash selection, failed packer).
class FidoException : public ENetcall {
 public:
  FidoException() : ENetcall("") {}
};

// The message attribute of an attached file.
constexpr uint16_t kAttrFile = 0x0010;

std::string joined(const std::vector<std::string>& list)
{
  std::string s;
  for (const std::string& n : list) s += (s.empty() ? "" : " ") + n;
  return s;
}

std::string barename(const std::string& fn)
{
  const std::size_t p = fn.find_last_of("/\\");
  return p == std::string::npos ? fn : fn.substr(p + 1);
}

bool holdspkt(const std::string& fn) { return upper437(barename(fn)).find(".PKT") != std::string::npos; }

// The converter's settings every run under a server shares.
TulvoOptions tulvooptions(int32_t direction, const BoxRec& b, const std::string& in, const std::string& out)
{
  TulvoOptions o;
  o.direction = direction;
  o.bretter = b.magicbrett;
  o.infile = dospath(in);
  o.outfile = dospathnew(out);
  o.ppassword = b.passwort;
  return o;
}

// One conversion; false when it failed or did not get to the end.
bool runtulvo(const TulvoOptions& o)
{
  try {
    return !dunrik::convert(o).damaged;
  } catch (const ConvertError& e) {
    log(std::string("conversion failed: ") + e.what(), 1);
    return false;
  }
}

void tohome()
{
  if (::chdir(dospath(ownpath).c_str()) != 0) log("cannot change to the program directory", 1);
}

// Runs a command in the working directory of the moment; the files it
// made go to made.
long runtracked(const std::string& cmd, std::vector<std::string>& made)
{
  return shellntracknewfiles(cmd, 500, 1, made);
}

// What one call keeps of each server it processed (index i of the three
// lists describes the same server).
struct TAKABoxes {
  std::vector<std::string> boxname, ppfile, reqfile;
  // The outgoing files that carry the server's packet (the packet, or the
  // archives it went into): once the node confirmed all of them, its
  // messages are sent, whatever happens to the rest of the call.
  std::vector<std::vector<std::string>> carriers;
};

// The state of one call.
struct FidoCall {
  std::string box;
  BoxRec* bp = nullptr;
  bool crash = false;
  bool diskpoll = false;
  std::string logfile;
  std::vector<std::string>* incoming = nullptr;
  // The server's inbound journal and where the received files whose
  // messages are in the buffers go (both may be missing).
  InboundJournal* journal = nullptr;
  std::vector<std::string>* consumed = nullptr;
  TAKABoxes akaboxes;
  std::vector<std::string> outgoing, converted, requestedreceived;
  std::map<std::string, std::string> storedas;  // received files stored under another name
  std::string arcfile;

  // One buffer to one packet under the server's settings; false when the
  // buffer could not be converted to its end.
  bool convert(const BoxRec& sb, std::string source, const std::string& dest, const std::string& own, bool alias)
  {
    const bool filtered = outfilter(source);
    const bool fake = !sb.f4d && !alias;
    log("ZC->Fido " + sb.magicbrett + " " + source + " " + dest + " " + own + " " + sb.boxname + " " +
            (sb.localintl ? "Y" : "N"),
        4);
    TulvoOptions o = tulvooptions(1, sb, source, dest);
    o.fromadr = own;
    o.toadr = sb.boxname;
    o.adr3d = fake;
    o.fakenet = fake ? sb.fpointnet : 0;
    if ((sb.f4d || alias) && sb.ftosscan) o.prodcode = 0x1A;
    o.localintl = sb.localintl;
    o.keepvia = false;
    o.dorequest = true;
    o.delempty = false;
    o.x = 1;
    o.y = 1;
    const bool ok = runtulvo(o);
    if (filtered) _era(source);
    return ok;
  }

  // Whether name is taken where the outgoing files lie: the program
  // directory, and the output directory of a disk poll (a file there is
  // not collected yet).
  bool taken(const std::string& name) const
  {
    return existf(ownpath + name) || (diskpoll && existf(bp->sysopout + name));
  }
  // The first packet name from name on that is free.
  std::string freepacketname(std::string name) const
  {
    while (taken(name)) name = nextpacketname(name);
    return ownpath + name;
  }

  void processakaboxes(const std::string& crashoutbuffer)
  {
    std::string rest = trim(box + " " + bp->additionalservers);
    fidoakas.clear();
    std::string pkt = freepacketname(fidopacketname(localnow()));
    std::string cfg = "# " + getres(721) + "\r\n\r\n";
    while (rest.size() > 3) {
      std::string name = trim(gettoken(rest, " "));
      rest = trim(rest);
      if (name.size() < 3) continue;
      log("Processing sendaka " + name, 4);
      bool alias = false;
      std::string domain, bfile;
      if (!getboxdata(name, alias, domain, bfile)) continue;
      fidoakas += getpointadr(name, true) + " ";
      BoxRec sb;
      readbox(nt_fido, bfile, &sb);
      log("server file name is " + bfile + ", boxname " + sb.boxname, 4);
      std::string buffer;
      if (crash) {
        buffer = ownpath + crashoutbuffer;
        sb.boxname = bp->boxname;
      } else {
        buffer = ownpath + bfile + ".PP";
      }
      cfg += "Bretter=" + name + " " + sb.magicbrett + "\r\n";
      // What a killed call's node took already.
      settlesentbuffer(buffer, sb.boxname);
      akaboxes.carriers.emplace_back();
      if (existf(buffer) && (sb.notsempty || _filesize(dospath(buffer)) > 10)) {
        log("PP exists " + buffer, 4);
        akaboxes.boxname.push_back(sb.boxname);
        // A buffer that did not convert whole stays for the next call: its
        // messages must not count as sent.
        if (convert(sb, buffer, pkt, getpointadr(name, false), alias)) {
          akaboxes.ppfile.push_back(buffer);
        } else {
          log(buffer + " not converted whole; it stays", 1);
          akaboxes.ppfile.emplace_back();
          if (existf(pkt)) _era(pkt);
        }
        if (existf(pkt)) {
          converted.push_back(pkt);
          if (!akaboxes.ppfile.back().empty()) akaboxes.carriers.back().push_back(pkt);
        }
        pkt = freepacketname(nextpacketname(barename(pkt)));
      } else {
        akaboxes.boxname.push_back(sb.boxname);
        akaboxes.ppfile.emplace_back();
      }
      FidoAdr fa;
      splitfido(sb.boxname, fa, defaultzone);
      std::string req = fidoappendrequestfile(fa);
      if (!req.empty()) req = ownpath + req;
      akaboxes.reqfile.push_back(req);
      if (!req.empty()) outgoing.push_back(req);
    }
    fidoakas = trim(fidoakas);
    log("AKAs: " + fidoakas, 3);
    log("Converted files: " + joined(converted), 3);
    if (!replacefile(dospathnew(ownpath + "TULVO.CFG"), cfg, 0644)) log("TULVO.CFG could not be written", 1);
  }

  void archive()
  {
    const std::tm now = localnow();
    // A bundle of that name (left by a killed call, or anyone's) is never
    // updated with new mail: the archiver would add to it, and what it
    // holds is not ours to send. The next free name is taken.
    const std::string first =
        getarcfilename(getpointadr(box, false), bp->boxname, bp->fpointnet, (now.tm_wday + 6) % 7);
    for (char c : std::string("1234567890")) {
      const std::string name = first.substr(0, first.size() - 1) + c;
      if (!taken(name)) {
        arcfile = name;
        break;
      }
      log(name + " exists, not used for this call's bundle", 2);
    }
    if (arcfile.empty()) {
      trfehler1(1201, first.substr(0, first.size() - 1) + "?", 30);
      throw FidoException();
    }
    std::string cmd = bp->uparcer;
    std::vector<std::string> names;
    for (const std::string& p : converted) names.push_back(nonoption(barename(p)));
    std::vector<std::string> made;
    long el = 0;
    {
      CommandValues values;
      values.putwords(cmd, "$PUFFER", names);
      values.putname(cmd, "$UPFILE", arcfile, false);
      tohome();
      el = runtracked(cmd, made);
    }
    for (const std::string& m : made) outgoing.push_back(m);
    // The packets travel in the archives now.
    for (auto& c : akaboxes.carriers)
      if (!c.empty()) c = made;
    if (el != 0) {
      trfehler(713, 30);
      throw FidoException();
    }
  }

  void processfileattachments(const std::string& puffer)
  {
    if (puffer.empty() || !existf(puffer)) return;
    TFileStream f(puffer, fmOpenRead);
    const int64_t size = f.size();
    int64_t adr = 0;
    while (adr < size) {
      f.setposition(adr);
      int64_t hdsize = 0;
      bool ok = true;
      THeader hd;
      makeheader(true, f, 0, hdsize, hd, ok, false, false);
      if (!ok || hdsize <= 0) break;
      if (hd.attrib & kAttrFile) {
        if (existf(hd.betreff))
          outgoing.push_back(fileuppercase(hd.betreff));
        else
          tfehler(hd.betreff + " fehlt!", 15);
      }
      adr += hdsize + hd.groesse;
    }
  }

  void initmailer(TFidomailer& m)
  {
    const BoxRec& b = *bp;
    const std::size_t port = b.bport >= 1 && b.bport <= comn.size() ? b.bport - 1u : 0;
    initmodemnetcall(m, b, comn[port], logfile.empty() ? std::string() : "*" + logfile);
    m.akas = fidoakas;
    m.username = b.username;
    // Without its domain: the mailer reads this as an address.
    m.ownaddr = getpointadr(box, false);
    m.destaddr = b.boxname;
    m.password = b.passwort;
    m.sysname = orga;
    m.usebinkp = b.conn_mode != 1;
    if (m.usebinkp) m.phonenumbers.clear();
    m.incomingdir = ownpath + "SPOOL\\";
    m.zmodemrecord = zmodemsendrecord();
    m.useemsi = b.emsienable;
    m.settime = b.gettime;
    m.sendtrx = b.sendtrx;
  }

  int mailersession()
  {
    auto window = std::make_unique<TProgressOutputWindow>(50, 10, "Fidomailer", true);
    TFidomailer m(fidoconnstring(*bp), std::move(window));
    initmailer(m);
    for (const std::string& f : outgoing) m.outgoingfiles.push_back(dospath(f));
    // Each file the node confirms: a buffer whose packet it has now is
    // sent, also when the line breaks later.
    m.netlog.logtxfile = [this](const std::string& fn) { confirmed(fn); };
    // Each file that arrived whole, before the node hears so.
    m.netlog.logrxfile = [this](const std::string& fn) {
      if (journal) journal->received(fn);
    };
    const int r = m.performnetcall();
    // A refused login belongs in the error log as well.
    if (!m.refusal.empty()) logerror(m.refusal);
    for (const std::string& f : m.incomingfiles) incoming->push_back(f);
    return r;
  }

  std::set<std::string> confirmedfiles;

  void confirmed(const std::string& fn)
  {
    confirmedfiles.insert(fn);
    for (std::size_t i = 0; i < akaboxes.ppfile.size(); ++i) {
      const std::vector<std::string>& c = akaboxes.carriers[i];
      const std::string& pp = akaboxes.ppfile[i];
      if (pp.empty() || c.empty() || !existf(pp) ||
          !std::all_of(c.begin(), c.end(), [&](const std::string& f) { return confirmedfiles.count(dospath(f)); }))
        continue;
      marksentbuffer(pp);
    }
  }

  void nodecomment()
  {
    nodeinfo ni;
    getnodeinfo(bp->boxname, ni, 2);
    if (!ni.found)
      komment = "???";
    else if (ni.ispoint)
      komment = ni.sysop;
    else
      komment = ni.boxname + ", " + ni.standort;
  }

  int run()
  {
    log("fido netcall starting: " + box, 3);
    int result = fe_noconnect;
    tohome();
    try {
      std::string crashoutbuffer;
      if (crash) {
        if (!processcrash(*bp, crash, crashoutbuffer)) throw FidoException();
        // A configured server named as the target is called as itself,
        // under its own settings (never with the default server's
        // password).
        if (!crash) {
          box = bp->boxname;
          bool alias = false;
          std::string domain, bfile;
          if (getboxdata(box, alias, domain, bfile)) readbox(nt_fido, bfile, bp);
        }
      }
      processakaboxes(crashoutbuffer);
      if (!converted.empty()) {
        if (!bp->uparcer.empty() && (!diskpoll || bp->sysoppack))
          archive();
        else
          outgoing.insert(outgoing.end(), converted.begin(), converted.end());
      }
      for (const std::string& pp : akaboxes.ppfile) processfileattachments(pp);
      log("Outgoing files: " + joined(outgoing), 3);
      if (crash) nodecomment();
      const auto handed = [this](const std::string& f) { confirmed(dospath(f)); };
      result = diskpoll ? fidodiskpoll(*bp, outgoing, *incoming, handed) : mailersession();
      tohome();
      if (diskpoll && journal)
        for (const std::string& f : *incoming) journal->received(f);
      if (result == fe_complete || result == fe_sentonly) outmsgs = 0;
      // A buffer is sent once the node confirmed every file that holds it
      // (a disk poll: once they lie in its output directory), whatever the
      // call's result; any other stays queued.
      bool queued = false;
      for (std::size_t i = 0; i < akaboxes.ppfile.size(); ++i) {
        if (akaboxes.ppfile[i].empty()) continue;
        settlesentbuffer(akaboxes.ppfile[i], akaboxes.boxname[i]);
        if (existf(akaboxes.ppfile[i])) {
          log(akaboxes.ppfile[i] + " was not taken by the node, it stays", 2);
          queued = true;
        }
      }
      if (crash && !queued && (result == fe_complete || result == fe_sentonly)) {
        FidoAdr fa;
        splitfido(bp->boxname, fa, defaultzone);
        setcrash(makefidoadr(fa, true), false);
      }
      {
        // What could not be unpacked is told in the call's report.
        const NetReport report(logfile);
        processfidoincoming(*incoming, requestedreceived, ownpath + "SPOOL\\", filepath, bp->downarcer, *bp,
                            &storedas, consumed, journal);
      }
      tohome();
      if (result == fe_complete || result == fe_sentonly) {
        if (autodiff) ncroutines->dodiffs(filepath + "*.*");
        if (autotic && existf(logfile)) testticfiles(*bp, requestedreceived, storedas);
      }
    } catch (const FidoException& e) {
      log(std::string("Fido Exception: ") + e.what(), 3);
    }
    tohome();
    if (!arcfile.empty() && existf(ownpath + arcfile)) _era(ownpath + arcfile);
    for (std::size_t i = 0; i < akaboxes.reqfile.size(); ++i) {
      if (akaboxes.reqfile[i].empty()) continue;
      processrequestresult(akaboxes.boxname[i], requestedreceived);
      _era(akaboxes.reqfile[i]);
    }
    for (const std::string& p : converted)
      if (existf(p)) _era(p);
    return result;
  }
};

}  // namespace

std::string fidopacketname(const std::tm& t)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d", t.tm_mday % 100, t.tm_hour % 100, t.tm_min % 100,
                t.tm_sec % 100);
  return std::string(buf) + ".PKT";
}

std::string nextpacketname(const std::string& name)
{
  const long n = std::strtol(name.substr(0, 8).c_str(), nullptr, 10) + 1;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08ld", n % 100000000L);
  return std::string(buf) + ".PKT";
}

std::string getarcfilename(const std::string& from, const std::string& to, uint16_t fpointnet, int weekday)
{
  FidoAdr f, t;
  splitfido(from, f, defaultzone);
  splitfido(to, t, defaultzone);
  const uint16_t netpart = static_cast<uint16_t>(fpointnet - t.net);
  const uint16_t nodepart = static_cast<uint16_t>(f.point - t.node);
  static const char days[] = "MOTUWETHFRSASU";
  const int d = ((weekday % 7) + 7) % 7;
  return hex(netpart, 4) + hex(nodepart, 4) + "." + std::string(days + 2 * d, 2) + "1";
}

bool iscompressedfidopacket(const std::string& name, bool extpfiles)
{
  const std::string n = barename(name);
  const std::size_t dot = n.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = upper437(n.substr(dot));
  if (ext.size() < 3) return false;
  if (std::string(".MO.TU.WE.TH.FR.SA.SU").find(ext.substr(0, 3)) == std::string::npos) return false;
  return extpfiles || (ext.size() >= 4 && ext[3] >= '0' && ext[3] <= '9');
}

std::string fidoconnstring(const BoxRec& bp)
{
  switch (bp.conn_mode) {
    case 1: {
      const std::size_t port = bp.bport >= 1 && bp.bport <= comn.size() ? bp.bport - 1u : 0;
      return comn[port].mcomminit;
    }
    case 2: return "rawip " + bp.conn_ip + ":" + std::to_string(bp.conn_port);
    case 3: return "telnet " + bp.conn_ip + ":" + std::to_string(bp.conn_port);
    default: return {};
  }
}

bool getboxdata(const std::string& box, bool& alias, std::string& domain, std::string& bfile)
{
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(box));
    if (!dbfound()) return;
    found = true;
    bfile = dbreadstr(d, "dateiname");
    domain = dbreadstr(d, "domain");
    alias = (dbreadint(d, "script") & 4) != 0;
  });
  if (!found) trfehler1(709, box, 60);
  return found;
}

std::string getpointadr(const std::string& box, bool includedomain)
{
  bool alias = false;
  std::string domain, bfile;
  if (!getboxdata(box, alias, domain, bfile)) return {};
  BoxRec b;
  readbox(nt_fido, bfile, &b);
  std::string r;
  if (alias) {
    const std::size_t slash = box.find('/');
    r = (slash == std::string::npos ? box + "/" : box.substr(0, slash + 1)) + b.pointname;
  } else if (b.f4d) {
    r = box + "." + b.pointname;
  } else {
    const std::size_t colon = box.find(':');
    r = (colon == std::string::npos ? std::string() : box.substr(0, colon + 1)) + std::to_string(b.fpointnet) + "/" +
        b.pointname;
  }
  if (includedomain && !domain.empty()) r += "@" + domain;
  return r;
}

int fidodiskpoll(const BoxRec& bp, const std::vector<std::string>& outgoing, std::vector<std::string>& incoming,
                 const std::function<void(const std::string&)>& handed)
{
  log("Diskpoll: OutDir " + bp.sysopout + ", InDir " + bp.sysopinp + ", Start " + bp.sysopstart + ", End " +
          bp.sysopend,
      3);
  int result = fe_complete;
  for (const std::string& f : outgoing) {
    // What lies there is not collected yet: it is never replaced.
    const std::string to = bp.sysopout + barename(f);
    if (existf(to)) {
      trfehler1(1202, to, 30);
      continue;
    }
    if (copyfile(dospath(f), dospathnew(to)) && handed) handed(f);
  }
  std::vector<std::string> made;
  if (!bp.sysopstart.empty()) {
    if (::chdir(dospath(bp.sysopinp).c_str()) != 0) log("cannot change to " + bp.sysopinp, 1);
    if (runtracked(bp.sysopstart, made) != 0) result = fe_sendfailed;
  }
  if (!bp.sysopend.empty()) {
    if (::chdir(dospath(bp.sysopout).c_str()) != 0) log("cannot change to " + bp.sysopout, 1);
    if (result == fe_sendfailed)
      result = fe_sentonly;
    else
      result = runtracked(bp.sysopend, made) == 0 ? fe_complete : fe_sentonly;
  }
  tohome();
  incoming.clear();
  if (result == fe_complete) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dospath(bp.sysopinp), ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code ec2;
      if (fs::is_regular_file(it->symlink_status(ec2))) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) incoming.push_back(bp.sysopinp + n);
  }
  return result;
}

void processfidoincoming(std::vector<std::string>& files, std::vector<std::string>& requested,
                         const std::string& dir, const std::string& requesteddir, const std::string& decompressor,
                         const BoxRec& bp, std::map<std::string, std::string>* storedas,
                         std::vector<std::string>* consumed, InboundJournal* journal)
{
  // A received file whose messages are in the buffer now.
  auto taken = [&](const std::string& f) {
    if (consumed)
      consumed->push_back(f);
    else
      _era(f);
  };
  const std::string fpuffer = ownpath + "FPUFFER";
  // One left by a run that did not get to its end holds nothing that is
  // not still in its packets.
  if (existf(fpuffer)) _era(fpuffer);
  int x = 0, y = 0;
  msgbox(40, 5, "", x, y);
  wrt(x + 2, y + 1, getreps2(30003, 1, bp.boxname));
  log("Decompressiong packets: " + joined(files), 4);
  std::vector<std::string> unpacked, stay;
  for (const std::string& name : files) {
    if (iscompressedfidopacket(name, bp.extpfiles)) {
      log(name + " is compressed packet", 4);
      wrt(x + 2, y + 2, forms(getreps2(30003, 2, barename(name)), 36));
      log("chdir to " + dir, 4);
      unpackreceived(name, dir, decompressor, "", unpacked, consumed, journal);
    } else if (!holdspkt(name)) {
      log(name + " is a requested file", 4);
      const std::string bare = barename(dospath(name));
      // The files found there stay as they are (earlier announcements name
      // them): what came takes the first free "name.N".
      const std::string target = storeunderfreename(dospath(name), dospath(requesteddir));
      if (target.empty()) {
        log("could not move " + name + " to " + requesteddir, 1);
        continue;
      }
      if (barename(target) != bare) log("Renamed existing file to " + target, 4);
      requested.push_back(bare);
      if (storedas && barename(target) != bare) (*storedas)[fnupper(bare)] = barename(target);
    } else {
      log(name + " is uncompressed packet", 4);
      stay.push_back(name);
    }
  }
  closebox();
  tohome();
  log("Files decompressed: " + joined(unpacked), 4);
  files = stay;
  files.insert(files.end(), unpacked.begin(), unpacked.end());
  log("Converting to fido: " + joined(files), 4);
  if (!files.empty()) {
    if (journal) journal->working(fpuffer);
    msgbox(70, 10, "", x, y);
    wrt(x + 2, y + 1, getres2(30003, 10));
    bool any = false;
    std::vector<std::string> rest;
    for (const std::string& f : files) {
      if (!holdspkt(f)) {
        rest.push_back(f);
        continue;
      }
      log("Converting PKT: " + f, 4);
      TulvoOptions o = tulvooptions(2, bp, f, fpuffer);
      o.adr3d = true;
      o.fakenet = bp.fpointnet;
      o.localintl = true;
      o.keepvia = keepvia;
      o.dorequest = false;
      o.delempty = fidodelempty;
      o.x = x;
      o.y = y;
      o.display = [](int px, int py, const std::string& t) { wrt(px, py, t); };
      const bool ok = runtulvo(o);
      if (!ok) {
        log("packet corrupted", 1);
        if (existf(f)) movetobad(f);
        trfehler(719, 30);
      } else {
        log("packet converted OK, deleting it", 4);
        // An unpacked one is a working file; a received one goes once the
        // buffer is kept.
        if (std::find(unpacked.begin(), unpacked.end(), f) != unpacked.end())
          _era(f);
        else
          taken(f);
        any = true;
      }
    }
    files = rest;
    if (any && existf(fpuffer)) files.push_back(fpuffer);
    closebox();
  }
  if (files.empty()) {
    log("no files to process", 3);
    if (existf(fpuffer)) _era(fpuffer);
  }
  freeres();
}

int fidonetcall(const std::string& box, BoxRec* bp, bool crash, bool diskpoll, const std::string& logfile,
                std::vector<std::string>& incomingfiles, InboundJournal* journal,
                std::vector<std::string>* consumed)
{
  FidoCall c;
  c.journal = journal;
  c.consumed = consumed;
  c.box = box;
  c.bp = bp;
  c.crash = crash;
  c.diskpoll = diskpoll;
  c.logfile = logfile;
  c.incoming = &incomingfiles;
  return c.run();
}

void installfidofrontend()
{
  registerfrontend(nt_fido, [](FrontEndCall& c) {
    return fidonetcall(c.box, c.boxpar, c.fidocrash, c.diskpoll, c.logfile, c.incomingfiles, c.journal,
                       &c.consumedfiles);
  });
  // What a call received and did not get to import.
  registerinboundprocessor(nt_fido, [](const BoxRec& bp, std::vector<std::string> received, InboundJournal& journal,
                                        InboundBatch& batch) {
    std::vector<std::string> requested;
    std::map<std::string, std::string> storedas;
    processfidoincoming(received, requested, ownpath + "SPOOL\\", filepath, bp.downarcer, bp, &storedas,
                        &batch.consumed, &journal);
    batch.buffers = received;
    if (autotic) testticfiles(bp, requested, storedas);
  });
}

void resetfido()
{
  fidoakas.clear();
}

}  // namespace dunrik
