#include "services/ticfiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "app/archive.h"
#include "app/files.h"
#include "app/unpack.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "dwlib/stream.h"
#include "msgbase/boards.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "msgbase/import.h"
#include "msgbase/references.h"
#include "msgformat/header.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kFileAttach = 0x0010;

// A bare file name: nothing that leads out of the directory it lies in.
bool barename(const std::string& name)
{
  return safeentryname(name) && name.find_first_of("\\:/") == std::string::npos;
}

class TicRun {
 public:
  TicRun(const BoxRec& bp, const std::string& buffer, const std::map<std::string, std::string>& storedas)
      : bp_(bp), buffer_(buffer), storedas_(storedas)
  {
  }

  // Announces the TIC at dir + name, whose file lies in dir; true when it
  // gave a message.
  bool process(const std::string& dir, const std::string& name) { return process(dir + name, dir, storedas_); }
  // The same for the TIC tic whose file lies in filedir, where a file that
  // found its name taken lies under the name stored maps its upper-cased
  // name to.
  bool process(const std::string& tic, const std::string& filedir, const std::map<std::string, std::string>& stored)
  {
    const TicInfo t = readtic(dospath(tic));
    if (!ticacceptable(t, bp_.filescanpw)) return false;
    const auto as = stored.find(fnupper(t.file));
    const std::string file = dospath(filedir + (as == stored.end() ? t.file : as->second));
    if (!existf(file)) return false;  // it may come with a later call
    if (!open()) return false;
    THeader hd;
    hd.empfaenger.push_back(bp_.magicbrett + "FILES/" + t.area);
    hd.absender = t.origin.empty() ? "???" : "FileScan@" + t.origin;
    hd.betreff = file;
    hd.summary = t.desc;
    hd.fido_to = t.desc;
    std::string pfad;
    for (auto it = t.path.rbegin(); it != t.path.rend(); ++it) pfad += (pfad.empty() ? "" : "!") + *it;
    hd.pfad = pfad.empty() ? bp_.boxname : pfad;
    hd.netztyp = 30;
    hd.attrib = kFileAttach;
    hd.datum = zdate();
    // An id of its own: the import replaces a message of the same id, and
    // an earlier call in the same minute counted from 1 as well.
    {
      const int32_t at = mbase ? dbrecno(mbase) : 0;
      do {
        ++count_;
        hd.msgid = hd.datum + "." + std::to_string(count_) + ".Tick@" + bp_.boxname;
      } while (mbase && bezbase && getbezug(hd.msgid) != 0);
      if (at > 0 && at <= dbphysrecs(mbase)) dbgo(mbase, at);
    }
    if (!writeheader(hd, *buf_)) return false;
    ++announced_;
    return true;
  }
  // Closes the buffer; the number of announcements in it.
  int finish()
  {
    if (buf_) buf_->close();
    buf_.reset();
    return announced_;
  }

 private:
  bool open()
  {
    if (buf_) return true;
    buf_ = std::make_unique<DosFile>(buffer_);
    if (!buf_->rewrite(1)) {
      buf_.reset();
      return false;
    }
    return true;
  }

  const BoxRec& bp_;
  std::string buffer_;
  const std::map<std::string, std::string>& storedas_;
  std::unique_ptr<DosFile> buf_;
  int count_ = 0;      // the last number given in an id
  int announced_ = 0;  // announcements written
};

// The first ".TIC" entry of archive fn, "" when there is none or when an
// entry is not a plain name (such an archive is not unpacked at all).
std::string ticentry(const std::string& fn, int8_t kind)
{
  ArchRec ar;
  openarchive(fn, kind, ar);
  std::string tic;
  bool plain = true;
  for (; !ar.ende; arcnext(ar)) {
    if (!ar.path.empty() || !barename(ar.name)) plain = false;
    if (tic.empty() && istic(ar.name)) tic = ar.name;
  }
  closearchive(ar);
  return plain ? tic : std::string();
}

}  // namespace

TicInfo readtic(const std::string& fn)
{
  TicInfo t;
  std::ifstream f(fn, std::ios::binary);
  if (!f) throw EFOpenError("cannot read " + fn, 2);
  std::string line;
  while (std::getline(f, line)) {
    if (line.size() > 255) line.resize(255);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    const std::string key = lower437(line.substr(0, sp));
    // Control characters would break the header lines they end up in.
    std::string value = line.substr(sp + 1);
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                value.end());
    value = trim(value);
    if (key == "area") t.area = value;
    else if (key == "origin") t.origin = value;
    else if (key == "file") t.file = value;
    else if (key == "desc") t.desc = value;
    else if (key == "pw") t.pw = value;
    else if (key == "path") {
      const std::size_t blank = value.find(' ');
      if (blank != std::string::npos) t.path.push_back(value.substr(0, blank));
    }
  }
  return t;
}

