# Batches ("unity" builds). A library's or test program's sources are compiled
# a few at a time: one generated source per batch includes them one after the
# other, so the headers they share (the C++ library, GoogleTest, xbase/table.h,
# core/screen_kit.h) are parsed once per batch instead of once per file, and
# the inline code they share is compiled once per batch.
#
# Which files share a batch is fixed by their names alone, so that a new .cpp
# changes one batch, not all that follow it: in name order, a file starts a new
# batch when the hash of its name says so (about one in TORVA_BATCH_SIZE) or
# when the batch already holds twice that many. An edit of one file rebuilds
# its batch, a few files.
#
# The generated sources include the files by their path under the source root,
# so their text and compile lines are the same in every checkout and the
# shared compiler cache serves them across worktrees.
#
# A file that cannot share a unit with its neighbours (a name in its anonymous
# namespace or a static function that another file of the batch also has, a
# macro or `using` that changes what follows, a class with a member of an
# anonymous-namespace type, which GCC warns of in an included file) is taken
# out: name it after ALONE in its folder's CMakeLists.txt (torva_library,
# torva_tests or torva_batches), or rename the clashing helper. Such a batch
# still builds (batch_compile.sh below), with a message that names the batch
# source (build/<folder>/batches/<target>/...) and the clashing file. Configure
# with -DTORVA_BATCHES=OFF to compile every file on its own.
option(TORVA_BATCHES "Compile each library's and test program's sources in small batches" ON)
set(TORVA_BATCH_SIZE 4 CACHE STRING "Mean number of sources in a batch of a library")
# A test program's sources spend most of their compile time in what they share
# (GoogleTest's and the fixtures' templates), little in their own code: larger
# batches there.
set(TORVA_TEST_BATCH_SIZE 12 CACHE STRING "Mean number of sources in a batch of a test program")
# A batch that does not compile as one unit after all (a new file that clashes
# with its neighbours) is compiled file by file instead, with a message naming
# it: see batch_compile.sh.
if(TORVA_BATCHES)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/batch_compile.sh ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# Precompiled headers. Every library unit starts by parsing the same C++
# library headers: they are parsed once into a precompiled header that the
# units of the libraries and programs load instead (see
# torva_precompiled_headers() at the end of the top CMakeLists.txt). Only the
# C++ library goes in, never a header of ours, so no folder sees another's
# names. The test programs parse their headers themselves: measured on 2 cores,
# their units took longer with GoogleTest precompiled than without it.
# Configure with -DTORVA_PCH=OFF to compile without it (a file that forgets an
# #include then shows it). Off by default in Release (the benchmarks' build):
# there, with a precompiled header, GCC 12 reports its known false
# -Wstringop-overflow and -Warray-bounds inside std::string's code inlined
# into ours, which it keeps quiet about when the headers are parsed.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(torva_pch_default OFF)
else()
  set(torva_pch_default ON)
endif()
option(TORVA_PCH "Precompile the C++ library's headers once for the libraries and programs"
  ${torva_pch_default})
set(TORVA_PCH_HEADERS
  <algorithm> <array> <cctype> <cerrno> <charconv> <chrono> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <ctime> <deque> <filesystem> <fstream> <functional> <iterator> <map>
  <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread>
  <unordered_map> <utility> <vector>)

