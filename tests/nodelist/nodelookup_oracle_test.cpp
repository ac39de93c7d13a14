// Our lookups beside crashmail's crashgetnode on one generated nodelist:
// for 500 random addresses (about 70 % listed) both agree on whether the
// node is listed and on its system, location, sysop and phone (crashmail
// leaves the nodes marked "Down" out).
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <map>
#include <random>

#include "../app/appbox_fixture.h"
#include "nodeindex_fixture.h"
#include "nodelist/nodelookup.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;

std::string run(const std::string& cmd, int& rc)
{
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  rc = ::pclose(p);
  return out;
}

bool onpath(const char* prog)
{
  int rc = 0;
  run(std::string("command -v ") + prog + " >/dev/null 2>&1", rc);
  return rc == 0;
}

// crashgetnode's answer to each address: the fields by their labels, "_"
// as blanks; empty when the node is not listed. One shell runs every
// lookup, each answer after a line of its own with the address.
std::vector<std::map<std::string, std::string>> crashgetnode(const std::vector<std::string>& adrs, const std::string& dir)
{
  // The marks start lines of their own whether or not an answer ends
  // with a line end.
  const std::string mark = "@@@ lookup ", listedmark = "@@@ listed";
  std::string script;
  for (const std::string& adr : adrs)
    script += "echo; echo '" + mark + adr + "'; crashgetnode '" + adr + "' '" + dir + "' 2>&1 && { echo; echo '" +
              listedmark + "'; }\n";
  spit(dir + ".lookups.sh", script);
  int rc = 0;
  const std::string out = run("sh '" + dir + ".lookups.sh'", rc);
  std::vector<std::map<std::string, std::string>> answers;
  std::vector<std::string> lines;
  auto answer = [&] {
    std::map<std::string, std::string> f;
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    // Ended well, and said so.
    const bool listed = !lines.empty() && lines.back() == listedmark && text.find("Node is listed") != std::string::npos;
    if (listed)
      for (const std::string& l : lines) {
        const size_t c = l.find(": ");
        if (c == std::string::npos) continue;
        std::string v = l.substr(c + 2);
        for (char& ch : v)
          if (ch == '_') ch = ' ';
        f[l.substr(0, c)] = v;
      }
    answers.push_back(f);
    lines.clear();
  };
  size_t p = 0;
  bool started = false;
  while (p < out.size()) {
    size_t e = out.find('\n', p);
    if (e == std::string::npos) e = out.size();
    const std::string l = out.substr(p, e - p);
    p = e + 1;
    if (l.rfind(mark, 0) == 0) {
      if (started) answer();
      started = true;
      EXPECT_EQ(l.substr(mark.size()), adrs.at(answers.size()));
      continue;
    }
    if (!l.empty()) lines.push_back(l);
  }
  if (started) answer();
  EXPECT_EQ(answers.size(), adrs.size());
  answers.resize(adrs.size());
  return answers;
}

class NodeLookupOracle : public test::AppBoxUi, public test::FidoDirScope {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
    enter();
    resetnodelookup();
  }
  void TearDown() override
  {
    resetnodelookup();
    AppBoxUi::TearDown();
  }
};

TEST_F(NodeLookupOracle, AgreesWithCrashgetnode)
{
  if (!onpath("crashgetnode") || !onpath("crashlist")) GTEST_SKIP() << "crashmail is not installed";
  const std::string dir = (root / "FIDO").string();
  int rc = 0;
  run(std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/nodelist/nodediff_gen.py' '" + dir + "' 3000 0.05 77", rc);
  ASSERT_EQ(rc, 0);
  spit(root / "FIDO" / "cmnodelist.prefs", "NODELIST.045 2\n");
  run("cd '" + dir + "' && crashlist . >/dev/null 2>&1", rc);
  ASSERT_EQ(rc, 0);
  defaultzone = 2;
  TNodeListItem it = item("NODELIST.###", nlNodelist, 2);
  it.fnumber = 45;
  nodelist->add(it);
  ASSERT_TRUE(build().ok);
  opennodeindex(fido("NODELIST.IDX").string());
  ASSERT_TRUE(nodelist->fopen);
  // The listed addresses, from the list itself.
  std::vector<std::string> listed;
  {
    const std::string list = slurp(fido("NODELIST.045"));
    int zone = 0, net = 0;
    size_t p = 0;
    while (p < list.size()) {
      size_t e = list.find("\r\n", p);
      if (e == std::string::npos) break;
      const std::string l = list.substr(p, e - p);
      p = e + 2;
      if (l.empty() || l[0] == ';') continue;
      const std::string kw = l.substr(0, l.find(','));
      const int nr = std::atoi(l.substr(kw.size() + 1).c_str());
      if (kw == "Zone") zone = net = nr;
      else if (kw == "Region" || kw == "Host") net = nr;
      else listed.push_back(std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(nr));
    }
  }
  ASSERT_GT(listed.size(), 2000u);
  std::mt19937 rng(20261215);
  int hits = 0, down = 0;
  std::vector<std::string> adrs;
  for (int i = 0; i < 500; ++i) {
    if (rng() % 10 < 7) {
      adrs.push_back(listed[rng() % listed.size()]);
    } else {
      adrs.push_back(std::to_string(1 + rng() % 4) + ":" + std::to_string(100 + rng() % 300) + "/" +
                     std::to_string(rng() % 60));
    }
  }
  const auto answers = crashgetnode(adrs, dir);
  keepnodeindexopen();
  for (size_t i = 0; i < adrs.size(); ++i) {
    const std::string& adr = adrs[i];
    SCOPED_TRACE(adr);
    const auto& theirs = answers[i];
    nodeinfo ni;
    getnodeinfo(adr, ni, 1);
    // crashmail leaves "Down" nodes out of its index: not reachable. We
    // list them with their keyword.
    if (ni.found && ni.status == "Down") {
      EXPECT_TRUE(theirs.empty());
      ++down;
      continue;
    }
    ASSERT_EQ(ni.found, !theirs.empty());
    if (!ni.found) continue;
    ++hits;
    EXPECT_EQ(ni.boxname, theirs.at("Name"));
    EXPECT_EQ(ni.standort, theirs.at("Location"));
    EXPECT_EQ(ni.sysop, theirs.at("Sysop"));
    EXPECT_EQ(ni.telefon, theirs.at("Phone"));
  }
  keepnodeindexclosed();
  EXPECT_GT(hits, 250);
  EXPECT_GT(down, 0);
}

}  // namespace
}  // namespace dunrik
