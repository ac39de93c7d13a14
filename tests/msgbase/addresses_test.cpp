/*
 * Checks the default Fido node, the lookups of servers and their representatives, the record made
 * for a new user and the filter that decides which boards are listed. The server tests fill BOXEN
 * through addbox() first, since names and file names are looked up there. The other tests set
 * global settings and then look at what was passed on, at the current record or at the filter's
 * answer.
 */
#include "upcallfakes.h"
#include "msgbase/addresses.h"

#include "msgbase/viewstate.h"
#include "msgbase_testutil.h"

namespace dunrik {
namespace {

class Addresses : public MsgbaseTest {
 protected:
  // An empty avert or pvert means that no representative is configured.
  void addbox(const std::string& name, const std::string& file, const std::string& avert = "",
              const std::string& pvert = "")
  {
    withtable("BOXEN", [&](DB b) {
      dbappend(b);
      dbwritestr(b, "boxname", name);
      dbwritestr(b, "dateiname", file);
      dbwritestr(b, "avertreter", avert);
      dbwritestr(b, "pvertreter", pvert);
    });
  }
};

TEST_F(Addresses, FidoDefaults)
{
  // The default node is parsed here and set by the network services.
  deffidobox = "2:2410/100.7";
  std::tuple<int, int, int> set{};
  fakeservices().setfidodefaults = [&](uint16_t z, uint16_t n, uint16_t d) { set = {z, n, d}; };
  setdefzonenet();
  // The point number 7 is not passed on.
  EXPECT_EQ(set, std::make_tuple(2, 2410, 100));
}

TEST_F(Addresses, Servers)
{
  addbox("Alpha", "alpha", "Bravo", "Ghost");
  addbox("Bravo", "brv", "Alpha", "");
  EXPECT_TRUE(isbox("alpha"));
  EXPECT_FALSE(isbox("alp"));
  // Lookups ignore case, and an unknown name comes back unchanged.
  EXPECT_EQ(file_box(nullptr, "BRV"), "Bravo");
  EXPECT_EQ(file_box(nullptr, "none"), "none");
  withtable("BOXEN", [](DB d) { EXPECT_EQ(file_box(d, "alpha"), "Alpha"); });
  EXPECT_EQ(box_file("bravo"), "brv");
  EXPECT_EQ(box_file("none"), "none");

  std::string box = "Alpha";
  // false takes the representative from avertreter, true from pvertreter.
  replacevertreterbox(box, false);
  EXPECT_EQ(box, "Bravo");  // one step only, not back to Alpha
  box = "Alpha";
  replacevertreterbox(box, true);
  EXPECT_EQ(box, "Alpha");  // the representative does not exist
  box = "Bravo";
  replacevertreterbox(box, true);
  EXPECT_EQ(box, "Bravo");  // none configured
}

TEST_F(Addresses, NewUser)
{
  stduhaltezeit = 30;
  neuusergruppe = 2;
  for (bool ibm : {true, false}) {
    newuseribm = ibm;
    addnewuser("user@example.org", "Alpha");
    EXPECT_EQ(dbreadstrn(ubase, ub_username), "user@example.org");
    EXPECT_EQ(dbreadstrn(ubase, ub_pollbox), "Alpha");
    EXPECT_EQ(dbreadintn(ubase, ub_haltezeit), 30);
    EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 2);
    // With newuseribm off, 8 is added to the flags: 1 + 8 = 9.
    EXPECT_EQ(dbreadintn(ubase, ub_userflags), ibm ? 1 : 9);
  }
}

TEST_F(Addresses, BoardFilter)
{
  trennall = true;
  const int32_t d = ixdat("2401011200");
  struct Row {
    const char* name;
    int flags;
    int32_t ldatum;
  };
  // 130u << 24 has the top bit set and is negative as int32_t, yet mode 2 must still rank it after
  // readdate.
  for (const Row& r : {Row{"$/T-", 0, 0}, Row{"Aunread", 2, d - 0x10}, Row{"Anew", 0, d},
                       Row{"Afuture", 0, static_cast<int32_t>(0x80000000u | (130u << 24))}}) {
    dbappend(bbase);
    dbwritenstr(bbase, bb_brettname, r.name);
    dbwritenint(bbase, bb_flags, r.flags);
    dbwritenint(bbase, bb_ldatum, r.ldatum);
    dbflush(bbase);
  }
  readdate = d;
  auto shown = [&](int mode, bool trenn) {
    readmode = mode;
    std::string r;
    for (int i = 1; i <= 4; ++i) {
      dbgo(bbase, i);
      r += brettok(trenn) ? '1' : '0';
    }
    return r;
  };
  EXPECT_EQ(shown(0, true), "1111");
  // Mode 1 keeps boards with flag 2, mode 2 those dated from readdate on, d itself included; the
  // separator "$/T-" passes both when trenn is true.
  EXPECT_EQ(shown(1, true), "1100");
  EXPECT_EQ(shown(1, false), "0100");
  EXPECT_EQ(shown(2, true), "1011");
  dbgoend(bbase);
  dbskip(bbase, 1);
  EXPECT_FALSE(brettok(true));
}

}  // namespace
}  // namespace dunrik
