# The hardening flags of Debian's own builds (dpkg-buildflags with hardening=+all): fortified
# libc calls, a stack protector, stack clash and control-flow protection, format checks, and
# relocations read-only before main (RELRO with immediate binding). On by default in optimised
# builds; off in Debug builds, where _FORTIFY_SOURCE has no effect, and in the sanitizer and
# fuzz builds, whose own instrumentation covers the same ground.
set(GLINTORB_HARDENING_DEFAULT ON)
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR GLINTORB_SANITIZE OR GLINTORB_FUZZ OR EMSCRIPTEN)
  set(GLINTORB_HARDENING_DEFAULT OFF)
endif()
option(GLINTORB_HARDENING "Build with Debian's hardening flags (optimised builds)" ${GLINTORB_HARDENING_DEFAULT})

if(GLINTORB_HARDENING)
  include(CheckCXXCompilerFlag)
  # -U first: a compiler that defines _FORTIFY_SOURCE itself would warn of the redefinition.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
                      -Werror=format-security)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "GLINTORB_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
