# The direction of the layers, checked before anything is compiled: generator -> console ->
# runtime -> platform, and within platform the host-neutral part below the real hosts
# (platform/linux, platform/windows) and the in-memory host (platform/memory), which only
# generator/main.cpp, the composition root, may name. Every include of a project header
# (quoted or in angle brackets) is a path from the repository's root into a layer that the
# including file may use; a relative path ("../x.h", "x.h") is refused too.
#
#   cmake -DSOURCE_DIR=<repository> -DSTAMP=<file written when all is well> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_platform "platform")
set(allowed_platform/memory "platform;platform/memory")
set(allowed_platform/linux "platform;platform/linux")
set(allowed_platform/windows "platform;platform/windows")
set(allowed_runtime "platform;runtime")
set(allowed_console "platform;runtime;console")
set(allowed_generator "platform;runtime;console;generator")
set(allowed_generator/main.cpp "platform;runtime;console;generator;platform/linux;platform/windows")

# The layer a path from the root belongs to ("platform/linux/x.h" -> "platform/linux").
function(layer_of path result)
  if(path MATCHES "^platform/(memory|linux|windows)/")
    set(${result} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^(platform|runtime|console|generator)/")
    set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.cpp"
     "${SOURCE_DIR}/runtime/*.h" "${SOURCE_DIR}/runtime/*.cpp"
     "${SOURCE_DIR}/console/*.h" "${SOURCE_DIR}/console/*.cpp"
     "${SOURCE_DIR}/generator/*.h" "${SOURCE_DIR}/generator/*.cpp")
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  if(DEFINED allowed_${file})
    set(allowed "${allowed_${file}}")
  else()
    set(allowed "${allowed_${layer}}")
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
      endif()
    elseif(NOT target IN_LIST allowed)
      string(REPLACE ";" ", " may "${allowed}")
      string(APPEND faults "  ${file}: #include ${spelt}: ${layer} may include ${may}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "An include against the direction of the layers:\n${faults}")
endif()
file(WRITE "${STAMP}" "")
