# Sources of src/platform/richtext, relative to src/.
list(APPEND QV_CORE_SOURCES
  platform/richtext/rtf_escape.cpp
  platform/richtext/rtf_color_table.cpp
  platform/richtext/font_substitution.cpp
  platform/richtext/rtf_reader.cpp
)
