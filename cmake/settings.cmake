# Build-time deployment settings. They are compiled into the library and never read at run time.
# Override any of them on the configure line: cmake --preset release -DVEMBA_ENV=stage ...
set(VEMBA_ENV "prod" CACHE STRING "API environment of this build: prod or stage")
set(VEMBA_FLAVOR_NAME "" CACHE STRING "Flavour name passed by the packaging step (blank when none)")
set(VEMBA_APP_FLAVOR "" CACHE STRING "Second flavour name passed by the packaging step (blank when none)")
