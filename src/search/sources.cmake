# Sources of src/search, relative to src/.
list(APPEND QV_CORE_SOURCES
  search/quoted_literal.cpp
  search/filter_dialog_state.cpp
  search/filter_grammar.cpp
  search/filter_read_back.cpp
  search/find_criteria.cpp
  search/prefix_search.cpp
  search/saved_query_split.cpp
)
list(APPEND QV_WIDGETS_SOURCES
  search/ui/filters_form.cpp
  search/ui/find_form.cpp
  search/ui/sql_form.cpp
  search/ui/grid_search.cpp
  search/ui/query_menu.cpp
)
