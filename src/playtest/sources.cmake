# Sources of src/playtest, relative to src/.
list(APPEND QV_CORE_SOURCES
  playtest/zone_entry.cpp
  playtest/card_object.cpp
  playtest/card_box.cpp
  playtest/table_places.cpp
  playtest/card_bitmaps.cpp
  playtest/playtest_table.cpp
  playtest/sideboard_deck.cpp
  playtest/master_card.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  playtest/ui/table_widgets.cpp
  playtest/ui/play_test.cpp
  playtest/ui/create_card_form.cpp
  playtest/ui/sideboard.cpp
  playtest/ui/playtest_wiring.cpp
)
