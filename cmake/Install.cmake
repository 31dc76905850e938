# What `cmake --install` puts where on Linux, in the places a desktop and man look. Windows users
# get a zip instead (scripts/package-windows); tests and benchmarks stay in the build.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)

install(TARGETS stbflash stbflash-cli stbsim stbimage RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES packaging/linux/stbflash.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The smaller icons were scaled once from the program's own 128-pixel icon and are kept in the
# sources, so that neither the build nor CI needs an image tool.
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES resources/pictures/app_icon.png DESTINATION ${icons}/128x128/apps RENAME stbflash.png)
foreach(size 16 24 32 48 64)
  install(FILES packaging/linux/icons/${size}/stbflash.png
          DESTINATION ${icons}/${size}x${size}/apps)
endforeach()

# Manuals and the changelog are installed compressed, as man and Debian expect them. `gzip -n`
# leaves the file's name and time out, so every build makes the same bytes.
find_program(STBFLASH_GZIP gzip REQUIRED)
add_custom_target(compressed_docs ALL)
function(stbflash_install_compressed source destination)
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_BINARY_DIR}/compressed/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
    COMMAND ${STBFLASH_GZIP} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  target_sources(compressed_docs PRIVATE ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()

foreach(page stbflash stbflash-cli stbsim stbimage)
  stbflash_install_compressed(man/${page}.1 ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The udev rule that lets the logged-in user open USB serial adapters, keeps ModemManager off
# them and sets FTDI adapters' latency to 1 ms. udev reads /usr/lib/udev/rules.d and
# /etc/udev/rules.d only: an install under another prefix names one of them here.
set(STBFLASH_UDEV_RULES_DIR lib/udev/rules.d
    CACHE STRING "Where the udev rule goes (relative: under the install prefix)")
install(FILES packaging/udev/60-stbflash.rules DESTINATION ${STBFLASH_UDEV_RULES_DIR})

# Completion of stbflash-cli's commands, options and ports in bash.
install(FILES packaging/bash-completion/stbflash-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# A setting.txt to start from, with safe choices: the packet forms, and the bootloader never
# offered for writing. The licences are in copyright, in the form Debian reads.
install(FILES packaging/linux/setting.txt README.md packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
stbflash_install_compressed(packaging/debian/changelog ${CMAKE_INSTALL_DOCDIR})
