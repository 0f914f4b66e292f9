# The layout of the CMake files (scripts/lint.sh checks it with Debian's cmake-format): the
# C++ sources' line length, two spaces of indent, comments left as written.
with section("format"):
  line_width = 100
  tab_size = 2
  max_pargs_hwrap = 1000
  max_subgroups_hwrap = 1000
  max_lines_hwrap = 20
  dangle_parens = False

with section("markup"):
  enable_markup = False
