# The installer and the portable zip (packaging/windows). The cross tree
# builds the dialog reader the installer's tests use; the Linux tree, where
# Wine, Xvfb, NSIS and 7-Zip run, registers the tests.
if(WIN32)
    add_executable(dialog_probe dialog_probe.cpp)
    target_compile_definitions(dialog_probe PRIVATE ${WENDERLOW_WIN32_DEFINITIONS})
    target_compile_options(dialog_probe PRIVATE -Wall -Wextra -Wpedantic)
    target_link_libraries(dialog_probe PRIVATE user32)
    return()
endif()

# `make windows` builds it (the Makefile's WINDOWS_DIR).
set(WENDERLOW_WINDOWS_DIR "${CMAKE_SOURCE_DIR}/build-windows"
    CACHE PATH "The cross build's folder, holding Wenderlow.exe and the Windows packages")

set(_packages --exe-dir "${WENDERLOW_WINDOWS_DIR}" --files "${CMAKE_SOURCE_DIR}/files"
              --art "${WENDERLOW_ART_DIR}" --version "${PROJECT_VERSION}"
              --tool "${CMAKE_SOURCE_DIR}/packaging/windows/package.py")

# Each runs in a Wine prefix of its own.
function(windows_package_test name script)
    add_test(NAME ${name} COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/${script}" ${_packages} ${ARGN})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS windows)
endfunction()

windows_package_test(windows_installer_lays_out_starts_and_uninstalls_cleanly test_installer.py
                     InstallAndUninstall)
windows_package_test(windows_installer_upgrades_an_earlier_version test_installer.py Upgrade)
windows_package_test(windows_installer_waits_while_the_game_runs test_installer.py GameRunning)
windows_package_test(windows_zip_plays_from_a_folder_with_spaces_and_japanese test_zip.py)

# Without Wine: the script, the bytes and the zip's records.
add_test(NAME windows_packages_build_cleanly_and_repeat
         COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/check_packages.py" ${_packages}
                 --font-copyright "${WENDERLOW_FONT_LICENCE}")
set_tests_properties(windows_packages_build_cleanly_and_repeat PROPERTIES TIMEOUT 300 LABELS windows)
