# Header-only libraries reach the cross compiler through links to their own
# folders only: the whole system include folder would shadow MinGW's headers.
find_path(TRELLIUM_JSON_INCLUDE nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH
  DOC "Folder holding nlohmann/json.hpp")
find_path(TRELLIUM_TOML_INCLUDE toml++/toml.h NO_CMAKE_FIND_ROOT_PATH
  DOC "Folder holding toml++/toml.h")
if(NOT TRELLIUM_JSON_INCLUDE OR NOT TRELLIUM_TOML_INCLUDE)
  message(FATAL_ERROR "nlohmann/json and toml++ headers not found: run `make setup` (tools/setup.sh installs "
    "them), or set TRELLIUM_JSON_INCLUDE and TRELLIUM_TOML_INCLUDE")
endif()
set(shim_dir "${CMAKE_BINARY_DIR}/third_party_include")
file(MAKE_DIRECTORY "${shim_dir}")
foreach(header_folder IN ITEMS "${TRELLIUM_JSON_INCLUDE}/nlohmann" "${TRELLIUM_TOML_INCLUDE}/toml++")
  get_filename_component(folder "${header_folder}" NAME)
  if(NOT EXISTS "${shim_dir}/${folder}")
    file(CREATE_LINK "${header_folder}" "${shim_dir}/${folder}" SYMBOLIC)
  endif()
endforeach()
add_library(third_party_headers INTERFACE)
target_include_directories(third_party_headers SYSTEM INTERFACE "${shim_dir}")

# yaml-cpp built from source with the program; tools/setup.sh fetches Debian's.
set(TRELLIUM_YAML_CPP_SOURCE "${PROJECT_SOURCE_DIR}/build/third_party/yaml-cpp-src" CACHE PATH
  "Source folder of yaml-cpp")
if(NOT EXISTS "${TRELLIUM_YAML_CPP_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "yaml-cpp's source is not in ${TRELLIUM_YAML_CPP_SOURCE}: run `make setup` "
    "(tools/setup.sh fetches it), or set TRELLIUM_YAML_CPP_SOURCE")
endif()
set(YAML_CPP_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(YAML_CPP_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
set(YAML_CPP_BUILD_CONTRIB OFF CACHE BOOL "" FORCE)
set(YAML_BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
add_subdirectory("${TRELLIUM_YAML_CPP_SOURCE}" third_party/yaml-cpp EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(yaml-cpp PRIVATE -w -g1)

# GoogleTest built from source with the tests; tools/setup.sh installs Debian's.
if(BUILD_TESTING)
  set(TRELLIUM_GOOGLETEST_SOURCE "" CACHE PATH "Source folder of GoogleTest")
  if(NOT EXISTS "${TRELLIUM_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found: run `make setup` (tools/setup.sh installs them), "
      "or set TRELLIUM_GOOGLETEST_SOURCE, or BUILD_TESTING=OFF")
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${TRELLIUM_GOOGLETEST_SOURCE}" third_party/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
