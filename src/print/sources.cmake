# Sources of src/print, relative to src/.
list(APPEND QV_CORE_SOURCES
  print/card_list_print_command.cpp
  print/card_list_printout.cpp
  print/print_card.cpp
  print/print_rich_text.cpp
  print/proxy_print.cpp
  print/report_cells.cpp
  print/report_output.cpp
  print/rulings_report.cpp
  print/sealed_print.cpp
  print/trade_list.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  print/ui/choose_form.cpp
  print/ui/print_format_dialog.cpp
  print/ui/print_wiring.cpp
  print/ui/proxy_win.cpp
  print/ui/trade_list_wiring.cpp
)
