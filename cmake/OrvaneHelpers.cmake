# orvane_add_test(<name> LABEL <subsystem> SOURCES <files...> LIBS <targets...>
#                 [TIMEOUT <seconds>] [COST <seconds>] [RUNNER <program>...]
#                 [WINDOWS])
# One Qt Test executable run by CTest under its subsystem's label; RUNNER
# starts it (e.g. tests/support/with-keyring for a private secret store).
# Several runners chain: each runs the next with the test. WINDOWS shows the
# test's windows on an X display of its own (tests/support/with-xvfb), as a
# user meets them; other tests draw off screen. COST is about how long the
# test runs: CTest starts the longest first, so that a parallel run of a
# fresh build does not end with one long test running alone.
# The test programs' own compile options, shared with their precompiled
# header (a precompiled header serves only compilations with its options).
function(orvane_test_compile_options target)
  # The test programs' own code (the code under test is built as usual) needs
  # no -O2 and no full debug information: line tables name a failing line,
  # and this halves the time of the largest compilations of the build.
  # Instrumented for the sanitizers it is compiled without optimisation:
  # that takes half the time of -O1 there, and the tests' own code only
  # drives and waits.
  if(ENABLE_SANITIZERS)
    target_compile_options(${target} PRIVATE -O0 -g1)
  else()
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
  target_compile_definitions(${target} PRIVATE
    ORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVANE_BIN_DIR="${ORVANE_BIN_DIR}"
    ORVANE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

option(ORVANE_TEST_PCH "Share one precompiled header of Qt among the test programs" ON)

function(orvane_add_test name)
  cmake_parse_arguments(T "WINDOWS" "LABEL;TIMEOUT;COST" "SOURCES;LIBS;RUNNER" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "orvane_add_test(${name}) needs a LABEL")
  endif()
  if(NOT T_SOURCES)
    set(T_SOURCES ${name}.cpp)
  endif()
  # Tests sit next to the programs: the application directory of a test is
  # then the viewer's, with language/ and inbandreg beside it.
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  orvane_test_compile_options(${name})
  # Most of a test program's compilation is Qt's headers: they are compiled
  # once, for every test program, with the tests' options. Only the class
  # libraries go in, whose headers no QT_*_LIB definition changes (Qt
  # Test's do: it stays out).
  if(ORVANE_TEST_PCH)
    if(NOT TARGET orvane_test_pch)
      file(WRITE ${CMAKE_BINARY_DIR}/orvane_test_pch.cpp "// The test programs' precompiled header is built with this.\n")
      add_library(orvane_test_pch OBJECT ${CMAKE_BINARY_DIR}/orvane_test_pch.cpp)
      # Qt's headers without Qt's QT_*_LIB definitions: a test program may
      # add any of them, but one the header was made with must be there.
      target_include_directories(orvane_test_pch SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt5::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:Qt5::Network,INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(orvane_test_pch PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
      set_target_properties(orvane_test_pch PROPERTIES POSITION_INDEPENDENT_CODE ON
        AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
      orvane_test_compile_options(orvane_test_pch)
      target_precompile_headers(orvane_test_pch PRIVATE
        <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>)
    endif()
    target_precompile_headers(${name} REUSE_FROM orvane_test_pch)
    # The compilation of moc's output of the test's own headers is small:
    # loading the header would cost it more than it saves.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(T_WINDOWS)
    list(APPEND T_RUNNER ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb)
  endif()
  if(T_RUNNER)
    add_test(NAME ${name} COMMAND ${T_RUNNER} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
endfunction()

# orvane_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> [CORPUS dir])
# A libFuzzer target; with ENABLE_FUZZING it also runs for a few seconds in
# the test suite under the given label.
function(orvane_add_fuzzer name)
  cmake_parse_arguments(F "" "LABEL;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT ENABLE_FUZZING)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(fuzzers ${name})
  if(F_LABEL)
    set(corpus_args)
    if(F_CORPUS)
      set(corpus_args ${F_CORPUS})
    endif()
    add_test(NAME ${name} COMMAND ${name} -max_total_time=10 -rss_limit_mb=2048 ${corpus_args})
    set_tests_properties(${name} PROPERTIES LABELS ${F_LABEL} TIMEOUT 120)
  endif()
endfunction()

# All fuzz targets hang off one target so that a fuzz build can build just them.
if(NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()
