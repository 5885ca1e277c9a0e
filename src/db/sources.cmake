# Sources of src/db, relative to src/.
list(APPEND QV_CORE_SOURCES
  db/busy_cursor.cpp
  db/card_database.cpp
  db/card_vocabulary.cpp
  db/database_kind.cpp
  db/database_upgrade.cpp
  db/db_paths.cpp
  db/file_requests.cpp
  db/grid_slot.cpp
  db/grid_slot_write.cpp
  db/master_list.cpp
  db/recent_files.cpp
  db/record_selection.cpp
  db/record_selection_sql.cpp
  db/reference_databases.cpp
  db/slot_database.cpp
)
