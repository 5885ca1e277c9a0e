# Sources of src/transfer, relative to src/.
list(APPEND QV_CORE_SOURCES
  transfer/rulings_text.cpp
)
