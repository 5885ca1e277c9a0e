# Sources of src/db, relative to src/.
list(APPEND QV_CORE_SOURCES
  db/card_vocabulary.cpp
  db/db_messages.cpp
)
