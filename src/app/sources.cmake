list(APPEND QV_CORE_SOURCES
  app/version.cpp
  app/app_dir.cpp
  app/trace_log.cpp
  app/services.cpp
  app/path_helpers.cpp
  app/parse_number.cpp
  app/file_choosers.cpp
  app/form_placement.cpp
  app/column_layout.cpp
  app/config_file.cpp
  app/print_format.cpp
  app/settings_file.cpp
  app/symbol_fonts.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  app/ui/place_form.cpp
  app/ui/dialog_box.cpp
  app/ui/dialog_box_progress.cpp
  app/ui/about.cpp
  app/ui/loadfrm.cpp
  app/single_instance.cpp
)
