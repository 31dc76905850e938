# Every target of ours builds with these; third-party code is not affected.
set(STBFLASH_WARNINGS
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    -Wformat=2 -Wimplicit-fallthrough -Wnull-dereference -Wmissing-declarations)

function(stbflash_target name)
  target_compile_options(${name} PRIVATE ${STBFLASH_WARNINGS})
endfunction()

# A static library for one folder under src/, from the sources named after its name.
function(stbflash_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  stbflash_target(${name})
endfunction()
