# Sources of src/platform/ini, relative to src/.
list(APPEND QV_PLATFORM_SOURCES
  platform/ini/ini_file.cpp
)
