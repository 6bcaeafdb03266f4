# Run by `cmake --install`: writes the files that name installed folders,
# with the prefix of this installation.
foreach(dir GAMESDIR GAMEDATADIR)
    if(IS_ABSOLUTE "${WENDERLOW_INSTALL_${dir}}")
        set(WENDERLOW_INSTALL_FULL_${dir} "${WENDERLOW_INSTALL_${dir}}")
    else()
        set(WENDERLOW_INSTALL_FULL_${dir} "${CMAKE_INSTALL_PREFIX}/${WENDERLOW_INSTALL_${dir}}")
    endif()
endforeach()
configure_file("${SOURCE_DIR}/${WENDERLOW_ID}.desktop.in" "${OUTPUT_DIR}/${WENDERLOW_ID}.desktop" @ONLY)
configure_file("${SOURCE_DIR}/wenderlow.6.in" "${OUTPUT_DIR}/wenderlow.6" @ONLY)
