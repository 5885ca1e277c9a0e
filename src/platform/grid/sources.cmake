# Sources of src/platform/grid, relative to src/.
# The data control needs Qt Core alone: the grid slots of db/ own theirs.
list(APPEND QV_PLATFORM_SOURCES
  platform/grid/data_control.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  platform/grid/data_grid.cpp
  platform/grid/data_grid_columns.cpp
  platform/grid/data_grid_editing.cpp
  platform/grid/data_grid_keys.cpp
  platform/grid/data_grid_panes.cpp
  platform/grid/data_grid_selection.cpp
  platform/grid/grid_delegate.cpp
  platform/grid/grid_accessible.cpp
  platform/grid/grid_export.cpp
  platform/grid/grid_model.cpp
  platform/grid/key_codes.cpp
  platform/grid/shown_rows_model.cpp
)
