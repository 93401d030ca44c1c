# Targets compile their sources in batches, eight .cpp files included by one generated file: measured on the
# sanitizer build, a batch compiles in a third (tests) to two fifths (libraries) of the time its sources take
# one by one, as the headers are parsed and their inline code generated once per batch. Adding or removing a
# source regroups the later ones, so no two sources of a batched target may define the same file-local name:
# scripts/check-batches.py compiles each target's sources as one file to prove it. A source that cannot
# share is marked SKIP_UNITY_BUILD_INCLUSION; a target with many such sources has UNITY_BUILD OFF. VESSA_UNITY=OFF compiles every source on its own (for tools that read
# compile_commands.json per source).
option(VESSA_UNITY "Compile the sources of the libraries and tests in batches" ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
function(vessa_batched_sources)
  if(VESSA_UNITY)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()

# vessa_part_library(NAME SOURCES file... DEPS target...)
# A small library of some sources of the folder, for what needs only them (the fuzz targets, which then
# compile only these): the folder's library names it in SPLIT and links it, so the program links the same.
function(vessa_part_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM arg_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
  # Their sources declare no Qt objects: nothing to run moc over, nor an empty file of its output to compile.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# vessa_subsystem(NAME [DEPS target...] [EXCLUDE folder...] [SPLIT target...])
# Builds every .cpp of the subsystem folder into one static library named NAME, but for the sources of the
# SPLIT libraries (vessa_part_library), which it links.
# Headers are included from the repository root ("foundation/Text.h").
function(vessa_subsystem name)
  cmake_parse_arguments(arg "" "" "DEPS;EXCLUDE;SPLIT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Sub-folders that build libraries of their own.
  foreach(folder IN LISTS arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  foreach(part IN LISTS arg_SPLIT)
    get_target_property(part_sources ${part} SOURCES)
    list(REMOVE_ITEM sources ${part_sources})
    list(APPEND arg_DEPS ${part})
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

# The Qt headers most widget sources include, precompiled: measured on a cold sanitizer build, a widget
# source compiles about 2 s (a fifth) faster with them, test sources as much, while a source without widgets
# would only pay for loading them. Qt demands position-independent code: whatever reuses them is compiled so.
set(VESSA_WIDGET_HEADERS <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFileInfo> <QKeyEvent> <QLabel>
    <QLineEdit> <QList> <QPlainTextEdit> <QPointer> <QPushButton> <QString> <QStringList> <QVBoxLayout>
    <QWidget> <functional> <memory> <string> <vector>)

# vessa_widget_headers(TARGET...): the widget libraries reuse one precompiled header, built once by an
# empty library with their flags (reusing a library's own would make the others wait for it to build).
function(vessa_widget_headers)
  if(NOT TARGET widget_headers)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_library(widget_headers STATIC ${PROJECT_SOURCE_DIR}/tests/PrecompiledHeaders.cpp)
    target_link_libraries(widget_headers PRIVATE Qt6::Widgets)
    target_precompile_headers(widget_headers PRIVATE ${VESSA_WIDGET_HEADERS})
  endif()
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        target_precompile_headers(${target} REUSE_FROM widget_headers)
      endif()
    endif()
  endforeach()
endfunction()

# Test sources compile without optimisation: measured on test sources of the sanitizer build, that takes a
# tenth (a short source) to two fifths (a long one) off their compile time, while the tests spend their time
# in the libraries they test, which stay optimised.
set(VESSA_TEST_OPTIONS -fPIC -O0)

# The test executables' precompiled headers, built once each by an empty library with their flags: GoogleTest
# and the standard library for every test, the widget headers besides for the tests of widget libraries.
set(VESSA_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <tests/Fixtures.h> <string> <vector> <memory> <cstring>
    <cstdint>)
function(vessa_test_headers)
  if(TARGET test_headers)
    return()
  endif()
  add_library(test_headers STATIC ${PROJECT_SOURCE_DIR}/tests/PrecompiledHeaders.cpp)
  target_link_libraries(test_headers PRIVATE foundation GTest::gmock)
  target_compile_options(test_headers PRIVATE ${VESSA_TEST_OPTIONS})
  target_precompile_headers(test_headers PRIVATE ${VESSA_TEST_HEADERS})
  if(TARGET widget_headers)
    add_library(widget_test_headers STATIC ${PROJECT_SOURCE_DIR}/tests/PrecompiledHeaders.cpp)
    target_link_libraries(widget_test_headers PRIVATE foundation GTest::gmock Qt6::Widgets)
    target_compile_options(widget_test_headers PRIVATE ${VESSA_TEST_OPTIONS})
    target_precompile_headers(widget_test_headers PRIVATE ${VESSA_TEST_HEADERS} ${VESSA_WIDGET_HEADERS})
  endif()
endfunction()

# vessa_test_precompiled_headers(TARGET LIBRARY): the test executable reuses the test headers that suit the
# library it tests.
function(vessa_test_precompiled_headers target library)
  vessa_test_headers()
  set(headers test_headers)
  if(TARGET ${library})
    get_target_property(reused ${library} PRECOMPILE_HEADERS_REUSE_FROM)
    if(reused STREQUAL "widget_headers")
      set(headers widget_test_headers)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${headers})
endfunction()

# vessa_test_suite(SUBSYSTEM [LIBRARY target] [DEPS target...] [SEPARATE NAME FILTER])
# One test executable per subsystem from tests/SUBSYSTEM/*.cpp, one CTest entry; it links the subsystem's
# library, or LIBRARY when given. Tests find tests/fixtures through tests/Fixtures.h at run time.
# SEPARATE: the tests matching the Google Test FILTER run as a second CTest entry NAME, beside the rest, so
# that a long suite does not hold up a parallel run on its own.
function(vessa_test_suite subsystem)
  cmake_parse_arguments(arg "" "LIBRARY" "DEPS;SEPARATE" ${ARGN})
  if(NOT arg_LIBRARY)
    set(arg_LIBRARY ${subsystem})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${subsystem}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARY} ${arg_DEPS} GTest::gmock vessa_test_main)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VESSA_TEST_OPTIONS})
  vessa_test_precompiled_headers(${target} ${arg_LIBRARY})
  vessa_batched_sources(${target})
  if(arg_SEPARATE)
    list(GET arg_SEPARATE 0 separate_name)
    list(GET arg_SEPARATE 1 separate_filter)
    add_test(NAME ${subsystem} COMMAND ${target} --gtest_filter=-${separate_filter})
    add_test(NAME ${separate_name} COMMAND ${target} --gtest_filter=${separate_filter})
  else()
    add_test(NAME ${subsystem} COMMAND ${target})
  endif()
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
