# Precompiled headers for Clang builds (the test build of scripts/test):
# the standard and system headers most files include, and for the test
# binary the test framework. Half of a file's compile time was spent
# reading these again. GCC builds (scripts/run) compile without them, so a
# file that forgets an include it needs still fails there.
set(DUNRIK_PCH_HEADERS
  <algorithm> <array> <cerrno> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <ctime> <filesystem> <fstream> <functional> <map> <memory>
  <optional> <set> <sstream> <stdexcept> <string> <string_view>
  <unordered_map> <utility> <vector>
  <fcntl.h> <sys/stat.h> <unistd.h>)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(DUNRIK_PCH ON)
else()
  set(DUNRIK_PCH OFF)
endif()

# dunrik_pch(TARGET [FIRST]): TARGET compiles with the shared precompiled
# header, made by the first target that asks for it.
function(dunrik_pch target)
  if(NOT DUNRIK_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY DUNRIK_PCH_OWNER)
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${DUNRIK_PCH_HEADERS})
    set_property(GLOBAL PROPERTY DUNRIK_PCH_OWNER ${target})
  endif()
endfunction()
