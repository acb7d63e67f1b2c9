# The hardening Debian asks of its binaries, for the native builds that run and
# install (the sanitizer and fuzz builds have their own instrumentation; mingw-w64
# would need libssp for the first two). Fortification needs the optimizer, so
# builds without it (Debug, no build type) leave it out.
if(WIN32 OR PELORIN_SANITIZE OR PELORIN_FUZZ)
  return()
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong
                    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro,-z,now)
