list(APPEND QV_WIDGETS_SOURCES
  mainwin/ui/main_window.cpp
)
