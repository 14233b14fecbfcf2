# The Debian package of the editor, korvane and korvane-sim: `cpack -G DEB`
# in a Release build folder (scripts/package-deb.sh does it all). The
# package holds exactly what `cmake --install` puts in place, under /usr;
# what only a Debian package carries (the copyright file, the Debian
# changelog, compressed manual pages) is added to CPack's staging folder by
# cmake/debian/prepare-staging.cmake, so a plain install stays as it is.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-editor)
set(CPACK_PACKAGE_VENDOR Quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quillon <korvane@quillon.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quillon.example/en/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the Korvane MIDI control surface")
# CPack indents these lines for the control file; an empty line becomes the
# paragraph mark " .".
set(CPACK_PACKAGE_DESCRIPTION
    "Korvane Editor keeps a library of configurations for the Korvane MIDI
control surface (Pellux3 firmware). Each configuration gives the 64 faders,
buttons, encoders and jog-wheel positions of the surface a MIDI message of
their own; the editor shows them on a picture of the surface and sends a
configuration to the device over ALSA or JACK, and reads it back.

A second window shapes the speed curves of the nine motorised faders, and a
MIDI monitor shows the conversation with the device. The interface speaks
German and English.

The package also holds korvane, which encodes, sends and compares
configurations from the command line, and korvane-sim, a simulated device
for trying the editor without hardware.")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CPACK_PACKAGE_HOMEPAGE_URL}")
# The first Debian revision of each upstream version; the Debian changelog
# carries the same number.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the libraries the programs are linked with
# (dpkg-shlibdeps), never from a list kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/prepare-staging.cmake)
# Read by the staging script, which runs inside cpack.
set(CPACK_KORVANE_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)

include(CPack)
