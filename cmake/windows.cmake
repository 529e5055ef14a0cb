# Windows build: the product, the stand-in engine, the Windows unit tests and
# the end-to-end tests, all run under Wine by ctest.
set(TRELLIUM_BIN "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${TRELLIUM_BIN}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${TRELLIUM_BIN}")

# Static, so nothing but the engine has to sit beside the exe. DWARF 4, since
# Wine's dbghelp reads no newer form and call stacks need names and lines.
add_compile_options(-gdwarf-4 -Wall -Wextra -D_WIN32_WINNT=0x0601 -DUNICODE -D_UNICODE)
add_link_options(-static -static-libgcc -static-libstdc++)
# GCC 12 in C++23 mode emits an inline type_info::operator== that its static
# libstdc++ also defines; both are the same function.
add_link_options(-Wl,--allow-multiple-definition)

include(cmake/third_party_windows.cmake)
include(cmake/engine.cmake)

trellium_module_sources(core_sources "_posix" diagnostics config winapi gateway servicemanager injector)
add_library(trellium_core STATIC ${core_sources})
target_include_directories(trellium_core PUBLIC "${TRELLIUM_SRC}")
target_link_libraries(trellium_core PUBLIC third_party_headers yaml-cpp tolvane_import dbghelp advapi32 shell32 ntdll)

add_executable(trellium "${TRELLIUM_SRC}/cmd/trellium/main.cc")
target_link_libraries(trellium PRIVATE trellium_core)
# The engine's threads get the exe's default stack: reserve 2 MiB, commit 4 KiB.
target_link_options(trellium PRIVATE -municode "SHELL:-Xlinker --stack -Xlinker 2097152,4096")
# Sections on page boundaries in the file let Wine map the image; otherwise it
# reads all of it, debug information included, into memory at every start.
target_link_options(trellium PRIVATE "SHELL:-Xlinker --file-alignment -Xlinker 4096")
add_dependencies(trellium tolvane_stand_in)

include(cmake/tests_windows.cmake)
