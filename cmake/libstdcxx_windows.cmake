# libstdc++ 12 defines type_info::operator== inline in C++23 (<typeinfo>),
# while its static library for MinGW keeps an out-of-line definition of the
# same function in tinfo.o for code built to older standards. Every object
# that compares type_info (std::make_shared does) emits the inline one, and
# tinfo.o comes with any use of RTTI, so the two meet in nearly every program
# and the linker refuses the pair. The programs link a copy of the library in
# which tinfo.o's definition is renamed away, and each program gets the
# inline one from an object of its own (libstdcxx/type_info_equality.cc), so
# the library's callers of the function find it there. Both compare the
# names; nothing changes but the duplicate.
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET} -print-file-name=libstdc++.a
  OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT IS_ABSOLUTE "${libstdcxx}" OR NOT EXISTS "${libstdcxx}")
  message(FATAL_ERROR "MinGW's libstdc++.a not found (the compiler says \"${libstdcxx}\"): run `make setup`")
endif()
find_program(TRELLIUM_MINGW_OBJCOPY NAMES x86_64-w64-mingw32-objcopy llvm-objcopy-19 llvm-objcopy objcopy REQUIRED)
find_program(TRELLIUM_MINGW_AR NAMES x86_64-w64-mingw32-ar llvm-ar-19 llvm-ar ar REQUIRED)
set(own_libstdcxx_dir "${CMAKE_BINARY_DIR}/libstdc++")
set(own_libstdcxx "${own_libstdcxx_dir}/libstdc++.a")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${libstdcxx}" "${CMAKE_CURRENT_LIST_FILE}")
if("${libstdcxx}" IS_NEWER_THAN "${own_libstdcxx}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${own_libstdcxx}")
  set(member_dir "${own_libstdcxx_dir}/tinfo")
  file(REMOVE_RECURSE "${own_libstdcxx_dir}")
  file(MAKE_DIRECTORY "${member_dir}")
  file(COPY_FILE "${libstdcxx}" "${own_libstdcxx}.partial")
  execute_process(COMMAND "${TRELLIUM_MINGW_AR}" x "${libstdcxx}" tinfo.o WORKING_DIRECTORY "${member_dir}"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${TRELLIUM_MINGW_OBJCOPY}"
    --redefine-sym _ZNKSt9type_infoeqERKS_=_ZNKSt9type_infoeqERKS__out_of_line_copy tinfo.o
    WORKING_DIRECTORY "${member_dir}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${TRELLIUM_MINGW_AR}" r "${own_libstdcxx}.partial" tinfo.o
    WORKING_DIRECTORY "${member_dir}" COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME "${own_libstdcxx}.partial" "${own_libstdcxx}")
endif()
# Searched before the compiler's own folders, by every program and DLL; named
# relative to the build folder, where the linker runs, so that no build path
# reaches the PDB.
file(RELATIVE_PATH own_libstdcxx_relative "${CMAKE_BINARY_DIR}" "${own_libstdcxx_dir}")
add_link_options("-L${own_libstdcxx_relative}")
add_library(type_info_equality OBJECT "${CMAKE_CURRENT_LIST_DIR}/libstdcxx/type_info_equality.cc")
link_libraries(type_info_equality)
