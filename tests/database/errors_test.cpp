// Engine errors, what an internal error tells the user, I/O errors and
// the trace.
#include "base/resource.h"
#include "db_testutil.h"
#include "../deathstyle.h"

namespace dunrik {


// An internal error: its console line, then the texts of the program's
// resource that tell the user what to do (not the markers of missing
// texts), then DbError.
TEST_F(DbTest, InternalErrorTellsTheUserThenRaises)
{
  openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
  std::string what;
  try {
    dbinterr("Skip at BOF");
  } catch (const DbError& e) {
    what = e.what();
  }
  closeresource();
  EXPECT_EQ(what, "DB Error: Skip at BOF");
  EXPECT_EQ(console, "\n<DB> interner Fehler: Skip at BOF\n"
                     "Interner Fehler in der Datenbank!\n"
                     "Bitte notieren Sie die Meldung oben und starten Sie das Programm neu.\n"
                     "Hilft das nicht, packen Sie die Datenbank oder spielen Sie eine Sicherung ein.\n");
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

TEST_F(DbTest, DefaultCallbackTexts)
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
}

TEST_F(DbTest, RepairEndsTheProgram)
{
  const dunrik::test::DeathStyle style;
  std::string p = one_record();
  DB db = nullptr;
  std::filesystem::resize_file(p + ".DB1", fsize(p + ".DB1") + 10);
  output.reset();  // the real program end
  EXPECT_EXIT(dbopen(db, p, 0), ::testing::ExitedWithCode(1), "");
}

}  // namespace dunrik
