# The third-party notices of trellium.exe and the list of its components for the
# SBOM, written beside it from the copyright files and versions of the Debian
# packages it was built from (tools/release/notices.py). The release zip takes
# both from bin/; a build on a machine without those packages has neither.
find_program(PYTHON3 NAMES python3 NO_CMAKE_FIND_ROOT_PATH)
find_program(DPKG_QUERY NAMES dpkg-query NO_CMAKE_FIND_ROOT_PATH)
if(NOT PYTHON3 OR NOT DPKG_QUERY)
  message(STATUS "No python3 or dpkg-query: the third-party notices are not written, and the release zip "
    "cannot be packed from this build")
  return()
endif()
set(notices "${TRELLIUM_BIN}/THIRD-PARTY-NOTICES.txt")
set(component_list "${TRELLIUM_BIN}/third-party-components.json")
add_custom_command(
  OUTPUT "${notices}" "${component_list}"
  COMMAND "${PYTHON3}" "${PROJECT_SOURCE_DIR}/tools/release/notices.py"
    --yaml-cpp-source "${TRELLIUM_YAML_CPP_SOURCE}" --notices "${notices}" --components "${component_list}"
  DEPENDS "${PROJECT_SOURCE_DIR}/tools/release/notices.py" "${PROJECT_SOURCE_DIR}/tools/release/components.py"
    "${TRELLIUM_YAML_CPP_SOURCE}/LICENSE"
  VERBATIM)
add_custom_target(third_party_notices DEPENDS "${notices}" "${component_list}")
add_dependencies(trellium third_party_notices)
