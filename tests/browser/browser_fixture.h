// The browser's test bench, for this and the later browser tests:
//
// - FixtureBase: a throw-away message base in a private program directory,
//   filled through the real buffer import from a generated ZConnect buffer
//   (boards with separator lines and a private-mail board, users with a
//   distribution list and an address-book separator, read and unread
//   messages, hold flags, unsent states, sizes 9,999 / 10,000 / 1 MB,
//   several net types, a crosspost, references), with the names below.
// - BrowserFixture: that base on the headless screen with the English
//   texts, a fixed clock (10 December 2026, 12:00 UTC) and a driver that
//   runs a view with scripted keys (the key notation of tests/ui/cases) and
//   leaves the screen as it was when the keys ran out; beeps are counted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ui/inout_fixture.h"
#include "app/appscreen.h"
#include "app/boxes.h"
#include "../app/toolkitfakes.h"
#include "app/colours.h"
#include "base/appservices.h"
#include "base/datetime.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/handles.h"
#include "msgbase/upcalls.h"
#include "msgbase/import.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "platform/screen.h"
#include "platform/screen_glyphs.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "../base/basefakes.h"

namespace dunrik::test {

// Thrown by the driver when a view waits for a key and the script is
// used up: no std::exception, so that the browser's command guard lets it
// through and every level unwinds.
struct OutOfKeys {};

// The key notation: characters as they stand, "<Name>" a named key
// (Enter, Esc, Tab, Up, Down, Left, Right, Home, End, PgUp, PgDn,
// Ctrl-Home, Ctrl-End, Ins, Del, Shift-Tab, Ctrl-Tab, Ctrl-Left,
// Ctrl-Right, F1..F10, Shift-F1, Alt-F4, Alt-A..Alt-Z, lt, xNN).
inline std::vector<taste> browserkeys(const std::string& text)
{
  static const std::map<std::string, taste> named = {
      {"Enter", keycr},       {"Esc", keyesc},           {"Tab", keytab},      {"Up", keyup},
      {"Down", keydown},      {"Left", keyleft},         {"Right", keyrght},   {"Home", keyhome},
      {"End", keyend},        {"PgUp", keypgup},         {"PgDn", keypgdn},    {"Ctrl-Home", keychom},
      {"Ctrl-End", keycend},  {"Alt-F4", taste("\0\x6b", 2)}, {"lt", "<"}, {"Space", " "},
      {"Ins", keyins},        {"Del", keydel},           {"Shift-Tab", keyctab}, {"Ctrl-Tab", keystab},
      {"Ctrl-Left", keyclft}, {"Ctrl-Right", keycrgt}, {"Shift-F1", taste("\0\x54", 2)},
  };
  static const unsigned char altletters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  std::vector<taste> keys;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') continue;
    if (text[i] != '<') {
      keys.emplace_back(1, text[i]);
      continue;
    }
    const std::size_t end = text.find('>', i);
    const std::string name = text.substr(i + 1, end - i - 1);
    i = end;
    if (const auto it = named.find(name); it != named.end())
      keys.push_back(it->second);
    else if (name.size() >= 2 && name[0] == 'F' && name.find_first_not_of("0123456789", 1) == std::string::npos)
      keys.push_back(taste{'\0', static_cast<char>(0x3a + std::stoi(name.substr(1)))});
    else if (name.size() == 5 && name.compare(0, 4, "Alt-") == 0 && name[4] >= 'A' && name[4] <= 'Z')
      keys.push_back(taste{'\0', static_cast<char>(altletters[name[4] - 'A'])});
    else if (name.size() == 3 && name[0] == 'x')
      keys.emplace_back(1, static_cast<char>(std::stoi(name.substr(1), nullptr, 16)));
    else
      throw std::invalid_argument("unknown key <" + name + ">");
  }
  return keys;
}

// One generated message of the fixture buffer.
struct FixtureMsg {
  std::string emp;      // recipients, comma-separated
  std::string abs;      // sender
  std::string bet;      // subject
  std::string eda;      // date yyyymmddhhmmss
  std::string mid;      // message id (empty: none)
  std::string extra;    // further header lines, CR LF separated
  std::string body;
};

