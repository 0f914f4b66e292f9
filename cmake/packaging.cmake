# The packages, made by cpack from what the install rules install (the package presets in
# CMakePresets.json, which scripts/package.sh runs: `cpack --preset deb` in build-deb/,
# `cpack --preset zip` in the Windows build):
# - Linux: quillborrow_<version>_<architecture>.deb from the preset "deb" (amd64) or
#   "deb-<architecture>" (/usr/games/quillborrow, the lists in /usr/share/quillborrow/kamat/),
#   its dependencies found by dpkg-shlibdeps from the program itself, with the copyright and
#   changelog Debian wants;
# - Windows: quillborrow-<version>-win64.zip, a folder with quillborrow.exe, kamat\, a README
#   text and LICENSE.txt as Notepad reads them: CR LF line ends, the README in UTF-8 with a
#   byte order mark.

set(CPACK_PACKAGE_NAME quillborrow)
set(CPACK_PACKAGE_VENDOR "the Quillborrow 2000 authors")
set(CPACK_PACKAGE_CONTACT "The Quillborrow 2000 authors <authors@quillborrow.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quillborrow.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random Finnish sentences on a PC text screen")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillborrow 2000 builds Finnish sentences from five word lists (who, does,
what, when, where), writes as many as asked into a file and shows each on a
coloured 80 x 50 PC text screen with the code page 437 glyphs, at any terminal
that can place the cursor.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The README text and the license with Windows' line ends; the README, which has ä and ö,
  # with the byte order mark by which Notepad knows UTF-8.
  set(QB_WINDOWS_README ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
  set(QB_WINDOWS_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
  add_custom_command(
    OUTPUT ${QB_WINDOWS_README} ${QB_WINDOWS_LICENSE}
    COMMAND
      sh -c
      "{ printf '\\357\\273\\277'; sed 's/$/\\r/' \"$0\"; } > \"$1\" && sed 's/$/\\r/' \"$2\" > \"$3\""
      ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/README.txt ${QB_WINDOWS_README}
      ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${QB_WINDOWS_LICENSE}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/README.txt
            ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
    COMMENT "Writing the Windows README and license with CR LF"
    VERBATIM)
  add_custom_target(qb_windows_readme ALL DEPENDS ${QB_WINDOWS_README} ${QB_WINDOWS_LICENSE})
  install(FILES ${QB_WINDOWS_README} ${QB_WINDOWS_LICENSE} DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quillborrow-${PROJECT_VERSION}-win64)
else()
  install_compressed(qb_changelog ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog
                     ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  if(CMAKE_CROSSCOMPILING)
    # Another architecture (cmake/toolchains/): its name in Debian, and Depends that the build
    # machine's dpkg-shlibdeps cannot find, as it knows only its own libraries:
    # scripts/package.sh --arch computes them from Debian's packages of the target's libraries
    # and hands them to cpack (CPACK_DEBIAN_PACKAGE_DEPENDS).
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QB_DEB_ARCHITECTURE})
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
