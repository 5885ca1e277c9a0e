list(APPEND QV_CORE_SOURCES
  app/version.cpp
)