bool validticarea(const std::string& area)
{
  if (area.empty() || area.size() > 60) return false;
  return std::all_of(area.begin(), area.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string("._-+!$&#").find(c) != std::string::npos;
  }) && area != "." && area != "..";
}

bool ticacceptable(const TicInfo& t, const std::string& pw)
{
  if (!validticarea(t.area) || t.file.empty() || !barename(t.file)) return false;
  return pw.empty() || fnupper(t.pw) == fnupper(pw);
}

bool istic(const std::string& name) { return name.size() >= 4 && fnupper(name.substr(name.size() - 4)) == ".TIC"; }

bool isreceivedtic(const std::string& name)
{
  if (istic(name)) return true;
  // "X.TIC.3": a TIC that arrived while another of its name still waited.
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return false;
  const std::string number = name.substr(dot + 1);
  return number.find_first_not_of("0123456789") == std::string::npos && istic(name.substr(0, dot));
}

bool ticarchivename(const std::string& name)
{
  const std::string n = fnupper(name);
  if (n.rfind("TO__", 0) == 0) return true;
  if (n.size() < 8) return false;
  const std::string hex = n.substr(0, 8);
  return std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) &&
         hex != "00000000";
}

int ticannouncements(const BoxRec& bp, const std::vector<std::string>& received, const std::string& buffer,
                     const std::map<std::string, std::string>& storedas)
{
  TicRun run(bp, buffer, storedas);
  // The TIC archives among the received files.
  for (const std::string& name : received) {
    if (!barename(name) || !ticarchivename(name)) continue;
    const auto stored = storedas.find(fnupper(name));
    const std::string arc = dospath(filepath + (stored == storedas.end() ? name : stored->second));
    const int8_t kind = arctype(arc);
    if (kind <= 0) continue;
    const std::string tic = ticentry(arc, kind);
    if (tic.empty()) continue;
    const std::string tickdir = filepath + "TICK\\";
    std::error_code ec;
    fs::create_directories(dospathnew(tickdir), ec);
    if (ec) {
      rfehler1(2123, dospathnew(tickdir));
      break;
    }
    // Unpacked where nothing lies yet, so the unpacker never meets a file
    // of the same name (and never asks whether to replace it); its files
    // join the others in TICK under a free name.
    const UnpackDir fresh(dospath(tickdir));
    if (fresh.path.empty()) continue;
    if (!unpackall(arc, fresh.path + "/")) continue;
    if (!existf(fresh.path + "/" + tic)) continue;
    _era(arc);
    std::vector<std::string> tics;
    std::map<std::string, std::string> storedhere;
    for (const auto& e : fs::directory_iterator(fresh.path, ec)) {
      const std::string name = e.path().filename().string();
      std::error_code ec2;
      if (!e.is_regular_file(ec2) || e.is_symlink(ec2) || !barename(name)) continue;
      if (istic(name)) {
        tics.push_back(name);
        continue;
      }
      const std::string target = storeunderfreename(e.path().string(), dospath(tickdir));
      if (target.empty()) continue;
      const std::string as = fs::path(target).filename().string();
      if (as != name) storedhere[fnupper(name)] = as;
    }
    std::sort(tics.begin(), tics.end());
    for (const std::string& t : tics) run.process(fresh.path + "/" + t, tickdir, storedhere);
  }
  // Every TIC in the download directory: those received directly, and
  // those whose file had not arrived at an earlier call.
  std::vector<std::string> tics;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dospath(filepath), ec))
    if (e.is_regular_file(ec) && isreceivedtic(e.path().filename().string()))
      tics.push_back(e.path().filename().string());
  std::sort(tics.begin(), tics.end());
  for (const std::string& name : tics)
    if (barename(name) && run.process(filepath, name)) _era(dospath(filepath + name));
  const int count = run.finish();
  return count;
}

void testticfiles(const BoxRec& bp, const std::vector<std::string>& received,
                  const std::map<std::string, std::string>& storedas)
{
  const std::string buffer = temps(16384);
  if (buffer.empty()) return;
  if (ticannouncements(bp, received, buffer, storedas) > 0) puffereinlesen(buffer, bp.boxname, true, false, false, 0);
  if (existf(buffer)) _era(buffer);
}

}  // namespace dunrik
