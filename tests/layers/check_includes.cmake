cmake_minimum_required(VERSION 3.20)
# Fails when a source file includes a header of a layer above its own, when code
# outside the system layer includes an operating-system header or the layer's
# internals, or when the shipped layer includes test support.
#   cmake -DROOT=<source dir> -P check_includes.cmake

# Each layer with what it may include besides itself (prefixes of include paths).
set(allowed_client/base platform/)
set(allowed_client/printers client/base/ platform/)
set(allowed_client/protocol client/base/ platform/ modules/alert_ui_interface.h)
set(allowed_client/ui client/base/ platform/ modules/alert_ui_interface.h)
set(allowed_client/app client/ platform/ modules/alert_ui_interface.h)
set(allowed_launcher platform/)
# The shipped layer may use its internals; of platform/testing only the headers
# that declare its own test seams (NAME_for_testing.h), never the test support
# library or the tests.
set(allowed_platform platform/)
set(forbidden_platform platform/testing/)
set(exempt_platform "^platform/testing/[a-z0-9_]+_for_testing\\.h$")
# Shipped code outside the layer never uses test support.
foreach(layer client/base client/printers client/protocol client/ui client/app launcher)
  set(forbidden_${layer} platform/testing/)
endforeach()
set(layers client/base client/printers client/protocol client/ui client/app launcher platform)

# Headers of the operating system that only platform/ may include.
set(os_headers
    "windows\\.h" "winsock2\\.h" "ws2tcpip\\.h" "winspool\\.h" "objbase\\.h" "ole2\\.h"
    "unistd\\.h" "fcntl\\.h" "poll\\.h" "dlfcn\\.h" "pthread\\.h" "spawn\\.h" "signal\\.h"
    "netdb\\.h" "sys/[a-z_]+\\.h" "netinet/.*" "arpa/.*" "cups/.*" "systemd/.*" "dbus/.*")

set(problems "")
foreach(layer ${layers})
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cc)
  foreach(source ${sources})
    # platform/testing is test support: it may use the whole platform.
    if(layer STREQUAL "platform" AND source MATCHES "^platform/testing/")
      continue()
    endif()
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(path ${CMAKE_MATCH_1})
        set(ok FALSE)
        foreach(prefix ${layer}/ ${allowed_${layer}})
          string(FIND "${path}" "${prefix}" at)
          if(at EQUAL 0)
            set(ok TRUE)
          endif()
        endforeach()
        foreach(prefix ${forbidden_${layer}})
          string(FIND "${path}" "${prefix}" at)
          if(at EQUAL 0 AND NOT (DEFINED exempt_${layer} AND path MATCHES "${exempt_${layer}}"))
            set(ok FALSE)
          endif()
        endforeach()
        if(NOT ok)
          list(APPEND problems "${source}: includes \"${path}\", above or beside its layer")
        endif()
      elseif(NOT layer STREQUAL "platform" AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(path ${CMAKE_MATCH_1})
        foreach(pattern ${os_headers})
          if(path MATCHES "^${pattern}$")
            list(APPEND problems "${source}: includes the system header <${path}>")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endforeach()

# The internals of the system layer are its own: outside platform/ only the
# layer's unit tests (tests/platform) and the fuzz targets (tests/fuzz) include them.
file(GLOB_RECURSE outside RELATIVE ${ROOT} ${ROOT}/client/*.h ${ROOT}/client/*.cc
     ${ROOT}/launcher/*.h ${ROOT}/launcher/*.cc ${ROOT}/modules/*.h ${ROOT}/modules/*.cc
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cc)
list(FILTER outside EXCLUDE REGEX "^tests/(platform|fuzz)/")
foreach(source ${outside})
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/internal/")
  foreach(line ${lines})
    string(REGEX REPLACE ".*\"(platform/internal/[^\"]+)\".*" "\\1" path "${line}")
    list(APPEND problems "${source}: includes \"${path}\", an internal of the system layer")
  endforeach()
endforeach()

# docs/ARCHITECTURE.md's layer table says what each layer may include: it must be
# the table above.
file(STRINGS ${ROOT}/docs/ARCHITECTURE.md doc_lines)
set(in_table FALSE)
set(documented "")
foreach(line ${doc_lines})
  if(line STREQUAL "<!-- layers -->")
    set(in_table TRUE)
  elseif(line STREQUAL "<!-- end of layers -->")
    set(in_table FALSE)
  elseif(in_table AND line MATCHES "^\\| `([a-z/]+)` \\| [^|]+ \\|(.*)\\|$")
    set(layer ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "`[^`]+`" said "${CMAKE_MATCH_2}")
    string(REPLACE "`" "" said "${said}")
    set(want ${allowed_${layer}})
    list(REMOVE_DUPLICATES want)
    list(SORT want)
    list(SORT said)
    if(NOT said STREQUAL want)
      list(APPEND problems "docs/ARCHITECTURE.md: ${layer} may include \"${said}\", the check says \"${want}\"")
    endif()
    list(APPEND documented ${layer})
  endif()
endforeach()
foreach(layer ${layers})
  if(NOT layer IN_LIST documented)
    list(APPEND problems "docs/ARCHITECTURE.md: no row for the layer ${layer}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "include rules broken:\n${text}")
endif()
message(STATUS "includes run one way")
