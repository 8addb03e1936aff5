# The Debian package of Quorvane, built by `cpack -G DEB` in a Release build
# (scripts/package.sh). It holds what `cmake --install` puts in place, plus
# what Debian asks of every package: the copyright and the changelog under
# /usr/share/doc/quorvane and compressed manual pages; cmake/DebianStage.cmake
# adds those to the staged files just before they are packed.

# qvpe's manual page: cli/ holds the program alone.
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/qvpe.1 DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inspect and edit Windows PE files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories the install rules create implicitly get Debian's usual mode,
# whatever the umask of the machine that builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME quorvane)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description: CPack puts the summary above it as the synopsis,
# indents it and turns an empty line into Debian's paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorvane reads Windows Portable Executable files (PE32 and PE32+) and shows
their headers and directories as rows of name, value and note in a window
with a Chinese interface: imports, exports, relocations, resources, TLS,
exceptions, certificates and more, beside a hex view of the whole file and
a disassembly of its code.

Header fields are edited in place; sections are added or merged; the
relocation, export and import tables are moved; the image is rebased and
imports are added, every edit checked to keep the image loadable. Hostile
and broken files open safely.

The package also holds qvpe, which prints the same pages as text or JSON
and applies the same edits from the command line.")

# The libraries the programs link come from dpkg-shlibdeps. What it cannot
# see: the Chinese glyphs of the interface, the monospace font the pages fall
# back to, and Qt's own translations, loaded at run time. The window's display
# plugin (xcb) ships in libqt5gui5, which the link already brings in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, fonts-noto-mono, qttranslations5-l10n")
# The Help menu opens the user manual in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

set(CPACK_QV_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStage.cmake)

include(CPack)
