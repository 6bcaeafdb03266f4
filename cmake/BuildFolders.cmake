# The build folders that `make` uses (cmake/build-folders.mk), as
# WENDERLOW_DEFAULT_<NAME>: full paths below the source folder, the defaults
# of the tests' settings for a tree configured without make. make passes
# the folders it was given.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/build-folders.mk" _folders REGEX "^[A-Z_]+ \\?= ")
foreach(_line IN LISTS _folders)
    string(REGEX MATCH "^([A-Z_]+) \\?= (.+)$" _ "${_line}")
    set(WENDERLOW_DEFAULT_${CMAKE_MATCH_1} "${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_2}")
endforeach()
