// The group, system, pseudonym and MIME-type dialogs of the list selector,
// typed through on the headless screen: what reaches the tables, and the
// refusals.
#include "config/lists/listdialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"
#include "config_fixture.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "servers_fixture.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;
using Keys = std::vector<taste>;

const taste ctrlenter{"\n", 1};

class ListDialogs : public test::ServersUi {
 protected:
  // The list typ in edit mode on keys; the screen rows at the wait before
  // key number at go to seen.
  void runlist(std::uint8_t typ, Keys keys, std::size_t at = 1000)
  {
    seen.clear();
    play(std::move(keys), [this, at] {
      if (next != at) return;
      for (int y = 1; y <= screenlines; ++y) seen.push_back(row(y));
    });
    unisel(typ, true, "");
    EXPECT_EQ(next, script.size());
  }
  static void addgroup(const std::string& name, int flags = 0, int hzeit = 30)
  {
    withtable("GRUPPEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "name", name);
      dbwriteint(d, "flags", flags);
      dbwriteint(d, "haltezeit", hzeit);
    });
  }
  static void addrow(const char* table, const std::vector<std::pair<const char*, std::string>>& fields)
  {
    withtable(table, [&](DB d) {
      dbappend(d);
      for (const auto& [f, v] : fields) dbwritestr(d, f, v);
    });
  }
  // The records of a table by the first index: field f of each.
  static std::vector<std::string> column(const char* table, const char* f)
  {
    std::vector<std::string> v;
    if (std::string(table) == "MIMETYP") {
      for (dbgotop(mimebase); !dbeof(mimebase); dbskip(mimebase, 1)) v.push_back(dbreadstr(mimebase, f));
      return v;
    }
    withtable(table, [&](DB d) {
      dbsetindex(d, 1);
      for (dbgotop(d); !dbeof(d); dbskip(d, 1)) v.push_back(dbreadstr(d, f));
    });
    return v;
  }
  // Field f of the record whose field key is value.
  static std::string field(const char* table, const char* key, const std::string& value, const char* f)
  {
    std::string r = "(none)";
    withtable(table, [&](DB d) {
      for (dbgotop(d); !dbeof(d); dbskip(d, 1))
        if (dbreadstr(d, key) == value) r = dbreadstr(d, f);
    });
    return r;
  }
  bool onscreen(const std::string& text) const
  {
    for (const std::string& r : seen)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> seen;
};

using Strings = std::vector<std::string>;

TEST_F(ListDialogs, NewGroupsTakeTheDefaultsAndRefuseATakenName)
{
  stdhaltezeit = 21;
  maxnetmsgs = 12345;
  addgroup("Netz", 1);
  // "talk" is new; "NETZ" exists in another case.
  runlist(kListGruppen, chars("n") + chars("Talk") + Keys{ctrlenter} + chars("n") + chars("NETZ") +
                            Keys{ctrlenter} + chars("o"));
  EXPECT_EQ(errors, std::vector<int>{910});
  EXPECT_EQ(column("GRUPPEN", "name"), (Strings{"Netz", "Talk"}));
  withtable("GRUPPEN", [](DB d) {
    dbseek(d, 1, "TALK");
    ASSERT_TRUE(dbfound());
    EXPECT_EQ(dbreadint(d, "haltezeit"), 21);
    EXPECT_EQ(dbreadint(d, "msglimit"), 12345);
    EXPECT_EQ(dbreadstr(d, "kopf"), "header");
    EXPECT_EQ(dbreadstr(d, "signatur"), "signatur");
    EXPECT_EQ(dbreadstr(d, "quotemsk"), "qbrett");
    EXPECT_EQ(dbreadint(d, "flags"), 0);
  });
}

TEST_F(ListDialogs, DeletingGroups)
{
  addgroup("Netz", 1);
  addgroup("Full");
  addgroup("Empty");
  std::int32_t full = 0;
  withtable("GRUPPEN", [&](DB d) {
    dbseek(d, 1, "FULL");
    full = dbreadint(d, "INT_NR");
  });
  dbappend(bbase);
  dbwritenstr(bbase, bb_brettname, "Aboard");
  dbwritenint(bbase, bb_gruppe, full);
  dbflush(bbase);
  struct Case {
    const char* what;
    Keys keys;  // the bar's way to the group
    std::vector<int> errors;
    Strings left;
  } const cases[] = {
      {"a built-in group", {}, {911}, {"Empty", "Full", "Netz"}},
      {"a group with a board", {keydown}, {912}, {"Empty", "Full", "Netz"}},
      {"an empty group, without a question", {}, {}, {"Full", "Netz"}},
  };
  // The list is by name: Empty, Full, Netz; the first case goes to Netz.
  runlist(kListGruppen, Keys{keydown, keydown} + chars("d") + chars("o"));
  EXPECT_EQ(errors, cases[0].errors);
  EXPECT_EQ(column("GRUPPEN", "name"), cases[0].left);
  for (std::size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(cases[i].what);
    errors.clear();
    runlist(kListGruppen, cases[i].keys + chars("d") + chars("o"));
    EXPECT_EQ(errors, cases[i].errors);
    EXPECT_EQ(column("GRUPPEN", "name"), cases[i].left);
  }
}

