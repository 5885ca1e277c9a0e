# Sources of src/maintenance, relative to src/.
list(APPEND QV_CORE_SOURCES
  maintenance/maintenance_common.cpp
  maintenance/file_switch.cpp
  maintenance/combine_duplicates.cpp
  maintenance/database_copy.cpp
  maintenance/rulings_import.cpp
  maintenance/save_as.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  maintenance/ui/print_html.cpp
  maintenance/ui/maintenance_wiring.cpp
)
