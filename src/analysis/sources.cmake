# Sources of src/analysis, relative to src/.
list(APPEND QV_CORE_SOURCES
  analysis/sealed_packs.cpp
  analysis/sealed_save.cpp
  analysis/statistics_report.cpp
  analysis/deck_tools.cpp
  analysis/deck_checks.cpp
  analysis/legality.cpp
  analysis/mana_curve.cpp
  analysis/probability.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  analysis/ui/sealed_deck_form.cpp
  analysis/ui/sealed_wiring.cpp
  analysis/ui/stats_form.cpp
  analysis/ui/statistics_wiring.cpp
  analysis/ui/list_copy_keys.cpp
  analysis/ui/mana_curve_form.cpp
  analysis/ui/probability_form.cpp
)
