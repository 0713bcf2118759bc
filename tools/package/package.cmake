# What `cmake --install` (make install) and the Debian package (make package,
# CPack) put on a machine: both programs, their manual pages (made from their
# --help at build time, so they follow the options), the desktop entry, the
# icon, the software-centre record, and the copyright and changelog. Nothing
# installed refers back to the source or the build folder.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(_pkg_dir ${PROJECT_BINARY_DIR}/package)
set(_pkg_src ${CMAKE_CURRENT_LIST_DIR})

# The release day as the changelog and help2man want it.
execute_process(COMMAND date -u -d "${KESTRUM_RELEASE_DATE} 12:00" +%s
                OUTPUT_VARIABLE KESTRUM_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -R -d "${KESTRUM_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE KESTRUM_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

string(SUBSTRING "${KESTRUM_RELEASE_DATE}" 0 4 KESTRUM_RELEASE_YEAR)

find_program(KESTRUM_HELP2MAN help2man)
if(NOT KESTRUM_HELP2MAN)
  message(FATAL_ERROR "help2man not found (run tools/install-deps): the manual pages are made with it")
endif()

# <target>.1.gz from `<target> --help`; NAME line from summary.
set(_pkg_built)
function(kestrum_manpage target summary)
  set(_page ${_pkg_dir}/man/${target}.1)
  add_custom_command(OUTPUT ${_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_pkg_dir}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KESTRUM_RELEASE_EPOCH}
            ${KESTRUM_HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${summary}
            --version-string=${PROJECT_VERSION} --output=${_page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nf ${_page}
    DEPENDS ${target} VERBATIM)
  install(FILES ${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(_pkg_built ${_pkg_built} ${_page}.gz PARENT_SCOPE)
endfunction()

configure_file(${_pkg_src}/copyright.in ${_pkg_dir}/copyright @ONLY)
configure_file(${_pkg_src}/changelog.in ${_pkg_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${_pkg_dir}/changelog.gz
  COMMAND gzip -9nkf ${_pkg_dir}/changelog
  DEPENDS ${_pkg_dir}/changelog VERBATIM)
list(APPEND _pkg_built ${_pkg_dir}/changelog.gz)
install(FILES ${_pkg_dir}/copyright ${_pkg_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrum)

if(TARGET kestrum-cli)
  install(TARGETS kestrum-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kestrum_manpage(kestrum-cli "convert a height map into a tangent-space normal map")
endif()
if(TARGET kestrum)
  install(TARGETS kestrum RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kestrum_manpage(kestrum "height map to normal map converter for the desktop")
  install(FILES ${PROJECT_SOURCE_DIR}/app/kestrum.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/kestrum.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  configure_file(${PROJECT_SOURCE_DIR}/app/io.kestrum.Kestrum.metainfo.xml.in
                 ${_pkg_dir}/io.kestrum.Kestrum.metainfo.xml @ONLY)
  install(FILES ${_pkg_dir}/io.kestrum.Kestrum.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
add_custom_target(kestrum_package_files ALL DEPENDS ${_pkg_built})

# The Debian package: kestrum_<version>_<arch>.deb. Its library dependencies
# come from dpkg-shlibdeps on the installed programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${KESTRUM_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${KESTRUM_AUTHOR} <${KESTRUM_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "height map to normal map converter")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Kestrum turns a height picture (BMP, JPEG, PNG, TIFF including 16-bit"
    "and 32-bit float) into a tangent-space normal map for 3D materials. The"
    "desktop program shows the height, normal or lit-material view in a"
    "pannable, zoomable viewport and saves the map as BMP, JPEG or PNG;"
    "kestrum-cli does the same from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTRUM_MAKER_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The painters ask fontconfig for these families.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
