// Engine errors, the internal-error hook, I/O errors and the trace.
#include "db_testutil.h"

namespace dunrik {


TEST_F(DbTest, InternalErrorWithAndWithoutHook)
{
  std::vector<std::string> order;
  db_console_hook.install([&](std::string_view s) { order.push_back("console:" + std::string(s)); });
  EXPECT_THROW(dbinterr("x"), DbError);
  EXPECT_EQ(order, (std::vector<std::string>{"console:\n", "console:<DB> interner Fehler: x\n"}));
  order.clear();
  dbinterrproc.install([&] { order.push_back("hook"); });
  try {
    dbinterr("Skip at BOF");
  } catch (const DbError& e) {
    order.push_back(e.what());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"console:\n", "console:<DB> interner Fehler: Skip at BOF\n", "hook",
                                             "DB Error: Skip at BOF"}));
}

TEST_F(DbTest, IoErrorOfAMissingTable)
{
  DB db = reinterpret_cast<DB>(1);
  try {
    dbopen(db, path("MISSING"), 0);
    ADD_FAILURE();
  } catch (const DbIoError& e) {
    EXPECT_STREQ(e.what(), "<DB> I/O-Fehler 2");
  }
  EXPECT_EQ(db, nullptr);
  EXPECT_EQ(dbioerror(), 2);
}

TEST_F(DbTest, Trace)
{
  std::string p = one_record();
  DB db = nullptr;
  EXPECT_TRUE(trace.empty());
  dl = true;
  dbopen(db, p, dbFlagIndexed);
  dbclose(db);
  // The missing index file is built first (a walk in physical order).
  EXPECT_EQ(trace, (std::vector<std::string>{"DB \x94" "ffnen: " + p, "   .IX1 \x94" "ffnen..",
                                             "   " + p + " - GoTop", "   " + p + " - Skip(1)",
                                             "   " + p + " - Read(1)", "   " + p + " - Skip(1)",
                                             "   " + p + " - GoTop", "   " + p + " - Skip(1)",
                                             "   " + p + " - Read(1)", "   \x94" "ffnen erfolgreich",
                                             "DB schlie\xe1" "en: " + p, "   .IX1 schlie\xe1" "en..",
                                             "   schlie\xe1" "en erfolgreich"}));
}

TEST_F(DbTest, DefaultCallbackAndErrorHookTexts)
{
  dbIndexCRec r;
  r.percent = 7;
  r.count = 12;
  r.df = "USER";
  for (int c : {3, 4, 6, 7, 9, 11, 12}) {
    r.command = static_cast<uint8_t>(c);
    dbicproc(r);
  }
  EXPECT_EQ(console, "Index anlegen...\n  7 %\r\n... fertig.\nDatenbank \x81" "berarbeiten...\n"
                     "Datenbank packen...\nUSER.EB1 \x81" "berarbeiten...\n  7 %  /     12\r");
  r.command = 1;
  EXPECT_THROW(dbicproc(r), DbError);

  console.clear();
  db_getres2.install([](int nr, int line) { return std::to_string(nr) + "." + std::to_string(line); });
  dw_db_error();
  EXPECT_EQ(console, "161.1\n161.2\n161.3\n");
}

TEST_F(DbTest, RepairEndsTheProgram)
{
  std::string p = one_record();
  DB db = nullptr;
  std::filesystem::resize_file(p + ".DB1", fsize(p + ".DB1") + 10);
  resetdatabasehooks();
  db_console_hook.install([](std::string_view) {});
  EXPECT_EXIT(dbopen(db, p, 0), ::testing::ExitedWithCode(1), "");
}

}  // namespace dunrik
