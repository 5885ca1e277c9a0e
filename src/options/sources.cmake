# Sources of src/options, relative to src/.
list(APPEND QV_CORE_SOURCES
  options/setup_model.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  options/ui/setup.cpp
  options/ui/options_wiring.cpp
)