TEST_F(ListDialogs, HoldTimeKeysStayWithinTheirBounds)
{
  struct Case {
    int start;
    const char* key;
    int result;
  } const cases[] = {{9999, "+", 9999}, {9998, "+", 9999}, {0, "-", 0}, {1, "-", 0}, {30, "+", 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + c.key);
    withtable("GRUPPEN", [](DB d) {
      while (dbreccount(d) > 0) {
        dbgotop(d);
        dbdelete(d);
      }
    });
    addgroup("G", 0, c.start);
    runlist(kListGruppen, chars(c.key) + chars("o"));
    withtable("GRUPPEN", [&](DB d) {
      dbgotop(d);
      EXPECT_EQ(dbreadint(d, "haltezeit"), c.result);
    });
  }
}

TEST_F(ListDialogs, EditingAGroup)
{
  addgroup("Netz", 1);
  addgroup("Other");
  // The built-in group shows its name as text; its limit, hold time,
  // umlauts and reply style change.
  runlist(kListGruppen,
          chars("e") + chars("g") + chars("77") + Keys{keycr} + chars("12") + Keys{keycr} + chars("ASCII") + Keys{keycr} +
              chars("public") + Keys{ctrlenter} + chars("o"),
          3);
  EXPECT_TRUE(onscreen("Name     Netz"));
  withtable("GRUPPEN", [](DB d) {
    dbseek(d, 1, "NETZ");
    ASSERT_TRUE(dbfound());
    EXPECT_EQ(dbreadint(d, "msglimit"), 77);
    EXPECT_EQ(dbreadint(d, "haltezeit"), 12);
    EXPECT_EQ(dbreadint(d, "umlaute"), 1);
    EXPECT_EQ(dbreadint(d, "flags"), 1 | 4);
  });
  // Another group renamed to a taken name is not refused; the menu starts
  // on the entry chosen last.
  errors.clear();
  runlist(kListGruppen, Keys{keydown} + chars("e") + Keys{keycr} + chars("Netz") + Keys{ctrlenter} +
                            chars("o"));
  EXPECT_EQ(errors, std::vector<int>{});
  EXPECT_EQ(column("GRUPPEN", "name"), (Strings{"Netz", "Netz"}));
  // The Fido form rewrites the address.
  runlist(kListGruppen, chars("e") + chars("f") + chars("My origin") + Keys{keycr} + chars("2:240/5.1") +
                            Keys{ctrlenter} + chars("o"));
  withtable("GRUPPEN", [](DB d) {
    dbgotop(d);
    EXPECT_EQ(dbreadstr(d, "origin"), "My origin");
    EXPECT_EQ(dbreadstr(d, "adresse"), "2:240/5.1");
  });
  EXPECT_EQ(editgruppe_pos, 3);
}

TEST_F(ListDialogs, Systems)
{
  addrow("SYSTEME", {{"name", "SYSTEM"}});
  // A file server: its row shows F and P; the password is not shown.
  runlist(kListSysteme,
          chars("n") + chars("fs1") + Keys{keycr, keycr} + chars("fileserver") + Keys{keycr} + chars("secret") +
              Keys{ctrlenter} + chars("o"),
          23);
  EXPECT_FALSE(onscreen("secret"));
  EXPECT_TRUE(onscreen("******"));
  EXPECT_EQ(field("SYSTEME", "name", "FS1", "fs-name"), "FILESERVER");
  EXPECT_EQ(field("SYSTEME", "name", "FS1", "fs-passwd"), "secret");
  withtable("SYSTEME", [](DB d) {
    dbseek(d, 1, "FS1");
    EXPECT_EQ(dbreadint(d, "flags"), 1);
    EXPECT_EQ(dbreadint(d, "fs-typ"), 0);
  });
  // A UUCP file server gets its index file and converter.
  runlist(kListSysteme, chars("n") + chars("UU") + Keys{keycr, keycr} + chars("uucp-fileserver") + Keys{ctrlenter} +
                            chars("o"));
  EXPECT_EQ(field("SYSTEME", "name", "UU", "fs-name"), "UUCP-Fileserver");
  EXPECT_EQ(field("SYSTEME", "name", "UU", "fs-passwd"), "index");
  EXPECT_EQ(field("SYSTEME", "name", "UU", "ZBV1"), "cp $INFILE $OUTFILE");
  withtable("SYSTEME", [](DB d) {
    dbseek(d, 1, "UU");
    EXPECT_EQ(dbreadint(d, "fs-typ"), 3);
  });
  // The list is FS1, SYSTEM, UU; its row shows U.
  runlist(kListSysteme, chars("o"), 0);
  EXPECT_TRUE(onscreen(" FP FS1"));
  EXPECT_TRUE(onscreen(" U  UU"));
  // Edited into another file server: no longer a UUCP one.
  runlist(kListSysteme, Keys{keydown, keydown} + chars("e") + Keys{keycr, keycr} +
                            chars("FILESERVER") + Keys{ctrlenter} + chars("o"));
  withtable("SYSTEME", [](DB d) {
    dbseek(d, 1, "UU");
    EXPECT_EQ(dbreadint(d, "fs-typ"), 0);
    EXPECT_EQ(dbreadstr(d, "fs-name"), "FILESERVER");
  });
  // A taken name in another case is refused.
  runlist(kListSysteme, chars("n") + chars("system") + Keys{ctrlenter} + chars("o"));
  EXPECT_EQ(errors, std::vector<int>{913});
  EXPECT_EQ(column("SYSTEME", "name"), (Strings{"FS1", "SYSTEM", "UU"}));
}

