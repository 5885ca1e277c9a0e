# Sources of src/cardview, relative to src/.
list(APPEND QV_CORE_SOURCES
  cardview/card_text_rtf.cpp
  cardview/card_pictures.cpp
  cardview/picture_store.cpp
  cardview/view_card_builder.cpp
)
# The build tree finds the built-in pictures in the source tree until the
# application folder has its own copy.
set_source_files_properties(cardview/picture_store.cpp PROPERTIES
  COMPILE_DEFINITIONS "QV_SOURCE_GRAPHICS_DIR=\"${PROJECT_SOURCE_DIR}/data/graphics\"")
list(APPEND QV_CORE_SOURCES
  cardview/view_card_layout.cpp
  cardview/record_editor_values.cpp
  cardview/card_face_image.cpp
  cardview/cost_symbols.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  cardview/ui/elastic_pane.cpp
  cardview/ui/view_card_form.cpp
  cardview/ui/edit_card.cpp
  cardview/ui/card_view_wiring.cpp
)
