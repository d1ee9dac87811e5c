# SPDX-License-Identifier: Apache-2.0
# The CUPS filter's pieces, for the program and for the fuzz targets: libcups (found through
# cups-config, since Debian's libcups2-dev ships no pkg-config file) as colorphrase_libcups, and
# everything but main.cpp as colorphrase_cups_filter. Sets COLORPHRASE_CUPS_FOUND.
include(${CMAKE_CURRENT_LIST_DIR}/../common/CMakeLists.txt)
set(COLORPHRASE_CUPS_FOUND OFF)
find_program(COLORPHRASE_CUPS_CONFIG cups-config)
if(NOT COLORPHRASE_CUPS_CONFIG)
  message(STATUS "colorphrase-cups: cups-config not found; the CUPS filter is not built")
  return()
endif()
set(COLORPHRASE_CUPS_FOUND ON)

function(colorphrase_cups_query flag out)
  execute_process(COMMAND ${COLORPHRASE_CUPS_CONFIG} ${flag}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "colorphrase-cups: cups-config ${flag} failed")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

colorphrase_cups_query(--cflags cups_cflags)
colorphrase_cups_query(--libs cups_libs)
colorphrase_cups_query(--serverbin cups_serverbin)
colorphrase_cups_query(--datadir cups_datadir)
separate_arguments(cups_cflags UNIX_COMMAND "${cups_cflags}")
separate_arguments(cups_libs UNIX_COMMAND "${cups_libs}")

# libcups for the filter and for the tests that write and read raster.
add_library(colorphrase_libcups INTERFACE)
target_compile_options(colorphrase_libcups INTERFACE ${cups_cflags})
target_link_libraries(colorphrase_libcups INTERFACE ${cups_libs})
set(COLORPHRASE_CUPS_SERVERBIN "${cups_serverbin}" CACHE INTERNAL "CUPS server bin directory")
set(COLORPHRASE_CUPS_DATADIR "${cups_datadir}" CACHE INTERNAL "CUPS data directory")

file(GLOB cups_filter_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM cups_filter_sources ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
add_library(colorphrase_cups_filter STATIC ${cups_filter_sources})
target_include_directories(colorphrase_cups_filter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(colorphrase_cups_filter PUBLIC colorphrase_tool_support colorphrase_libcups)
