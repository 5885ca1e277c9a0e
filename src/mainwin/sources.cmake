list(APPEND QV_CORE_SOURCES
  mainwin/grid_logic.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  mainwin/ui/main_window.cpp
  mainwin/ui/grid_columns.cpp
  mainwin/ui/grid_events.cpp
)
