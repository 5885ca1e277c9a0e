# The program's composition: the start-up window and the wiring of every
# subsystem into the main window. The top tier (quorvane_startup), beside
# main.cpp: it links every other tier.
list(APPEND QV_STARTUP_SOURCES
  startup/loadfrm.cpp
  startup/wiring.cpp
  startup/event_boundary.cpp
)
