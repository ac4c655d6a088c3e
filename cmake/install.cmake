# What `cmake --install` puts beside the programs and libraries: pkg-config
# files for the two libraries and the manual pages.
# The files find the prefix from where they lie, so the install can move.
file(RELATIVE_PATH PKGCONFIG_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(library korvsynth quaverly-lha)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${library}.pc.in ${PROJECT_BINARY_DIR}/${library}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
install(FILES docs/man/korvplay.1 docs/man/lzh.1 docs/man/quaverly.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
