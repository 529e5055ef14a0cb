# Native Linux build of the portable core: configuration and diagnostics, with
# their unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, or,
# with TRELLIUM_FUZZ, the libFuzzer harnesses (clang).
option(TRELLIUM_FUZZ "Build the fuzz harnesses instead of the unit tests" OFF)

find_package(PkgConfig REQUIRED)
pkg_check_modules(YAML_CPP REQUIRED IMPORTED_TARGET yaml-cpp)

if(TRELLIUM_FUZZ)
  # libstdc++ 12 hides std::expected from clang, which reports an older
  # concepts level although it compiles what <expected> needs.
  set(sanitizers -fsanitize=fuzzer-no-link,address,undefined)
  add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L)
else()
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
add_compile_options(-g -O1 -fno-omit-frame-pointer -Wall -Wextra -Werror=unused-result ${sanitizers})
add_link_options(${sanitizers})

# The modules whose code needs no <windows.h>, each its own library as in the
# Windows build.
set(TRELLIUM_NATIVE_MODULES diagnostics os config)
trellium_add_module_libraries("_win" ${TRELLIUM_NATIVE_MODULES})
target_link_libraries(trellium_config PUBLIC PkgConfig::YAML_CPP)

if(TRELLIUM_FUZZ)
  file(GLOB fuzzers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/fuzz/*_fuzzer.cc")
  foreach(fuzzer IN LISTS fuzzers)
    get_filename_component(name "${fuzzer}" NAME_WE)
    add_executable(${name} "${fuzzer}")
    target_link_libraries(${name} PRIVATE trellium_config)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
  return()
endif()

if(NOT BUILD_TESTING)
  return()
endif()
find_package(GTest REQUIRED)
foreach(module IN LISTS TRELLIUM_NATIVE_MODULES)
  trellium_module_tests(tests ${module} OFF)
  if(tests)
    add_executable(native_${module}_tests ${tests})
    target_link_libraries(native_${module}_tests PRIVATE trellium_${module} GTest::gtest GTest::gtest_main)
    target_include_directories(native_${module}_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    add_test(NAME native.${module} COMMAND native_${module}_tests)
    set_tests_properties(native.${module} PROPERTIES LABELS unit
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  endif()
endforeach()

# Modules include only the modules their links reach (cmake/modules.cmake).
find_program(PYTHON3 NAMES python3 REQUIRED)
trellium_module_graph_arguments(module_graph)
add_test(NAME native.module_layers
  COMMAND "${PYTHON3}" "${PROJECT_SOURCE_DIR}/tests/layers/check_module_layers.py" "${TRELLIUM_SRC}" ${module_graph})
