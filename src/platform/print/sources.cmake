# Sources of src/platform/print, relative to src/.
# The printer model, the recording fake and the text-file printer need Qt Gui;
# the printer over QPrinter needs PrintSupport.
list(APPEND QV_CORE_SOURCES
  platform/print/print_job.cpp
  platform/print/printer.cpp
  platform/print/recording_printer.cpp
  platform/print/text_file_printer.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  platform/print/qt_printer.cpp
)
