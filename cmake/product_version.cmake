# Run at every build (cmake -P): writes the header holding the product version
# for the version resource, and the same text in a file the release's packing
# reads, so the zip names what the exe says. The product version is the
# project's version and the commit built, 0.1.0+g<12 hex digits>; COMMIT names
# the commit where the source is no git checkout, and without either it reads
# +unknown. Both files are rewritten only when the text changes, so a build of
# the same commit relinks nothing.
#   -DSOURCE_DIR=... -DOUTPUT=... -DRECORD=... [-DCOMMIT=...]
file(STRINGS "${SOURCE_DIR}/VERSION" version LIMIT_COUNT 1)
set(commit "${COMMIT}")
if(NOT commit)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
    if(git_failed)
      set(commit "")
    endif()
  endif()
endif()
if(commit)
  set(product_version "${version}+g${commit}")
else()
  set(product_version "${version}+unknown")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#define TRELLIUM_PRODUCT_VERSION \"${product_version}\"\n")
file(CONFIGURE OUTPUT "${RECORD}" CONTENT "${product_version}\n")
