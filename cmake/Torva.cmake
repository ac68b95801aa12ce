# torva_library(NAME [DEPS lib...] [PUBLIC_LIBS lib...] [EXCLUDE file.cpp...])
# One static library per top folder: every .cpp of the folder (not below it),
# but those EXCLUDE names (a small unit the folder builds as a library of its
# own, for a program that must not link the whole folder).
function(torva_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    set(kind PUBLIC)
    add_library(torva_${name} STATIC ${sources})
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

# torva_tests(FOLDER [LIBS lib...])
# One test program per tests/ folder: every .cpp in it, GoogleTest, each test a
# CTest case.
function(torva_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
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
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${target} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/test_paths.h)
  target_compile_definitions(${target} PRIVATE
    "TORVA_TEST_DATA=torva_test_data_dir()"
    "TORVA_BINARY_DIR=torva_test_binary_dir()")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
