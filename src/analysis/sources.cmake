# Sources of src/analysis, relative to src/.
list(APPEND QV_CORE_SOURCES
  analysis/statistics_report.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  analysis/ui/stats_form.cpp
  analysis/ui/statistics_wiring.cpp
)
