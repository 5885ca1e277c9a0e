# Sources of src/platform/dao, relative to src/.
list(APPEND QV_PLATFORM_SOURCES
  platform/dao/dao_types.h
  platform/dao/field_def.h
  platform/dao/index_def.h
  platform/dao/table_def.h
  platform/dao/table_def.cpp
  platform/dao/dao_connection.h
  platform/dao/dao_connection.cpp
  platform/dao/database.h
  platform/dao/database.cpp
  platform/dao/workspace.h
  platform/dao/workspace.cpp
  platform/dao/transaction_guard.h
  platform/dao/transaction_guard.cpp
  platform/dao/keyset_cursor.h
  platform/dao/keyset_cursor.cpp
  platform/dao/position_map.h
  platform/dao/position_map.cpp
  platform/dao/recordset.h
  platform/dao/recordset.cpp
  platform/dao/jet_sql.h
  platform/dao/jet_sql.cpp
  platform/dao/jet_functions.cpp
)
