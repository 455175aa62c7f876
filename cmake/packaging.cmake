# The Linux install and the Debian package made of it.
#   cmake --install build --prefix P    P/bin: rleshow, rlegrab, rleconv
#                                       P/share/man/man1, man5: their manual pages, the format's
#                                       P/share/picture_stream: the DOS disk, its zip, the
#                                       FreeDOS package, the browser page rlepage.html, examples/
#                                       P/share/doc/picture-stream: the copyright and the changelog
#   cpack -G DEB (in build/)            the same files under /usr, as a .deb
# The manual pages (man/), the DOS disk (dos_disk/) and the browser page (web/) install
# themselves. The version, the date
# and the maintainer are the changelog's (cmake/release.cmake).
install(TARGETS rleshow rlegrab rleconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/examples
        FILES_MATCHING PATTERN "*.rle")

# The copyright file in Debian's machine-readable form, with the licence's text from LICENSE
# (Debian calls the MIT License "Expat"), and the changelog compressed as Debian wants it. The
# folder has the package's name, not the project's.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence_text)
string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" licence_terms "${licence_text}")
string(REGEX REPLACE "\n+$" "" licence_terms "${licence_terms}")
string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
set(debian_doc ${CMAKE_BINARY_DIR}/debian)
file(WRITE ${debian_doc}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "Upstream-Contact: ${RELEASE_MAINTAINER}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${RELEASE_COPYRIGHT}\n"
  "License: Expat\n"
  "Comment: The MIT License, as the file LICENSE of the source gives it.\n"
  "\n"
  "License: Expat\n"
  " ${licence_terms}\n")
add_custom_command(OUTPUT ${debian_doc}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${debian_doc}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
add_custom_target(debian_changelog ALL DEPENDS ${debian_doc}/changelog.gz)
install(FILES ${debian_doc}/copyright ${debian_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/picture-stream)

set(CPACK_PACKAGE_VERSION ${RELEASE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture two-colour CGA screen pictures as printable text, and show them")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "rlegrab captures a 256 x 192 window of a CGA graphics screen, each time the"
  "print-screen key is pressed, as a picture stream: printable run characters"
  "between a short opening and closing escape sequence. rleshow shows a picture"
  "stream again, on a terminal, and rleconv converts picture streams to and from"
  "PNG and Netpbm images (PBM, PGM and PPM). On Linux the screen is a software"
  "model of the CGA adapter."
  ""
  "The DOS programs RLEGRAB.COM and RLESHOW.COM come with it as a floppy disk"
  "image, a zip and a FreeDOS package, and so does rlepage.html, one page that"
  "any browser opens from the file, offline, to show picture streams and make"
  "them of images.")
set(CPACK_PACKAGE_CONTACT ${RELEASE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
# Debian's package names allow no underscore.
set(CPACK_DEBIAN_PACKAGE_NAME picture-stream)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The run-time dependencies (libpng, libchafa and what the programs link besides) as the
# libraries' own packages declare them, with their versions: dpkg-shlibdeps reads the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
