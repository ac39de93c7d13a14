# Reads the table of layers (cmake/layers.txt) against a source tree: the
# one reading the build and the layer checks share.
#
# dunrik_layer_table(TABLE SRCDIR) sets, in the caller's scope,
#   DUNRIK_LAYER_FOLDERS        the folders of the table that exist under
#                               SRCDIR, in the table's order;
#   DUNRIK_LAYER_LINKS_<folder> the existing folders it links directly.
# A line for a folder that does not exist yet is skipped, and a dependency
# on such a folder opens nothing: it grants neither that folder nor what
# that folder's own line names. "*" names every existing folder above it.
# A dependency on an existing folder further down the table is an error.
#
# Run as a script it prints the reading, one "folder: links" line each:
#   cmake -DTABLE=cmake/layers.txt -DSRCDIR=src -P cmake/layertable.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(dunrik_layer_table table srcdir)
  file(STRINGS ${table} lines REGEX "^[a-z]+:")
  set(folders)
  foreach(line ${lines})
    string(REGEX MATCH "^([a-z]+):(.*)$" _ "${line}")
    set(folder ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" deps)
    if(NOT IS_DIRECTORY ${srcdir}/${folder})
      continue()
    endif()
    set(links)
    if(deps STREQUAL "*")
      set(links ${folders})
    else()
      separate_arguments(deps)
      foreach(dep ${deps})
        if(dep IN_LIST folders)
          list(APPEND links ${dep})
        elseif(IS_DIRECTORY ${srcdir}/${dep})
          message(FATAL_ERROR "${table}: ${folder} needs ${dep}, which comes later in the table")
        endif()
      endforeach()
    endif()
    set(DUNRIK_LAYER_LINKS_${folder} ${links} PARENT_SCOPE)
    list(APPEND folders ${folder})
  endforeach()
  set(DUNRIK_LAYER_FOLDERS ${folders} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  dunrik_layer_table(${TABLE} ${SRCDIR})
  foreach(folder ${DUNRIK_LAYER_FOLDERS})
    string(JOIN " " links ${DUNRIK_LAYER_LINKS_${folder}})
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${folder}: ${links}")
  endforeach()
endif()
