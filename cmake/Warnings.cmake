# Every target of ours builds with these warnings on GCC and Clang; third-party code is not
# affected. Warnings become errors only when asked (scripts/test and developers do), so that a
# user's build with another compiler or optimiser never stops on a new warning.
option(STBFLASH_WERROR "Treat warnings as errors" OFF)
set(STBFLASH_WARNINGS "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(STBFLASH_WARNINGS
      -Wall -Wextra -Wpedantic
      -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
      -Wformat=2 -Wimplicit-fallthrough -Wnull-dereference -Wmissing-declarations)
  if(STBFLASH_WERROR)
    list(APPEND STBFLASH_WARNINGS -Werror)
  endif()
endif()

function(stbflash_target name)
  target_compile_options(${name} PRIVATE ${STBFLASH_WARNINGS})
endfunction()

# A static library for one folder under src/, from the sources named after its name.
function(stbflash_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  stbflash_target(${name})
endfunction()
