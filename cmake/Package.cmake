# The Debian package of both programs (bash scripts/package.sh): what `cmake --install` puts
# under /usr, with the documentation files Debian asks of every package.
set(PACKAGE_MAINTAINER "Orvanta developers <orvanta@example.org>" CACHE STRING
    "Maintainer named in the Debian package")

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROGRAM_PACKAGE})
# Debian wants the changelog compressed to the byte: no name and no time in the header.
set(changelog ${CMAKE_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
execute_process(COMMAND gzip -9nc ${changelog} OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz
                RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${changelog}")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROGRAM_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "technical registers of an instrumentation department")
set(CPACK_PACKAGE_DESCRIPTION "The workstation Orvanta keeps the registers, reference lists and the
instrument register of a power plant's instrumentation and automation
department; each user signs in for his department and works within his rights.
The configurator server Kelmarin owns the departments, users, passwords and
rights, serves them to the workstations and creates, backs up and restores the
department databases.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link are found by dpkg-shlibdeps; the SVG icon engine is loaded
# by Qt as a plugin, so no link names it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# Files are opened from the explorer page with the desktop's handler.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
