# The live events' frame decoding and the records' readers, with what they use and nothing else of the app:
# the event decoding benchmark (a release build without the whole app) and the records' fuzzer build these.
file(GLOB VEMBA_EVENT_READ_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/features/conversations/domain/*.cpp
  ${PROJECT_SOURCE_DIR}/src/features/media/domain/*.cpp
  ${PROJECT_SOURCE_DIR}/src/features/tasks/domain/*.cpp
  ${PROJECT_SOURCE_DIR}/src/features/browser/domain/*.cpp
  ${PROJECT_SOURCE_DIR}/src/features/calls/domain/*.cpp
  ${PROJECT_SOURCE_DIR}/src/features/workspace/domain/*.cpp
  ${PROJECT_SOURCE_DIR}/src/core/utils/*.cpp
  ${PROJECT_SOURCE_DIR}/src/core/text/*.cpp
  ${PROJECT_SOURCE_DIR}/src/core/async/*.cpp)
list(APPEND VEMBA_EVENT_READ_SOURCES
  ${PROJECT_SOURCE_DIR}/src/core/network/app_event.cpp
  ${PROJECT_SOURCE_DIR}/src/core/network/describe_error.cpp
  ${PROJECT_SOURCE_DIR}/src/core/network/event_data.cpp
  ${PROJECT_SOURCE_DIR}/src/core/network/event_text.cpp
  ${PROJECT_SOURCE_DIR}/src/core/network/json_dom.cpp
  ${PROJECT_SOURCE_DIR}/src/features/tasks/data/task_event_readers.cpp)
