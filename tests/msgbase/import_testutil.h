// What the import's fault and crash tests do between runs: close the base
// whatever state a failure left it in, and open it again as the program's
// next start does.
#pragma once

#include <gtest/gtest.h>

#include <exception>

#include "database/database.h"
#include "database/dberror.h"
#include "../database/dboutputfake.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"

namespace dunrik::test {

// Thrown by the tests' database output in place of ending the process.
using DbExit = dunrik::DbExit;

// Closes the stores and the five main tables; errors of a damaged table
// are left to the next open.
inline void closemainbases()
{
  closeablage();
  for (DB* d : {&mbase, &ubase, &bbase, &bezbase, &mimebase}) try {
      if (*d) dbclose(*d);
    } catch (const std::exception&) {
    }
}

// Opens the base as a start does: each table that needs a repair ends one
// start, so the open is tried again (at most twelve times).
inline void reopenmainbases()
{
  resetmsgbaseschema();
  resetstore();
  installmsgbasehooks();
  for (int tries = 0;; ++tries) {
    try {
      opendatabases();
      break;
    } catch (const DbExit&) {
      closemainbases();
      ASSERT_LT(tries, 12);
    }
  }
  getfieldnumbers();
  getablsizes();
}

}  // namespace dunrik::test
