# vessa_subsystem(NAME [DEPS target...] [EXCLUDE folder...])
# Builds every .cpp of the subsystem folder into one static library named NAME.
# Headers are included from the repository root ("foundation/Text.h").
function(vessa_subsystem name)
  cmake_parse_arguments(arg "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Sub-folders that build libraries of their own.
  foreach(folder IN LISTS arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${arg_DEPS})
  endif()
endfunction()

# The test executables' precompiled header, built once by an empty library with their flags and reused by
# every one of them (reusing a test executable's would make the others wait for it to link). Qt demands
# position-independent code, so every test is compiled so and one header serves them all. Qt headers are
# left out: measured on a cold build, the time they saved in compiling was spent again in loading the
# larger header.
set(VESSA_TEST_OPTIONS -fPIC)
function(vessa_test_headers)
  if(TARGET test_headers)
    return()
  endif()
  add_library(test_headers STATIC ${PROJECT_SOURCE_DIR}/tests/PrecompiledHeaders.cpp)
  target_link_libraries(test_headers PRIVATE foundation GTest::gmock)
  target_compile_options(test_headers PRIVATE ${VESSA_TEST_OPTIONS})
  target_precompile_headers(test_headers PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <tests/Fixtures.h> <string> <vector> <memory> <cstring> <cstdint>)
endfunction()

# vessa_test_suite(SUBSYSTEM [LIBRARY target] [DEPS target...])
# One test executable per subsystem from tests/SUBSYSTEM/*.cpp, one CTest entry; it links the subsystem's
# library, or LIBRARY when given. Tests find tests/fixtures through tests/Fixtures.h at run time.
function(vessa_test_suite subsystem)
  cmake_parse_arguments(arg "" "LIBRARY" "DEPS" ${ARGN})
  if(NOT arg_LIBRARY)
    set(arg_LIBRARY ${subsystem})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${subsystem}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARY} ${arg_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VESSA_TEST_OPTIONS})
  vessa_test_headers()
  target_precompile_headers(${target} REUSE_FROM test_headers)
  add_test(NAME ${subsystem} COMMAND ${target})
endfunction()

# vessa_benchmark(SUBSYSTEM [WIDGETS] [NAME executable] [LIBRARY target] [DEPS target...])
# One Google Benchmark executable per subsystem from bench/SUBSYSTEM/*.cpp; never run by the tests.
# WIDGETS: the benchmarks run widgets, under bench/QtBenchMain.cpp's application.
function(vessa_benchmark subsystem)
  cmake_parse_arguments(arg "WIDGETS" "NAME;LIBRARY" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT arg_NAME)
    set(arg_NAME ${subsystem}_bench)
  endif()
  if(NOT arg_LIBRARY)
    set(arg_LIBRARY ${subsystem})
  endif()
  if(arg_WIDGETS)
    add_executable(${arg_NAME} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/QtBenchMain.cpp)
    target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARY} ${arg_DEPS} benchmark::benchmark Qt6::Widgets)
  else()
    add_executable(${arg_NAME} ${sources})
    target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARY} ${arg_DEPS} benchmark::benchmark_main)
  endif()
endfunction()
