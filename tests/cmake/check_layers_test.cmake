# The check of the layers' includes (cmake/check_layers.cmake), run on a small tree of its own:
# a tree that keeps the direction passes, and each include against it is refused with the file
# and what its layer may include.
#
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch directory> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(tree "${WORK_DIR}/layers")
file(REMOVE_RECURSE "${tree}")

function(put path)
  list(JOIN ARGN "\n" text)
  file(WRITE "${tree}/${path}" "${text}\n")
endfunction()

function(check expect_pass)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DSTAMP=${tree}/stamp -P
            ${SOURCE_DIR}/cmake/check_layers.cmake RESULT_VARIABLE result ERROR_VARIABLE errors
    OUTPUT_QUIET)
  if(expect_pass AND NOT result EQUAL 0)
    message(FATAL_ERROR "a tree that keeps the layers was refused:\n${errors}")
  endif()
  if(NOT expect_pass AND result EQUAL 0)
    message(FATAL_ERROR "a tree with includes against the layers passed")
  endif()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

# Every layer including what it may.
put(platform/host.h "#include <string>")
put(platform/terminal/frame_writer.h "#include \"platform/host.h\"" "#include <vector>")
put(platform/linux/linux_host.cpp "#include <unistd.h>"
    "#include \"platform/terminal/frame_writer.h\"" "#include \"platform/linux/linux_host.h\"")
put(platform/web/web_host.cpp "#include <emscripten.h>" "#include \"platform/host.h\""
    "#include \"platform/posix/directory_listing.h\"")
put(platform/posix/directory_listing.cpp "#include <dirent.h>" "#include \"platform/host_text.h\""
    "#include \"platform/posix/directory_listing.h\"")
put(platform/memory/memory_display.cpp "#include \"platform/memory/memory_display.h\"")
put(runtime/text_file.cpp "#include \"platform/host.h\"" "#include <cstdio>")
put(console/text_screen.cpp "#include \"runtime/text_file.h\"")
put(generator/main.cpp "#include \"console/text_screen.h\"" "#include \"platform/real_host.h\"")
check(ON)

# Each fault the check must find, and the line it says it with.
set(faults
    "platform/terminal/bad.cpp|#include <unistd.h>|platform/terminal may include the C++ standard library's headers only"
    "platform/terminal/bad.cpp|#include \"platform/linux/linux_host.h\"|platform/terminal may include platform, platform/terminal"
    "platform/bad.cpp|#include \"platform/terminal/frame_writer.h\"|platform may include platform"
    "platform/linux/bad.cpp|#include \"platform/windows/win32.h\"|platform/linux may include platform, platform/terminal, platform/posix, platform/linux"
    "platform/web/bad.cpp|#include \"platform/memory/memory_display.h\"|platform/web may include platform, platform/terminal, platform/posix, platform/web"
    "platform/windows/bad.cpp|#include \"platform/posix/path_components.h\"|platform/windows may include platform, platform/terminal, platform/windows (the hosts named in posix_hosts in cmake/check_layers.cmake may)"
    "platform/memory/bad.cpp|#include \"platform/posix/path_components.h\"|platform/memory may include platform, platform/terminal, platform/memory"
    "platform/terminal/bad.cpp|#include \"platform/posix/path_components.h\"|platform/terminal may include platform, platform/terminal"
    "runtime/bad.cpp|#include \"platform/posix/errno_failure.h\"|runtime may include platform, runtime"
    "platform/posix/bad.cpp|#include \"platform/linux/linux_host.h\"|platform/posix may include platform, platform/posix"
    "platform/posix/bad.cpp|#include \"platform/terminal/frame_writer.h\"|platform/posix may include platform, platform/posix"
    "runtime/bad.cpp|#include \"console/text_screen.h\"|runtime may include platform, runtime"
    "console/bad.cpp|#include <windows.h>|console may include the C++ standard library's headers only"
    "generator/bad.cpp|#include \"platform/linux/linux_host.h\"|generator may include platform, runtime, console, generator"
    "generator/bad.h|#include \"text_screen.h\"|is not a path from the root")
foreach(fault IN LISTS faults)
  string(REPLACE "|" ";" parts "${fault}")
  list(GET parts 0 file)
  list(GET parts 1 include)
  list(GET parts 2 said)
  put(${file} "${include}")
  check(OFF)
  string(FIND "${errors}" "${file}: ${include}" at_file)
  string(FIND "${errors}" "${said}" at_said)
  if(at_file EQUAL -1 OR at_said EQUAL -1)
    message(FATAL_ERROR "${file} with ${include}: expected \"${said}\", got:\n${errors}")
  endif()
  file(REMOVE "${tree}/${file}")
endforeach()
