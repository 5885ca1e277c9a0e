# Sources of src/db, relative to src/.
list(APPEND QV_CORE_SOURCES
  db/card_vocabulary.cpp
  db/database_kind.cpp
  db/db_messages.cpp
  db/recent_files.cpp
  db/record_selection_sql.cpp
)
