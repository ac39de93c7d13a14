# Builds one static library dunrik_<folder> per line of cmake/layers.txt
# whose folder exists under src/, linked to the libraries of its direct
# dependencies (cmake/layertable.cmake reads the table). dunrik_core is
# every library together (for the tests, the benchmarks and the
# executable). src/main/main.cpp is the program entry and stays out of the
# libraries.
include(${CMAKE_CURRENT_LIST_DIR}/layertable.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/pch.cmake)
dunrik_layer_table(${CMAKE_SOURCE_DIR}/cmake/layers.txt ${CMAKE_SOURCE_DIR}/src)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
set(DUNRIK_LAYER_TARGETS)
foreach(folder ${DUNRIK_LAYER_FOLDERS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/src/main/main\\.cpp$")
  set(target dunrik_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    dunrik_pch(${target})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR}/src)
  foreach(dep ${DUNRIK_LAYER_LINKS_${folder}})
    target_link_libraries(${target} ${scope} dunrik_${dep})
  endforeach()
  list(APPEND DUNRIK_LAYER_TARGETS ${target})
endforeach()

add_library(dunrik_core INTERFACE)
target_link_libraries(dunrik_core INTERFACE ${DUNRIK_LAYER_TARGETS})
