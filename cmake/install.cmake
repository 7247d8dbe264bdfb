# Every install rule of the project, in one place. Two components, one Debian
# package each (cmake/packaging.cmake):
#   converters: facetor, scenelift, elevmap, their manual pages and hf(5);
#               they need nothing at run time but the C++ standard library.
#   importers:  the programs that read other formats through Assimp or GDAL,
#               and sceneview (a scene as a 3D page), each installed only
#               when it was built.
include(GNUInstallDirs)

install(TARGETS facetor scenelift elevmap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT converters)
install(FILES man/facetor.1 man/scenelift.1 man/elevmap.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT converters)
install(FILES man/hf.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT converters)

# treelift drives scenelift's core over a tree; it needs nothing more at run
# time than the converters (the C preprocessor only for --expand-macros).
install(TARGETS treelift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT converters)
install(FILES man/treelift.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT converters)

foreach(importer meshimport hfimport hfinfo sceneview)
  if(TARGET ${importer})
    install(TARGETS ${importer} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT importers)
    install(FILES man/${importer}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT importers)
  endif()
endforeach()