TEST_F(ListDialogs, TheLastSystemStays)
{
  addrow("SYSTEME", {{"name", "SYSTEM"}});
  addrow("SYSTEME", {{"name", "ZWEI"}});
  realboxes = false;
  runlist(kListSysteme, Keys{keydown} + chars("d") + chars("y") + chars("d") + chars("o"));
  EXPECT_EQ(errors, std::vector<int>{914});
  EXPECT_EQ(column("SYSTEME", "name"), Strings{"SYSTEM"});
}

TEST_F(ListDialogs, Pseudonyms)
{
  smallnames = true;  // else only Z-Netz servers: names in capitals
  runlist(kListPseudos, chars("n") + chars("bob") + Keys{keycr} + chars("bob @ example.org") + Keys{keycr} +
                            chars("SRV") + Keys{ctrlenter} + chars("n") + chars("BOB") + Keys{ctrlenter} + chars("o"));
  EXPECT_EQ(errors, std::vector<int>{915});
  EXPECT_EQ(column("PSEUDOS", "kurzname"), Strings{"bob"});
  EXPECT_EQ(column("PSEUDOS", "langname"), Strings{"bob@example.org"});
  EXPECT_EQ(column("PSEUDOS", "pollbox"), Strings{"SRV"});
  // "@" cannot be typed into a short name; the last pseudonym is deleted.
  runlist(kListPseudos, chars("n") + chars("a@b") + Keys{ctrlenter} + chars("o"));
  EXPECT_EQ(column("PSEUDOS", "kurzname"), (Strings{"ab", "bob"}));
  runlist(kListPseudos, chars("d") + chars("y") + chars("d") + chars("y") + chars("o"));
  EXPECT_EQ(column("PSEUDOS", "kurzname"), Strings{});
}

TEST_F(ListDialogs, MimeTypes)
{
  while (dbreccount(mimebase) > 0) {
    dbgotop(mimebase);
    dbdelete(mimebase);
  }
  for (const auto& [t, e] : {std::pair{"*/*", ""}, std::pair{"image/gif", "gif"}}) {
    dbappend(mimebase);
    dbwritestr(mimebase, "typ", t);
    dbwritestr(mimebase, "extension", e);
  }
  dbflush(mimebase);
  struct Case {
    const char* what;
    Keys keys;
    std::vector<int> errors;
    Strings types;
  } const cases[] = {
      {"*/* cannot be edited", chars("e"), {935}, {"*/*", "image/gif"}},
      {"*/* cannot be deleted", chars("d"), {931}, {"*/*", "image/gif"}},
      {"neither type nor extension", chars("n") + Keys{ctrlenter} + chars("/x-foo") + Keys{ctrlenter}, {932},
       {"*/*", "/x-foo", "image/gif"}},
      {"a taken extension with a new type", chars("n") + chars("image/x-gif") + Keys{keycr} + chars("GIF") +
                                                Keys{ctrlenter},
       {934}, {"*/*", "/x-foo", "image/gif"}},
      {"a taken type", chars("n") + chars("IMAGE/GIF") + Keys{ctrlenter}, {934}, {"*/*", "/x-foo", "image/gif"}},
      {"application/ is shortened", chars("n") + chars("application/pdf") + Keys{keycr} + chars("PDF") +
                                        Keys{ctrlenter},
       {}, {"*/*", "/pdf", "/x-foo", "image/gif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    runlist(kListMimetyp, c.keys + chars("o"));
    EXPECT_EQ(errors, c.errors);
    Strings types = column("MIMETYP", "typ");
    EXPECT_EQ(types, c.types);
  }
  EXPECT_EQ(column("MIMETYP", "extension")[1], "pdf");
  // Editing an entry keeps its own type and extension.
  errors.clear();
  runlist(kListMimetyp, Keys{keydown} + chars("e") + Keys{keycr, keycr} + chars("sh") + Keys{ctrlenter} + chars("o"));
  EXPECT_EQ(errors, std::vector<int>{});
}

}  // namespace
}  // namespace dunrik
