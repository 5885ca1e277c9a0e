# Sources of src/cardview, relative to src/.
list(APPEND QV_CORE_SOURCES
  cardview/card_text_rtf.cpp
)
