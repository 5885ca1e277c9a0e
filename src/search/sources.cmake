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
