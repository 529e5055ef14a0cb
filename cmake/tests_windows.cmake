# Every Windows test runs under Wine in the test run's own prefix, made fresh by
# the first test and shut down by the last.
set(wine_prefix "${CMAKE_BINARY_DIR}/wine-prefix")
set(wine_env
  "WINEPREFIX=${wine_prefix}"
  "WINEDLLOVERRIDES=mscoree,mshtml="
  "WINEDEBUG=-all"
  "TRELLIUM_BIN=${TRELLIUM_BIN}"
  "TRELLIUM_SOURCE=${PROJECT_SOURCE_DIR}")

add_test(NAME wine.prefix COMMAND "${PROJECT_SOURCE_DIR}/tools/wine/prefix.sh" fresh "${wine_prefix}")
add_test(NAME wine.shutdown COMMAND "${PROJECT_SOURCE_DIR}/tools/wine/prefix.sh" shutdown "${wine_prefix}")
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_env}")
set_tests_properties(wine.shutdown PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${wine_env}")

file(GLOB unit_modules LIST_DIRECTORIES true RELATIVE "${PROJECT_SOURCE_DIR}/tests/unit"
  "${PROJECT_SOURCE_DIR}/tests/unit/*")
foreach(module IN LISTS unit_modules)
  trellium_module_tests(tests ${module} ON)
  if(NOT tests)
    continue()
  endif()
  add_executable(win_${module}_tests ${tests})
  target_link_libraries(win_${module}_tests PRIVATE trellium_core GTest::gtest GTest::gtest_main)
  target_include_directories(win_${module}_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  add_dependencies(win_${module}_tests tolvane_stand_in)
  add_test(NAME windows.${module} COMMAND win_${module}_tests)
  set_tests_properties(windows.${module} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_env}")
endforeach()

# Small Windows programs that the end-to-end tests use as helpers.
file(GLOB helper_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/e2e/helpers/*.cc")
foreach(helper IN LISTS helper_sources)
  get_filename_component(name "${helper}" NAME_WE)
  add_executable(${name} "${helper}")
  target_link_options(${name} PRIVATE -municode)
  target_link_libraries(${name} PRIVATE advapi32)
  add_dependencies(trellium ${name})
endforeach()

# End-to-end tests: trellium.exe under Wine, as a user or the service manager
# runs it. They share the prefix's service database, so they run one at a time.
file(GLOB e2e_tests CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/e2e/test_*.py")
find_program(PYTHON3 NAMES python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
foreach(test IN LISTS e2e_tests)
  get_filename_component(name "${test}" NAME_WE)
  string(REGEX REPLACE "^test_" "" name "${name}")
  add_test(NAME e2e.${name} COMMAND "${PYTHON3}" -m unittest -v "${test}"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/tests/e2e")
  set_tests_properties(e2e.${name} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_services
    ENVIRONMENT "${wine_env}" TIMEOUT 600)
endforeach()
