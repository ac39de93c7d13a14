// The state the forms, searches, reply tree, expiry scan, server forms, the
// copy editor and the editor keep between runs: one object per unit, and
// resetall() puts each back to its start, so no test sees what another
// left behind.
#include <gtest/gtest.h>

#include "base/resets.h"
#include "browser/forms.h"
#include "browser/reorg.h"
#include "browser/replytree.h"
#include "browser/search.h"
#include "config/lists/fieldchecks.h"
#include "config/servers/serverlists.h"
#include "editor/ted.h"
#include "send/copylist.h"

namespace dunrik {
namespace {

TEST(GroupedState, ResetAllPutsEachUnitBackToItsStart)
{
  formstate.pbox = "LEFT";
  formstate.brettfld = 3;
  formstate.testmailstring_nt = 30;
  formstate._pmonly = true;
  rtstate.komaktiv = true;
  rtstate.komwidth = 1;
  rtstate.replytreeitems.resize(2);
  reorgscan.reobuf[2] = true;
  reorgscan.bufsiz[2] = 100;
  reorgscan.counts.del = 4;
  srch.suchopt = "au";
  srch.history[0] = "left";
  srch.srec.betr = "left";
  formfields.own_nt = 30;
  formfields.fidopwfld = 9;
  formfields.own_name = "LEFT";
  serverlists.maxbox = 80;
  serverlists.showerrors = false;
  editor::tedstate.doautosave = true;
  editor::tedstate.edbetreff = "left";
  editor::tedstate.tedconfig.rechter_rand = 40;
  send::ccstate.hinweisgegeben = false;
  send::ccstate.cc_nt = 30;

  resetall();

  EXPECT_EQ(formstate.pbox, "");
  EXPECT_EQ(formstate.brettfld, -1);
  EXPECT_EQ(formstate.testmailstring_nt, 255);
  EXPECT_FALSE(formstate._pmonly);
  EXPECT_FALSE(rtstate.komaktiv);
  EXPECT_EQ(rtstate.komwidth, 3);
  EXPECT_TRUE(rtstate.replytreeitems.empty());
  EXPECT_FALSE(reorgscan.reobuf[2]);
  EXPECT_EQ(reorgscan.bufsiz[2], 0);
  EXPECT_EQ(reorgscan.counts.del, 0);
  EXPECT_EQ(srch.suchopt, "*");
  EXPECT_EQ(srch.history[0], "");
  EXPECT_EQ(srch.srec.betr, "");
  EXPECT_EQ(formfields.own_nt, 0);
  EXPECT_EQ(formfields.fidopwfld, 4);
  EXPECT_EQ(formfields.own_name, "");
  EXPECT_EQ(serverlists.maxbox, 127);
  EXPECT_TRUE(serverlists.showerrors);
  EXPECT_FALSE(editor::tedstate.doautosave);
  EXPECT_EQ(editor::tedstate.edbetreff, "");
  EXPECT_EQ(editor::tedstate.tedconfig.rechter_rand, 74);
  EXPECT_TRUE(send::ccstate.hinweisgegeben);
  EXPECT_EQ(send::ccstate.cc_nt, 0);
}

}  // namespace
}  // namespace dunrik
