/*
 * Returns three paths unchanged from macros that the build must define as strings.
 */
#include "testpaths.h"

namespace dunrik::testpaths {

const char* testdata() { return DUNRIK_TESTPATH_DATA; }
const char* sourcedir() { return DUNRIK_TESTPATH_SOURCE; }
const char* binarydir() { return DUNRIK_TESTPATH_BINARY; }

}  // namespace dunrik::testpaths
