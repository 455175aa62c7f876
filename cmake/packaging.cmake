# The Linux install and the Debian package made of it.
#   cmake --install build --prefix P    P/bin: rleshow, rlegrab, rleconv
#                                       P/share/man/man1, man5: their manual pages, the format's
#                                       P/share/picture_stream: the DOS disk, its zip, examples/
#   cpack -G DEB (in build/)            the same files under /usr, as a .deb
# The manual pages (man/) and the DOS disk (dos_disk/) install themselves.
install(TARGETS rleshow rlegrab rleconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/examples
        FILES_MATCHING PATTERN "*.rle")

set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture two-colour CGA screen pictures as printable text, and show them")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "rlegrab captures a 256 x 192 window of a CGA graphics screen, each time the"
  "print-screen key is pressed, as a picture stream: printable run characters"
  "between a short opening and closing escape sequence. rleshow shows a picture"
  "stream again, on a terminal, and rleconv converts picture streams to and from"
  "PNG and PBM images. On Linux the screen is a software model of the CGA adapter."
  ""
  "The DOS programs RLEGRAB.COM and RLESHOW.COM come with it as a floppy disk"
  "image and a zip.")
set(CPACK_PACKAGE_CONTACT "the rlegrab and rleshow developers")
set(CPACK_STRIP_FILES ON)
# Debian's package names allow no underscore.
set(CPACK_DEBIAN_PACKAGE_NAME picture-stream)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The run-time dependencies (libpng, libchafa and what the programs link besides) as the
# libraries' own packages declare them, with their versions: dpkg-shlibdeps reads the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
