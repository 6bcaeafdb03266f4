# zlib and libpng for the browser build, from Debian's own sources, which
# scripts/install-deps.sh fetched for the machine (backends/web/
# fetch-png-sources.sh): the build reads them and fetches nothing.
# Emscripten's ports would download theirs from elsewhere. Included before
# the core, whose picture checks ask zlib (ZLIB::ZLIB) why damaged picture
# data gave out.
enable_language(C)
execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/fetch-png-sources.sh" --where
                OUTPUT_VARIABLE _third OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${_third}/zlib/inflate.c" OR NOT EXISTS "${_third}/libpng/pngread.c")
    message(FATAL_ERROR "Debian's sources of zlib and libpng are not in ${_third}: "
                        "run scripts/install-deps.sh web first (make web does)")
endif()

# The program only inflates; the tests' PNG builder (tests/png) also
# deflates, and a program that never calls deflate links none of it.
set(_zlib_files adler32 crc32 inffast inflate inftrees zutil deflate trees compress)
list(TRANSFORM _zlib_files PREPEND "${_third}/zlib/")
list(TRANSFORM _zlib_files APPEND ".c")
add_library(web_zlib STATIC ${_zlib_files})
target_include_directories(web_zlib SYSTEM PUBLIC "${_third}/zlib")
target_compile_options(web_zlib PRIVATE -w)

configure_file("${_third}/libpng/scripts/pnglibconf.h.prebuilt" "${CMAKE_BINARY_DIR}/third_party/png/pnglibconf.h" COPYONLY)
set(_png_files png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans)
list(TRANSFORM _png_files PREPEND "${_third}/libpng/")
list(TRANSFORM _png_files APPEND ".c")
add_library(web_png STATIC ${_png_files})
target_include_directories(web_png SYSTEM PUBLIC "${_third}/libpng" "${CMAKE_BINARY_DIR}/third_party/png")
target_compile_options(web_png PRIVATE -w)
target_link_libraries(web_png PUBLIC web_zlib)

# The core finds zlib as any build does: FindZLIB takes these and leaves
# the target alone.
add_library(ZLIB::ZLIB ALIAS web_zlib)
set(ZLIB_INCLUDE_DIR "${_third}/zlib" CACHE PATH "zlib's headers, from Debian's sources" FORCE)
set(ZLIB_LIBRARY web_zlib CACHE STRING "zlib, built here" FORCE)