# torva_batches(TARGET [SIZE n] [ALONE file.cpp...])
# Replaces the target's .cpp sources of its own folder by batches of them,
# about SIZE (TORVA_BATCH_SIZE unless given) sources a batch.
function(torva_batches target)
  cmake_parse_arguments(ARG "" "SIZE" "ALONE" ${ARGN})
  set(size ${TORVA_BATCH_SIZE})
  if(ARG_SIZE)
    set(size ${ARG_SIZE})
  endif()
  if(NOT TORVA_BATCHES)
    return()
  endif()
  get_target_property(all_sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(alone)
  foreach(name IN LISTS ARG_ALONE)
    list(APPEND alone ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  # Every .cpp of the target's own, ALONE ones too: they still count where the
  # batches are cut, so taking a file out of its batch leaves the others as
  # they were.
  set(files)
  set(candidates)
  foreach(src IN LISTS all_sources)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${target_dir}/${src})
    endif()
    # Only the target's own sources: not a file generated under the build
    # directory (a test program's paths), even when that directory lies in
    # the source tree, since it holds this checkout's paths.
    string(FIND ${src} "${CMAKE_SOURCE_DIR}/" at)
    string(FIND ${src} "${CMAKE_BINARY_DIR}/" in_build)
    if(src MATCHES "\\.cpp$" AND at EQUAL 0 AND NOT in_build EQUAL 0)
      list(APPEND files ${src})
      if(NOT src IN_LIST alone)
        list(APPEND candidates ${src})
      endif()
    endif()
  endforeach()
  list(SORT files)
  math(EXPR cap "${size} * 2")
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/batches/${target})
  set(batches)
  set(members)
  set(count 0)
  foreach(src IN LISTS files)
    get_filename_component(stem ${src} NAME_WE)
    string(MD5 hash ${stem})
    string(SUBSTRING ${hash} 0 4 hash)
    math(EXPR cut "0x${hash} % ${size}")
    if(count GREATER 0 AND (cut EQUAL 0 OR NOT count LESS cap))
      _torva_write_batch()
    endif()
    math(EXPR count "${count} + 1")
    if(src IN_LIST candidates)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      if(NOT members)
        set(first ${stem})
      endif()
      list(APPEND members ${rel})
    endif()
  endforeach()
  _torva_write_batch()
  # The files stay in the target (for editors and the compile database's
  # neighbours) but are compiled only through their batch.
  set_source_files_properties(${candidates} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
endfunction()

# One batch source from `members` (paths under the source root), named after
# its first file; written only when its text changes, so a new configure
# rebuilds nothing.
macro(_torva_write_batch)
  if(members)
    set(text "// Made by cmake/Torva.cmake: these sources compiled as one unit.\n")
    foreach(member IN LISTS members)
      string(APPEND text "#include \"${member}\"\n")
    endforeach()
    set(batch ${batch_dir}/${first}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
    list(APPEND batches ${batch})
  endif()
  set(members)
  set(count 0)
endmacro()

# torva_library(NAME [DEPS lib...] [PUBLIC_LIBS lib...] [EXCLUDE file.cpp...] [ALONE file.cpp...]
#               [SIZE n])
# One static library per top folder: every .cpp of the folder (not below it),
# but those EXCLUDE names (a small unit the folder builds as a library of its
# own, for a program that must not link the whole folder), compiled in
# batches (about SIZE sources each; TORVA_BATCH_SIZE unless given) but those
# ALONE. A folder whose files share no helper names takes larger batches.
function(torva_library name)
  cmake_parse_arguments(ARG "" "SIZE" "DEPS;PUBLIC_LIBS;EXCLUDE;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    set(kind PUBLIC)
    add_library(torva_${name} STATIC ${sources})
    set(size ${TORVA_BATCH_SIZE})
    if(ARG_SIZE)
      set(size ${ARG_SIZE})
    endif()
    torva_batches(torva_${name} SIZE ${size} ALONE ${ARG_ALONE})
  else()
    # A folder with headers only (or none yet) still gives a library to link.
    set(kind INTERFACE)
    add_library(torva_${name} INTERFACE)
  endif()
  target_include_directories(torva_${name} ${kind} ${CMAKE_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(torva_${name} ${kind} torva_${dep})
  endforeach()
  if(ARG_PUBLIC_LIBS)
    target_link_libraries(torva_${name} ${kind} ${ARG_PUBLIC_LIBS})
  endif()
endfunction()

# torva_tests(FOLDER [LIBS lib...] [ALONE file.cpp...])
# One test program per tests/ folder: every .cpp in it, GoogleTest, each test a
# CTest case; compiled in batches but those ALONE.
function(torva_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  # The paths of this checkout live in one generated source; the others name
  # them through functions, so their compile lines are alike in every checkout.
  set(paths ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(CONFIGURE OUTPUT ${paths} CONTENT [=[
extern "C" const char* torva_test_binary_dir() { return "${CMAKE_BINARY_DIR}"; }
extern "C" const char* torva_test_data_dir() { return "${CMAKE_SOURCE_DIR}/tests/data"; }
]=])
  add_executable(${target} ${sources} ${paths})
  torva_batches(${target} SIZE ${TORVA_TEST_BATCH_SIZE} ALONE ${ARG_ALONE})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${target} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/test_paths.h
    ${TORVA_TEST_OPTIMIZE})
  target_compile_definitions(${target} PRIVATE
    "TORVA_TEST_DATA=torva_test_data_dir()"
    "TORVA_BINARY_DIR=torva_test_binary_dir()")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()

# torva_precompiled_headers(): gives every C++ target made so far under the
# source tree but the test programs the libraries' precompiled header. A target
# whose compile flags would make GCC refuse it (the terminal back end's, with
# ncurses' feature macros) keeps parsing for itself. Called once, after every
# folder is added.
function(torva_precompiled_headers)
  if(NOT TORVA_PCH)
    return()
  endif()
  set(dummy ${CMAKE_BINARY_DIR}/torva_pch.cpp)
  file(CONFIGURE OUTPUT ${dummy} CONTENT "// The unit the shared precompiled header is made for.\n")
  add_library(torva_pch_lib OBJECT ${dummy})
  target_precompile_headers(torva_pch_lib PRIVATE ${TORVA_PCH_HEADERS})
  set(targets)
  _torva_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE|SHARED_LIBRARY)$"
       OR t MATCHES "^(torva_pch_lib|torva_console|test_.*)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources)
      target_precompile_headers(${t} REUSE_FROM torva_pch_lib)
    endif()
  endforeach()
endfunction()

function(_torva_targets dir out)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    _torva_targets(${sub} below)
    list(APPEND here ${below})
  endforeach()
  set(${out} ${here} PARENT_SCOPE)
endfunction()
