# Debian packages built by CPack, one per install component:
#   converters -> scene-converters (facetor, scenelift, elevmap, treelift, hf(5))
#   importers  -> scene-importers  (meshimport, hfimport, hfinfo, sceneview; only when
#                 some target installs into it)
# Each package carries its copyright file and a compressed changelog.Debian;
# packaging/compress_docs.cmake gzips those and the manual pages in the
# staging tree, so install rules stay plain install(FILES).

get_cmake_property(install_components COMPONENTS)
set(package_components converters)
if(importers IN_LIST install_components)
  list(APPEND package_components importers)
endif()

set(debian_revision 1)
set(debian_version ${PROJECT_VERSION}-${debian_revision})
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
foreach(component IN LISTS package_components)
  set(package scene-${component})
  set(DEBIAN_PACKAGE ${package})
  set(DEBIAN_VERSION ${debian_version})
  configure_file(${packaging_dir}/changelog.Debian.in
                 ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian @ONLY)
  # Only for the packages: `make install` does not need Debian's files.
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian
                ${packaging_dir}/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scene-converters)
set(CPACK_PACKAGE_VENDOR "the scene converters authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each component's description carries its own synopsis as its first line;
# an empty summary keeps CPack from putting the project's in front of it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${packaging_dir}/compress_docs.cmake)
set(CPACK_COMPONENTS_ALL ${package_components})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${debian_revision})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Scene Converters Maintainers <maintainers@scene-converters.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CONVERTERS_PACKAGE_NAME scene-converters)
set(CPACK_COMPONENT_CONVERTERS_DESCRIPTION
    "converters that prepare meshes, scenes and height fields for a ray tracer
facetor turns a polygon mesh in the multi-file OFF layout (geometry, vertex
normals, a colour per polygon) into scene text in the older syntax. scenelift
translates a scene from the older syntax into the current one, streaming.
elevmap turns an ASCII list of heights into a binary .hf height field.
treelift lifts a whole folder of scenes with scenelift's code, in parallel
and incrementally, copying the files the scenes name.
.
Each tool reports failure through its exit status.")
# treelift --expand-macros runs the system's C preprocessor.
set(CPACK_DEBIAN_CONVERTERS_PACKAGE_SUGGESTS cpp)

set(CPACK_DEBIAN_IMPORTERS_PACKAGE_NAME scene-importers)
# meshimport's output is meant for scenelift.
set(CPACK_DEBIAN_IMPORTERS_PACKAGE_RECOMMENDS scene-converters)
set(CPACK_COMPONENT_IMPORTERS_DESCRIPTION
    "importers from common mesh and raster formats for the scene converters
meshimport reads a mesh as OBJ, PLY, STL, OFF, glTF and the other formats the
Assimp library reads, and writes scene text in the older syntax, as facetor
does. hfimport reads an elevation raster (GeoTIFF, PNG, ESRI ASCII grid, SRTM
and the other formats GDAL reads) and writes a binary .hf height field, as
elevmap does. hfinfo checks a .hf height field against its header, describes
its heights, draws a shaded-relief preview and exports the grid in the
raster formats GDAL writes. sceneview shows a scene of the current syntax as
one self-contained 3D web page.")

include(CPack)