inline std::string zconnect(const FixtureMsg& m)
{
  std::string r;
  std::size_t p = 0;
  for (std::size_t q; (q = m.emp.find(',', p)) != std::string::npos; p = q + 1)
    r += "EMP: " + m.emp.substr(p, q - p) + "\r\n";
  r += "EMP: " + m.emp.substr(p) + "\r\n";
  r += "ABS: " + m.abs + "\r\nBET: " + m.bet + "\r\nEDA: " + m.eda + "W+0\r\n";
  if (!m.mid.empty()) r += "MID: " + m.mid + "\r\n";
  if (!m.extra.empty()) r += m.extra + "\r\n";
  return r + "LEN: " + std::to_string(m.body.size()) + "\r\n\r\n" + m.body;
}

// The fixture base. Boards, in the board order:
//   "$/T=" (separator, no comment)   "A/DUNRIK/TALK" (30 messages)
//   "A/DUNRIK/SIZES" (3 messages)    "$/T-" (separator "Netze")
//   "A/NET/RFC" (net type 40, hold time 0)  "A/NET/FIDO" (net type 30)
//   "A/NET/READ" (read messages only)
//   "1/point/dunrik.test" (private-mail board: "Mail one", "Mail two")
//   "1/MAJA" (private-mail board, empty, no date, hold time 0)
// Users: "maja@example.org" (address book; two private mails "Mail one"
//   and "Mail two" from her), "otto@example.net" (not),
//   the distribution list "[Freunde]" (address book) and the address-book
//   separator "-" with the comment "Freunde".
// Talk n (n = 1..30) is dated 1 December 2026 plus n hours; 1..10 are
// read, the rest unread; Talk 2 is kept (hold flag 1), Talk 3 to be
// deleted (2), Talk 4 unsent, Talk 5 unsent in 3 copies. The crosspost
// "Cross" stands in TALK and RFC.
class FixtureBase {
 public:
  static constexpr int kTalk = 30;

  // filled false: the tables only, without boards, users or messages.
  void create(const std::string& dir, bool filled = true)
  {
    dir_ = dir;
    std::filesystem::create_directories(dir + "/LOG");
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    getablsizes();
    if (!filled) return;
    importbuffer(buffer());
    adjust();
  }
  void close()
  {
    closeablage();
    closedatabases();
  }

  // The generated buffer.
  static std::string buffer()
  {
    std::string b;
    for (int n = 1; n <= kTalk; ++n) {
      char eda[32];
      std::snprintf(eda, sizeof eda, "202612%02d%02d0000", 1 + n / 24, n % 24);
      char subj[16];
      std::snprintf(subj, sizeof subj, "Talk %02d", n);
      b += zconnect({"/DUNRIK/TALK", "user" + std::to_string(n) + "@example.org", subj, eda,
                     "talk" + std::to_string(n) + "@example.org", "", "line\r\n"});
    }
    b += zconnect({"/DUNRIK/SIZES", "big@example.org", "Small", "20261205100000", "s1@example.org", "",
                   std::string(9999, 'x')});
    b += zconnect({"/DUNRIK/SIZES", "big@example.org", "Medium", "20261205110000", "s2@example.org", "",
                   std::string(10000, 'x')});
    b += zconnect({"/DUNRIK/SIZES", "big@example.org", "Large", "20261205120000", "s3@example.org", "",
                   std::string(1048576, 'x')});
    b += zconnect({"/NET/RFC", "news@example.com", "Question", "20250105120000", "q1@example.com",
                   "X-DW-NTP: 40", "old\r\n"});
    b += zconnect({"/NET/RFC", "answer@example.com", "Re^2: Question", "20261206120000", "q2@example.com",
                   "X-DW-NTP: 40\r\nBEZ: q1@example.com", "a\r\n"});
    b += zconnect({"/NET/RFC", "answer@example.com", "Plain answer", "20261206130000", "q3@example.com",
                   "X-DW-NTP: 40\r\nBEZ: q1@example.com", "b\r\n"});
    b += zconnect({"/NET/FIDO", "Hein Bloed@2:240/5", "Echo", "20261207120000", "f1@example.net",
                   "X-DW-NTP: 30", "e\r\n"});
    b += zconnect({"/NET/READ", "old@example.org", "Done", "20261207130000", "r1@example.org", "", "r\r\n"});
    b += zconnect({"point@dunrik.test", "maja@example.org", "Mail one", "20261203120000", "m1@example.org", "",
                   "1\r\n"});
    b += zconnect({"point@dunrik.test", "maja@example.org", "Mail two", "20261204120000", "m2@example.org", "",
                   "2\r\n"});
    b += zconnect({"point@dunrik.test", "maja@example.org", "Note one", "20261203130000", "n1@example.org", "",
                   "1\r\n"});
    b += zconnect({"point@dunrik.test", "maja@example.org", "Note two", "20261204130000", "n2@example.org", "",
                   "2\r\n"});
    b += zconnect({"/DUNRIK/TALK,/NET/RFC", "cross@example.org", "Cross", "20261208120000", "x1@example.org", "",
                   "c\r\n"});
    return b;
  }

