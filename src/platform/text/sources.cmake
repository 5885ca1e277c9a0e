list(APPEND QV_PLATFORM_SOURCES
  platform/text/vb.cpp
)
