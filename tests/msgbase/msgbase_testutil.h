// Shared set-up of the message-base tests: a private program directory
// with the eleven tables created and the five main tables open, the
// message base's hooks installed, boxes and debug lines captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/appservices.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/upcalls.h"
#include "msgbase/boxnettype.h"
#include "msgformat/nettype.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "../base/basefakes.h"

namespace dunrik {

class MsgbaseTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/dunrik_mb_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    savedown = ownpath;
    ownpath = dir + "/";
    resetall();  // the directory settings follow the program directory
    fakescreen().fehler_ = [this](const std::string& t) { errors.push_back(t); };
    fakescreen().tfehler_ = [this](const std::string& t, int) { errors.push_back(t); };
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
  }
  void TearDown() override
  {
    closeablage();
    closedatabases();
    ownpath = savedown;
    resetall();
    std::filesystem::remove_all(dir);
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  static std::string slurp(const std::string& p)
  {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static void spit(const std::string& p, const std::string& data, bool append = false)
  {
    std::ofstream f(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    f << data;
  }

  // Appends text to store ablage and a MSGS record pointing at it (body:
  // its last groesse bytes); returns the record number.
  int32_t addmsg(int ablage, const std::string& text, int32_t groesse, int32_t netztyp = 2)
  {
    const std::string p = path(afile(static_cast<uint8_t>(ablage)));
    const int32_t adr = std::filesystem::exists(p) ? static_cast<int32_t>(std::filesystem::file_size(p)) : 0;
    spit(p, text, true);
    return addrec(ablage, adr, static_cast<int32_t>(text.size()), groesse, netztyp);
  }
  int32_t addrec(int ablage, int32_t adr, int32_t msgsize, int32_t groesse, int32_t netztyp = 2)
  {
    dbappend(mbase);
    dbwritenint(mbase, mb_ablage, ablage);
    dbwritenint(mbase, mb_adresse, adr);
    dbwritenint(mbase, mb_msgsize, msgsize);
    dbwritenint(mbase, mb_groesse, groesse);
    dbwritenint(mbase, mb_netztyp, netztyp);
    dbwritenint(mbase, mb_typ, 'T');
    dbflush(mbase);
    return dbrecno(mbase);
  }

  std::string dir, savedown;
  std::vector<std::string> errors;
};

}  // namespace dunrik
