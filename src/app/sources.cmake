list(APPEND QV_CORE_SOURCES
  app/version.cpp
  app/column_layout.cpp
  app/config_file.cpp
  app/print_format.cpp
  app/settings_file.cpp
)
