# Writes a C++ source that holds compiled message catalogues (msgfmt's files) as bytes, and
# platform::compiledCatalogue, which gives each by its language: the program's messages for a
# host without a gettext of its own (platform/message_catalogue.h).
#
#   cmake -DOUTPUT=<file.cpp> -DLANGUAGES="fi;..." -DCATALOGUES="<fi.mo>;..." -P embed_catalogues.cmake
cmake_minimum_required(VERSION 3.25)

set(arrays "")
set(choices "")
foreach(language catalogue IN ZIP_LISTS LANGUAGES CATALOGUES)
  file(READ "${catalogue}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "constexpr unsigned char k_${language}[] = {\n    ${bytes}\n};\n")
  string(APPEND choices "  if (language == \"${language}\") {\n"
         "    return {reinterpret_cast<const char*>(k_${language}), sizeof k_${language}};\n"
         "  }\n")
endforeach()

set(text
    "// Made by cmake/embed_catalogues.cmake from the messages' catalogues (po/): do not edit.
#include \"platform/message_catalogue.h\"

namespace platform {

namespace {

${arrays}
}  // namespace

std::string_view compiledCatalogue(std::string_view language) {
${choices}  return {};
}

}  // namespace platform
")
# Written only when it changes, so that a build without changes compiles nothing again.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
