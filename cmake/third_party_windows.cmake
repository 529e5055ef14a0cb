# Header-only libraries reach the cross compiler through links to their own
# folders only: the whole system include folder would shadow MinGW's headers.
set(shim_dir "${CMAKE_BINARY_DIR}/third_party_include")
file(MAKE_DIRECTORY "${shim_dir}")
foreach(folder IN ITEMS nlohmann toml++)
  if(NOT EXISTS "${shim_dir}/${folder}")
    file(CREATE_LINK "/usr/include/${folder}" "${shim_dir}/${folder}" SYMBOLIC)
  endif()
endforeach()
add_library(third_party_headers INTERFACE)
target_include_directories(third_party_headers SYSTEM INTERFACE "${shim_dir}")

# yaml-cpp from Debian's source package, fetched by tools/setup.sh.
set(YAML_CPP_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(YAML_CPP_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
set(YAML_CPP_BUILD_CONTRIB OFF CACHE BOOL "" FORCE)
set(YAML_BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
add_subdirectory("${PROJECT_SOURCE_DIR}/build/third_party/yaml-cpp-src" third_party/yaml-cpp EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(yaml-cpp PRIVATE -w -g1)

# GoogleTest from the sources of Debian's googletest package.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest third_party/googletest EXCLUDE_FROM_ALL SYSTEM)
