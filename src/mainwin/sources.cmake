list(APPEND QV_CORE_SOURCES
  mainwin/grid_logic.cpp
  mainwin/menu_logic.cpp
  mainwin/card_copy.cpp
  mainwin/row_move.cpp
  mainwin/notes.cpp
  mainwin/card_language.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  mainwin/ui/main_menus.cpp
  mainwin/ui/main_window.cpp
  mainwin/ui/toolbar_icons.cpp
  mainwin/ui/grid_columns.cpp
  mainwin/ui/grid_pane.cpp
  mainwin/ui/grid_events.cpp
  mainwin/ui/copy_selected_cards.cpp
  mainwin/ui/move_row.cpp
  mainwin/ui/menu_commands.cpp
  mainwin/ui/fields_form.cpp
  mainwin/ui/notes_form.cpp
  mainwin/ui/set_language.cpp
  mainwin/ui/column_popup.cpp
  mainwin/ui/frm_browser.cpp
  mainwin/ui/help_window.cpp
)
