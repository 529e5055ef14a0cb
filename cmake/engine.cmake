# The engine is bound at load time through an import library made from the
# module definition; the stand-in engine exports the same two functions.
set(engine_def "${PROJECT_SOURCE_DIR}/engine/libtolvane.def")
set(import_lib "${CMAKE_BINARY_DIR}/engine/libtolvane.dll.a")
# dlltool names the library's symbols after the output path it is given, so
# it gets a bare name: no build folder reaches the program's PDB.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/engine")
add_custom_command(
  OUTPUT "${import_lib}"
  COMMAND ${CMAKE_DLLTOOL} -d "${engine_def}" -D libtolvane.dll -l libtolvane.dll.a
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/engine"
  DEPENDS "${engine_def}"
  VERBATIM)
add_custom_target(tolvane_import_lib DEPENDS "${import_lib}")
add_library(tolvane_import INTERFACE)
add_dependencies(tolvane_import tolvane_import_lib)
target_link_libraries(tolvane_import INTERFACE "${import_lib}")

file(GLOB stand_in_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/engine/stand_in/*.cc")
add_library(tolvane_stand_in SHARED ${stand_in_sources} "${engine_def}"
  "${PROJECT_SOURCE_DIR}/engine/stand_in/stand_in.rc")
target_link_libraries(tolvane_stand_in PRIVATE trellium_winapi)
set_target_properties(tolvane_stand_in PROPERTIES OUTPUT_NAME tolvane PREFIX lib
  ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/engine/stand_in")
