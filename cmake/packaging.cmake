# The Debian package, built by CPack from the install rules (scripts/package):
# build/quillmarch_<version>_<arch>.deb installing under /usr.
set(QUILLMARCH_PACKAGE_MAINTAINER "Quillmarch maintainers <maintainers@quillmarch.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmarch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare PDF documents for a legal production")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Building the package installs into a staging folder only; the build tree
# itself stays as it is.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLMARCH_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quillmarch finds personal data in PDF documents, lets the user accept,
reject or draw redactions, numbers the pages with Bates labels and writes
the produced set, with its logs, into a dated folder. Documents never leave
the computer. The same program answers single commands without a window.")
# The libraries come from what the binaries link (dpkg-shlibdeps), the
# recogniser's module included; the English OCR model, the model of page
# turns and the Unicode font of searchable scans are read at run time, so
# they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, tesseract-ocr-osd, fonts-dejavu-core")

include(CPack)
