# The two ways a Windows player gets the game, built beside Wenderlow.exe by
# `make windows` (packaging/windows/package.py does the work):
#   build-windows/Wenderlow-<version>-setup.exe   the per-user installer (NSIS)
#   build-windows/Wenderlow-<version>-windows.zip the portable folder
# Both hold the program, files\ with the pictures and the two licences.

find_program(WENDERLOW_MAKENSIS makensis REQUIRED DOC "NSIS 3 (Debian: nsis)")
find_program(WENDERLOW_PACKAGING_PYTHON NAMES python3 REQUIRED)
# The same file the Linux build embeds in the cut-down font.
set(WENDERLOW_FONT_LICENCE "/usr/share/doc/fonts-morisawa-bizud-gothic/copyright"
    CACHE FILEPATH "The font's copyright file, holding the SIL-1.1 licence text")

set(_here "${CMAKE_CURRENT_LIST_DIR}")
set(_tool "${_here}/package.py")
set(_stage "${CMAKE_BINARY_DIR}/packaging/stage")
set(_setup "${CMAKE_BINARY_DIR}/Wenderlow-${PROJECT_VERSION}-setup.exe")
set(_zip "${CMAKE_BINARY_DIR}/Wenderlow-${PROJECT_VERSION}-windows.zip")
# The pictures the Linux build installs: every PNG in files/.
file(GLOB _pictures CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/files/*.png")
list(SORT _pictures)
set(_icon "${CMAKE_BINARY_DIR}/backends/win32/Wenderlow.ico")

add_custom_command(
    OUTPUT "${_stage}/stamp"
    COMMAND "${WENDERLOW_PACKAGING_PYTHON}" "${_tool}" stage
            --exe $<TARGET_FILE:Wenderlow> --icon "${_icon}"
            --copyright "${CMAKE_SOURCE_DIR}/debian/copyright"
            --font-copyright "${WENDERLOW_FONT_LICENCE}"
            --readme "${_here}/README.txt" --out "${_stage}" ${_pictures}
    COMMAND ${CMAKE_COMMAND} -E touch "${_stage}/stamp"
    DEPENDS Wenderlow "${_tool}" "${_here}/README.txt" "${CMAKE_SOURCE_DIR}/debian/copyright"
            "${WENDERLOW_FONT_LICENCE}" ${_pictures}
    COMMENT "Laying out the Windows packages' files"
    VERBATIM)
add_custom_command(
    OUTPUT "${_setup}"
    COMMAND "${WENDERLOW_PACKAGING_PYTHON}" "${_tool}" installer --stage "${_stage}"
            --script "${_here}/Wenderlow.nsi" --version "${PROJECT_VERSION}" --output "${_setup}"
            --makensis "${WENDERLOW_MAKENSIS}"
    DEPENDS "${_stage}/stamp" "${_tool}" "${_here}/Wenderlow.nsi"
    COMMENT "Building Wenderlow-${PROJECT_VERSION}-setup.exe"
    VERBATIM)
add_custom_command(
    OUTPUT "${_zip}"
    COMMAND "${WENDERLOW_PACKAGING_PYTHON}" "${_tool}" zip --stage "${_stage}"
            --changelog "${CMAKE_SOURCE_DIR}/debian/changelog" --output "${_zip}"
    DEPENDS "${_stage}/stamp" "${_tool}" "${CMAKE_SOURCE_DIR}/debian/changelog"
    COMMENT "Building Wenderlow-${PROJECT_VERSION}-windows.zip"
    VERBATIM)
add_custom_target(windows-packages ALL DEPENDS "${_setup}" "${_zip}")

# The installer's tests read its pages and boxes with this, from another
# process; it lands beside the other test programs.
add_executable(dialog_probe "${CMAKE_SOURCE_DIR}/tests/windows/dialog_probe.cpp")
target_compile_definitions(dialog_probe PRIVATE ${WENDERLOW_WIN32_DEFINITIONS})
target_link_libraries(dialog_probe PRIVATE user32)
set_target_properties(dialog_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/windows")
