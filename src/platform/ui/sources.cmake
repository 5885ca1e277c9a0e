# Sources of src/platform/ui, relative to src/.
# The interface, the progress box rules and the scripted implementation need
# Qt Core only; the Qt implementation needs Widgets.
list(APPEND QV_PLATFORM_SOURCES
  platform/ui/ui_services.cpp
  platform/ui/progress_box.cpp
  platform/ui/scripted_progress_box.cpp
  platform/ui/scripted_ui_services.cpp
  platform/ui/query_progress.cpp
  platform/ui/work_fiber.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  platform/ui/qt_ui_services.cpp
  platform/ui/line_choices.cpp
)
