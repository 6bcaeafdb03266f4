# The installer and the portable zip (packaging/windows), under the Windows
# tests' guard and after the cross tree is brought up to date, which builds
# the packages and the dialog reader (dialog_probe.cpp) with them.
set(_packages --exe-dir "${WENDERLOW_WINDOWS_BUILD_DIR}" --files "${CMAKE_SOURCE_DIR}/files"
              --build-art "${WENDERLOW_ART_DIR}" --version "${PROJECT_VERSION}"
              --tool "${CMAKE_SOURCE_DIR}/packaging/windows/package.py")

# Each case under Wine runs in a copy of the run's booted prefix. The timeout
# only bounds a test that hangs: an install and uninstall took 300 s with
# every core busy.
function(windows_package_test name script)
    set(_fixtures windows_build)
    set(_prefix)
    if(NOT script STREQUAL "check_packages.py")
        list(APPEND _fixtures wine_prefix)
        set(_prefix --booted-prefix "${WENDERLOW_WINE_PREFIX}")
    endif()
    add_test(NAME ${name} COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/${script}" ${_packages} ${_prefix}
                                  ${ARGN})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${_fixtures}" LABELS windows TIMEOUT 1200)
endfunction()

windows_package_test(windows_installer_lays_out_starts_and_uninstalls_cleanly test_installer.py
                     InstallAndUninstall)
windows_package_test(windows_installer_upgrades_an_earlier_version test_installer.py Upgrade)
windows_package_test(windows_installer_waits_while_the_game_runs test_installer.py GameRunning)
windows_package_test(windows_zip_plays_from_a_folder_with_spaces_and_japanese test_zip.py)
# Without Wine: the script, the bytes and the zip's records.
windows_package_test(windows_packages_build_cleanly_and_repeat check_packages.py
                     --font-copyright "${WENDERLOW_FONT_LICENCE}")
