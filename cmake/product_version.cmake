# Run at every build (cmake -P): writes the header holding the product version,
# the project's version with the commit built, for the version resource, and
# the same text in a file the release's packing reads, so the zip names what
# the exe says. Both are rewritten only when the text changes, so a build of
# the same commit relinks nothing.
#   -DSOURCE_DIR=... -DOUTPUT=... -DRECORD=... [-DCOMMIT=...]
set(ENV{TRELLIUM_COMMIT} "${COMMIT}")
execute_process(COMMAND bash "${SOURCE_DIR}/tools/release/product_version.sh"
  OUTPUT_VARIABLE product_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#define TRELLIUM_PRODUCT_VERSION \"${product_version}\"\n")
file(CONFIGURE OUTPUT "${RECORD}" CONTENT "${product_version}\n")
