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

option(ORVANE_TEST_PCH "Share precompiled Qt headers among the test programs" ON)

# Sets <out> to whether any of the targets links <wanted>, directly or
# through the libraries it links.
function(orvane_links_to out wanted)
  set(found FALSE)
  set(queue ${ARGN})
  set(seen)
  while(queue AND NOT found)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL wanted)
      set(found TRUE)
    elseif(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        get_target_property(type ${item} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(libs ${item} LINK_LIBRARIES)
          if(libs)
            list(APPEND queue ${libs})
          endif()
        endif()
        get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
        if(libs)
          list(APPEND queue ${libs})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# orvane_test_pch(<name> <Qt target>... <header>...): a precompiled header
# of Qt's module headers for the test programs, made once. It is made
# without Qt's QT_*_LIB definitions, which each test program sets
# differently and which Qt's class headers never read (Qt Test's do: it
# stays out). A program gets the widgets' header only when it links them,
# for that header makes qApp a QApplication.
function(orvane_test_pch name)
  if(TARGET ${name})
    return()
  endif()
  set(qt)
  set(headers)
  foreach(arg ${ARGN})
    if(arg MATCHES "^Qt5::")
      list(APPEND qt "$<TARGET_PROPERTY:${arg},INTERFACE_INCLUDE_DIRECTORIES>")
    else()
      list(APPEND headers ${arg})
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/${name}.cpp "// A test programs' precompiled header is built with this.\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/${name}.cpp)
  target_include_directories(${name} SYSTEM PRIVATE ${qt})
  target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  orvane_test_compile_options(${name})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

set(ORVANE_TEST_CLEANUP ${PROJECT_SOURCE_DIR}/tests/support/with-cleanup)

# What every test's environment has beside its own: the viewer's language
# follows the user's pick in the configuration folder, then the desktop's,
# and a test sees neither of the machine's. (A test that picks a language
# gives itself a folder of its own.)
function(orvane_test_environment name)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}" "LC_ALL=" "LC_MESSAGES=C")
endfunction()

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
  # once, for every test program, with the tests' options.
  if(ORVANE_TEST_PCH)
    orvane_links_to(widgets Qt5::Widgets ${T_LIBS})
    if(widgets)
      orvane_test_pch(orvane_test_pch_widgets Qt5::Widgets Qt5::Network
        <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>)
      target_precompile_headers(${name} REUSE_FROM orvane_test_pch_widgets)
    else()
      orvane_test_pch(orvane_test_pch_core Qt5::Network <QtCore/QtCore> <QtNetwork/QtNetwork>)
      target_precompile_headers(${name} REUSE_FROM orvane_test_pch_core)
    endif()
    # The compilation of moc's output of the test's own headers is small:
    # loading the header would cost it more than it saves.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(T_WINDOWS)
    list(APPEND T_RUNNER ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb)
  endif()
  # Whatever a test leaves running when it ends (its servers after a crash,
  # a web engine's helper processes) is stopped with it.
  add_test(NAME ${name} COMMAND ${ORVANE_TEST_CLEANUP} ${T_RUNNER} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Qt Test ends a test function after 5 minutes of its own accord; the
  # program's time-out is the one bound, whichever function spends it.
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${T_TIMEOUT}000")
  orvane_test_environment(${name})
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
