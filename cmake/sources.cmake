# Sources are found by name, so a new file needs no CMake change:
#   foo_win.cc / foo_posix.cc  only in the Windows / the native build
#   tests/unit/<module>/**/*_test.cc      portable unit tests (both builds)
#   tests/unit/<module>/**/*_win_test.cc  Windows-only unit tests

set(TRELLIUM_SRC "${PROJECT_SOURCE_DIR}/src")

# Lists the sources of the given module folders under src/, without the ones
# of the other platform. `platform_suffix_to_drop` is "_win" or "_posix".
function(trellium_module_sources out platform_suffix_to_drop)
  set(result "")
  foreach(module IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${TRELLIUM_SRC}/${module}/*.cc")
    list(FILTER found EXCLUDE REGEX "${platform_suffix_to_drop}\\.cc$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Lists the unit tests of one module folder under tests/unit/.
function(trellium_module_tests out module include_windows_only)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/unit/${module}/*_test.cc")
  if(NOT include_windows_only)
    list(FILTER found EXCLUDE REGEX "_win_test\\.cc$")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
