list(APPEND QV_PLATFORM_SOURCES
  platform/text/vb.cpp
  platform/text/caught.cpp
  platform/text/number_text.cpp
  platform/text/text_codec.cpp
  platform/text/text_file_reader.cpp
  platform/text/text_file_writer.cpp
)
# The colour conversion needs Qt Gui.
list(APPEND QV_CORE_SOURCES
  platform/text/vb_color.h
)
