# The direction of the layers, checked before anything is compiled: generator -> console ->
# runtime -> platform. Within platform the host-neutral part (platform/*.h) is at the bottom;
# above it the terminal layer (platform/terminal), which includes no operating system header
# and no host, and what the hosts of a POSIX system share (platform/posix), which includes
# the system's headers and no host; above those the hosts, each a folder of its own
# (platform/linux, platform/windows, platform/web, the in-memory test host platform/memory,
# any other folder of platform/), which never include each other and which no layer above
# platform includes: the build links the real host, and main reaches it through
# platform/real_host.h. Only the hosts named in posix_hosts include platform/posix.
#
# Every include of a project header (quoted or in angle brackets) is a path from the
# repository's root into a layer that the including file may use; a relative path ("../x.h",
# "x.h") is refused too. Outside the hosts and platform/posix, angle-bracket includes must be
# headers of the C++ standard library.
#
#   cmake -DSOURCE_DIR=<repository> -DSTAMP=<file written when all is well> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_platform "platform")
set(allowed_platform/terminal "platform;platform/terminal")
set(allowed_platform/posix "platform;platform/posix")
set(allowed_runtime "platform;runtime")
set(allowed_console "platform;runtime;console")
set(allowed_generator "platform;runtime;console;generator")
# A host (any other folder of platform/) may include the host-neutral part, the terminal
# layer and itself; a host of a POSIX system, named here, what those share too.
set(allowed_host "platform;platform/terminal")
set(posix_hosts platform/linux platform/web)
# The layers that may include the operating system's headers (and other libraries'): the
# hosts, and what the POSIX hosts share.
set(system_layers platform/posix)

# The C++ standard library's headers: the only angle-bracket includes of the layers that are
# not hosts (an operating system's or another library's header belongs in a host).
set(standard_headers
    algorithm any array atomic bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
    cinttypes climits clocale cmath compare concepts condition_variable csetjmp csignal cstdarg
    cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution
    filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
    iostream istream iterator limits list locale map memory memory_resource mutex new numbers
    numeric optional ostream queue random ranges ratio regex scoped_allocator set shared_mutex
    source_location span sstream stack stdexcept stop_token streambuf string string_view
    system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility
    valarray variant vector version)

# The layer a path from the root belongs to ("platform/linux/x.h" -> "platform/linux").
function(layer_of path result)
  if(path MATCHES "^platform/([a-z0-9_]+)/")
    set(${result} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^(platform|runtime|console|generator)/")
    set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.cpp" "${SOURCE_DIR}/runtime/*.h"
     "${SOURCE_DIR}/runtime/*.cpp" "${SOURCE_DIR}/console/*.h" "${SOURCE_DIR}/console/*.cpp"
     "${SOURCE_DIR}/generator/*.h" "${SOURCE_DIR}/generator/*.cpp")
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  set(system OFF)
  set(host OFF)
  if(layer IN_LIST system_layers)
    set(system ON)
  endif()
  if(DEFINED allowed_${layer})
    set(allowed "${allowed_${layer}}")
  else()
    set(system ON)
    set(host ON)
    set(allowed "${allowed_host};${layer}")
    if(layer IN_LIST posix_hosts)
      set(allowed "${allowed_host};platform/posix;${layer}")
    endif()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*([\"<])([^\">]*)([\">])")
      continue()
    endif()
    set(quoted "${CMAKE_MATCH_1}")
    set(included "${CMAKE_MATCH_2}")
    set(spelt "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
    layer_of("${included}" target)
    if(target STREQUAL "")
      # A system header; a quoted one must name a project header from the root.
      if(quoted STREQUAL "\"")
        string(APPEND faults "  ${file}: #include ${spelt} is not a path from the root\n")
      elseif(NOT system AND NOT included IN_LIST standard_headers)
        string(APPEND faults
               "  ${file}: #include ${spelt}: ${layer} may include the C++ standard library's "
               "headers only; the operating system's belong in a host\n")
      endif()
    elseif(NOT target IN_LIST allowed)
      string(REPLACE ";" ", " may "${allowed}")
      set(why "")
      if(target STREQUAL "platform/posix" AND host)
        set(why " (the hosts named in posix_hosts in cmake/check_layers.cmake may)")
      endif()
      string(APPEND faults "  ${file}: #include ${spelt}: ${layer} may include ${may}${why}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "An include against the direction of the layers:\n${faults}")
endif()
file(WRITE "${STAMP}" "")
