# A Debian package of what cmake/Install.cmake installs: `cpack` in the build folder makes
# stbflash_<version>_<architecture>.deb. scripts/package builds it and checks what it holds.
if(WIN32)
  return()
endif()

# Set these when packaging for others: a package names who answers for it and where it lives.
set(STBFLASH_PACKAGE_MAINTAINER "The stbflash developers <maintainers@stbflash.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(STBFLASH_PACKAGE_HOMEPAGE "https://stbflash.invalid/"
    CACHE STRING "Homepage field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stbflash)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "write and read the flash of satellite set-top boxes over RS-232")
# Lines of the long description stay within the 80 columns a package manager shows.
set(CPACK_PACKAGE_DESCRIPTION
    "stbflash rewrites the flash of a digital satellite receiver (set-top box)
over an RS-232 line by talking to its bootloader, and reads the flash back
into a file: a wizard (stbflash) and its command-line twin for scripts and
production benches (stbflash-cli), with a simulated box (stbsim) and an image
builder (stbimage) to try them without hardware.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STBFLASH_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${STBFLASH_PACKAGE_HOMEPAGE}")
# Beside the other programs that write the flash of a device through its bootloader.
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link (Qt, the C++ runtime) as dpkg-shlibdeps finds them, so that
# the dependencies are those of the system that built the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The folders in the package are the system's, readable by all whatever the packer's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
