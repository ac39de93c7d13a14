// A scratch program directory for the send benchmarks: every table of the
// message base, one ZConnect server "ZBOX" as the default server, and the
// real server-data routines of the composer. Removed with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/upcalls.h"
#include "base/settings.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgformat/nettype.h"
#include "newhome.h"
#include "send/dosend.h"

namespace dunrik::bench {

struct SendBenchBase {
  std::string dir;
  explicit SendBenchBase(const std::string& name)
  {
    std::string tmpl = "/tmp/dunrik_" + name + "_bench_XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    ownpath = dir + "/";
    std::filesystem::create_directories(dir + "/tmp");
    std::filesystem::permissions(dir + "/tmp", std::filesystem::perms::owner_all);
    temppath = dir + "/tmp/";
    std::filesystem::create_directories(dir + "/LOG");
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    getablsizes();
    addserver("ZBOX", nt_zconnect, "hans", "punkt", ".dunrik.test");
  }
  ~SendBenchBase()
  {
    closeablage();
    closedatabases();
    std::filesystem::remove_all(dir);
  }
  SendBenchBase(const SendBenchBase&) = delete;
  SendBenchBase& operator=(const SendBenchBase&) = delete;
};

}  // namespace dunrik::bench