  // The MSGS record of the message with this subject (first match).
  static int32_t msgrec(const std::string& betreff)
  {
    const uint16_t ix = dbgetindex(mbase);
    dbsetindex(mbase, 0);
    dbgotop(mbase);
    int32_t found = 0;
    while (!dbeof(mbase) && !found) {
      if (dbreadnstr(mbase, mb_betreff) == betreff) found = dbrecno(mbase);
      dbnext(mbase);
    }
    dbsetindex(mbase, ix);
    return found;
  }
  static int32_t boardrec(const std::string& name)
  {
    dbseek(bbase, 1, name);
    return dbfound() ? dbrecno(bbase) : 0;
  }
  static void setmsgfield(const std::string& betreff, int field, int32_t value)
  {
    dbgo(mbase, msgrec(betreff));
    dbwritenint(mbase, field, value);
    dbflush(mbase);
  }

 private:
  void importbuffer(const std::string& data)
  {
    const std::string fn = dir_ + "/FIXTURE.ZER";
    std::ofstream(fn, std::ios::binary) << data;
    if (!puffereinlesen(fn, "", true, false, false, 0)) throw std::runtime_error("fixture import failed");
  }

  void setindex(const std::string& name, int32_t index)
  {
    if (!boardrec(name)) return;
    dbwritenint(bbase, bb_index, index);
    dbflush(bbase);
  }

  void adduser(const std::string& name, int adrbuch, int flags, const std::string& kommentar)
  {
    addnewuser(name, "");
    dbwritenint(ubase, ub_adrbuch, adrbuch);
    dbwritenint(ubase, ub_userflags, flags);
    dbwritenstr(ubase, ub_kommentar, kommentar);
    dbflush(ubase);
  }

  void adjust()
  {
    // Read and unread, hold flags, unsent states.
    for (int n = 1; n <= 10; ++n) {
      char subj[16];
      std::snprintf(subj, sizeof subj, "Talk %02d", n);
      setmsgfield(subj, mb_gelesen, 1);
    }
    setmsgfield("Done", mb_gelesen, 1);
    setmsgfield("Talk 02", mb_halteflags, 1);
    setmsgfield("Talk 03", mb_halteflags, 2);
    setmsgfield("Talk 04", mb_unversandt, 1);
    setmsgfield("Talk 05", mb_unversandt, 1);
    dbgo(mbase, msgrec("Talk 05"));
    dbwritenint(mbase, mb_netztyp, dbreadintn(mbase, mb_netztyp) | (3 << 16));
    dbflush(mbase);
    // The board order with separators and a private-mail board.
    addnewbrett("$/T=", "", "", 0, 0, 0);
    addnewbrett("$/T-", "Netze", "", 0, 0, 0);
    addnewbrett("1/MAJA", "", "", 0, 0, 0);
    const char* order[] = {"$/T=", "A/DUNRIK/TALK", "A/DUNRIK/SIZES", "$/T-", "A/NET/RFC", "A/NET/FIDO",
                           "A/NET/READ", "1/POINT/DUNRIK.TEST", "1/MAJA"};
    int32_t index = 10000;
    for (const char* b : order) setindex(b, index += 100);
    // The RFC board keeps its messages (hold time 0), the year-old
    // question too: none of its lines shows as expired.
    if (boardrec("A/NET/RFC")) {
      dbwritenint(bbase, bb_haltezeit, 0);
      dbflush(bbase);
    }
    // The read board holds no unread messages.
    if (boardrec("A/NET/READ")) {
      dbwritenint(bbase, bb_flags, dbreadintn(bbase, bb_flags) & ~2);
      dbflush(bbase);
    }
    // The import made maja's entry from her mail; she is in the address book.
    dbseek(ubase, 1, "MAJA@EXAMPLE.ORG");
    if (!dbfound()) throw std::runtime_error("fixture: maja's user entry is missing");
    dbwritenint(ubase, ub_adrbuch, 1);
    dbwritenstr(ubase, ub_kommentar, "Maja");
    dbflush(ubase);
    // Her mailbox holds the two notes.
    const std::string box = mbrettd('U', ubase);
    for (const char* note : {"Note one", "Note two"}) {
      dbgo(mbase, msgrec(note));
      dbwritenstr(mbase, mb_brett, box);
      dbflush(mbase);
    }
    adduser("otto@example.net", 0, 1, "");
    adduser(std::string("\x04[Freunde]@V"), 1, 5, "");
    adduser(std::string("\0$/T-", 5), 1, 1, "Freunde");
  }

