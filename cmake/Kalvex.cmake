# Helpers shared by every subsystem's CMakeLists.txt.

include(GoogleTest)

# The limits of one test case, in seconds: of any case, and of the long ones
# (kvx_test's LONG); both hold under the sanitizers on a busy machine.
set(KVX_TEST_CASE_TIMEOUT 600)
set(KVX_TEST_LONG_TIMEOUT 2400)

# A platform stand-in library (framework, win, data, host): one shared library,
# default visibility, so a process has one registry, one drawing and one UI driver.
function(kvx_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${A_INCLUDES})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# A library compiled into the deliverables that use it (the shared foundation,
# the table model): static, position-independent and hidden like the
# deliverables it joins, so each keeps its own copy.
function(kvx_static_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${A_INCLUDES})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# A deliverable library of the system: a shared library that exports only what
# it marks for export and is found by the others at run time through dlopen.
function(kvx_deliverable name)
  cmake_parse_arguments(A "" "OUTPUT_NAME" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  # A deliverable must not leave symbols for the loader to resolve later.
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# A test program: GoogleTest, output under build/tests, one CTest entry per
# case ("<program>.Suite.Case", labelled with the program's name), so that a
# limit holds one case and `ctest -j` spreads the cases of a program over the
# cores. LONG names the cases (regular expressions on "Suite.Case") that run
# far longer than the rest, the fault sweeps and the kill loops: they carry
# the label "long" too and a limit of their own, and start first so that
# none of them ends a run alone.
function(kvx_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES;DEPENDS;LONG" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  # The cases are listed when CTest starts, not at the build, so that a build
  # under the sanitizers runs no test program; at load the list may take long.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    TEST_PREFIX ${name}.
    NO_PRETTY_TYPES NO_PRETTY_VALUES
    TEST_LIST ${name}_cases)
  # Read by CTest after the list above: what each listed case runs with.
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties}"
    "foreach(case IN LISTS ${name}_cases)\n"
    "  set(limit ${KVX_TEST_CASE_TIMEOUT})\n"
    "  set(labels ${name})\n"
    "  set(cost 0)\n"
    "  foreach(pattern IN ITEMS")
  foreach(pattern IN LISTS A_LONG)
    file(APPEND "${properties}" " [==[${pattern}]==]")
  endforeach()
  file(APPEND "${properties}" ")\n"
    "    if(case MATCHES \"^${name}[.]\${pattern}$\")\n"
    "      set(limit ${KVX_TEST_LONG_TIMEOUT})\n"
    "      set(labels \"${name};long\")\n"
    "      set(cost 1000)\n"
    "    endif()\n"
    "  endforeach()\n"
    "  set_tests_properties(\"\${case}\" PROPERTIES\n"
    "    ENVIRONMENT [==[KVX_BUILD_DIR=${CMAKE_BINARY_DIR};KVX_SOURCE_DIR=${CMAKE_SOURCE_DIR}]==]\n"
    "    TIMEOUT \${limit} LABELS \"\${labels}\" COST \${cost})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties}")
endfunction()

# A Google Benchmark program under build/bench. CI builds them; it does not time them.
function(kvx_benchmark name)
  if(NOT KVX_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