  std::string dir_;
};

// The lines of a lister, first to last.
inline std::vector<std::string> listerlines(TLister& l)
{
  std::vector<std::string> lines;
  for (std::string s = l.firstline(); s != TLister::endmarker; s = l.nextline()) lines.push_back(s);
  return lines;
}

class BrowserFixture : public InoutUi {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/dunrik_br_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    savedown = ownpath;
    ownpath = dir + "/";
    InoutUi::SetUp();
    setdwtimezone("W+0");
    setwallclock([] { return std::time_t(1796904000); });  // 10 December 2026, 12:00 UTC
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    deutsch = false;
    installappboxes();
    fakeappterminal().tone_ = [this](unsigned freq, unsigned) {
      if (freq == 1000) ++beeps;
    };
    msgbeep = true;
    askquit = false;
    readmode = 0;
    // Distinct colours for the lists, so that a test tells them apart.
    uint8_t a = 0x10;
    for (uint8_t* c : {&col.colbretter, &col.colbretterinv, &col.colbretterhi, &col.colbrettertr, &col.colmsgs,
                       &col.colmsgshigh, &col.colmsgsinv, &col.colmsgsinfo, &col.colmsgsuser, &col.colmsgsinvuser,
                       &col.colmsgsprio1, &col.colmsgsprio2, &col.colmsgsprio4, &col.colmsgsprio5})
      *c = a++;
    base.create(dir, filled());
    setsize(80, 25);
  }
  void TearDown() override
  {
    multi3 = nullptr;
    base.close();
    if (resisopen()) closeresource();
    InoutUi::TearDown();
    ownpath = savedown;
    std::filesystem::remove_all(dir);
  }

  // A fixture over an empty base says false.
  virtual bool filled() const { return true; }

  // Screen and list size: one function-key line, so the board list has
  // lines - 5 lines.
  void setsize(int cols, int lines)
  {
    screenwidth = cols;
    screenlines = lines;
    screen.setdisplaysize(cols, lines);
    syssetscreensize(lines, cols);
    dunrik::lines(1);
  }

  // Runs view dm with the keys; true when the view returned, false when it
  // waited for a further key (the screen is left as it was then).
  bool play(int8_t dm, const std::string& keys)
  {
    return playrun(keys, [dm] { select(dm); });
  }
  // The same for any routine that reads keys.
  bool playrun(const std::string& keys, const std::function<void()>& routine)
  {
    return playkeys(browserkeys(keys), routine);
  }
  // The same with the keys themselves.
  bool playkeys(std::vector<taste> keys, const std::function<void()>& routine)
  {
    script = std::move(keys);
    next = 0;
    multi3 = [this] {
      if (keypressed()) return;
      if (next < script.size())
        pushkey(script[next++]);
      else
        throw OutOfKeys{};
    };
    bool returned = true;
    try {
      routine();
    } catch (const OutOfKeys&) {
      returned = false;
    }
    multi3 = nullptr;
    return returned;
  }

  // Screen row y as UTF-8, trailing blanks dropped.
  static std::string row(int y)
  {
    std::string s;
    for (int x = 1; x <= screenwidth; ++x) s += glyphutf8(cp437glyph(static_cast<uint8_t>(copychr(x, y))));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Row y of the list of a view with (ya 1) or without (ya 0) an
  // information line: list line n is screen row n + 3 + ya.
  static std::string line(int n, int ya = 0) { return row(n + 3 + ya); }

  std::string dir, savedown;
  FixtureBase base;
  std::vector<taste> script;
  std::size_t next = 0;
  int beeps = 0;
};

}  // namespace dunrik::test
