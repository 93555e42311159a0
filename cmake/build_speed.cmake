# Build speed: ccache, a fast linker and precompiled headers. None of it changes what is built.

option(VEMBA_PCH "Precompile the third-party headers (see below)" OFF)

# ccache. Precompiled headers need relaxations: ccache cannot see which macros or __TIME__ a precompiled
# header used, and the .gch is always newer than the build's start. The header comes in by -include,
# which is how ccache finds the .gch to hash.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  if(VEMBA_PCH)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  else()
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  endif()
endif()

# __FILE__ (gtest's and Qt's messages, asserts) names files from the checkout, as the unity batches include
# them by absolute path: otherwise every file using it would differ between two checkouts for ccache.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# mold links the many test programs in a fraction of ld.bfd's time (scripts/setup installs it).
option(VEMBA_MOLD "Link with mold when the compiler accepts -fuse-ld=mold" ON)
if(VEMBA_MOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=mold" VEMBA_HAVE_MOLD)
  if(VEMBA_HAVE_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# Precompiled headers: the standard, Qt, QCoro and JSON headers that most files include are parsed once
# per kind of target instead of once per file. gcc takes a precompiled header only where it was built with
# the same -fPIC/-fPIE setting, so the libraries share one (built with vemba_core_base) and the programs another
# (built with vemba_programs_pch, which links what a test program links). With -DVEMBA_PCH=OFF every file
# is compiled with only its own includes.
# Off by default (VEMBA_PCH above): measured with g++ 12 on one file of the library (debug), a header of these is 240 MB and
# loading it costs as much system time as it saves in parsing (7.2 s user + 1.3 s sys without it, 4.9 s +
# 3.7 s with it; a header of the JSON library alone is already 100 MB).
set(VEMBA_PCH_HEADERS
  <algorithm> <chrono> <cmath> <coroutine> <exception> <functional> <memory> <optional> <stdexcept>
  <string> <utility> <variant> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QEvent> <QFile> <QHash> <QList>
  <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QUrlQuery>
  <QVariant>
  <QColor> <QFont> <QFontMetricsF> <QImage> <QKeyEvent> <QMouseEvent> <QPainter> <QPainterPath>
  <QAbstractButton> <QApplication> <QHBoxLayout> <QLabel> <QLineEdit> <QPlainTextEdit> <QScrollArea>
  <QScrollBar> <QVBoxLayout> <QWidget>
  <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <QCoro/QCoroTask> <QCoro/QCoroSignal>
  <nlohmann/json.hpp>)

# Libraries: the first layer (vemba_core_base) builds the header, the others reuse it; the shared
# vemba_app is built after all layers, so it cannot be the one.
# clang writes the headers' modification times into a precompiled header and refuses it when they differ,
# which they do in every fresh clone: without them a header from ccache fits any checkout. It also refuses
# a header built without -pthread in a target that has it (the address book's flags bring it), so every
# target that shares one compiles with it.
set(VEMBA_PCH_OPTIONS -pthread)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND VEMBA_PCH_OPTIONS "SHELL:-Xclang -fno-pch-timestamp")
endif()

function(vemba_library_pch target)
  if(NOT VEMBA_PCH)
    return()
  endif()
  target_compile_options(${target} PRIVATE ${VEMBA_PCH_OPTIONS})
  if(target STREQUAL "vemba_core_base")
    target_precompile_headers(vemba_core_base PRIVATE ${VEMBA_PCH_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM vemba_core_base)
  endif()
  if(target STREQUAL "vemba_app")
    # The export macro would differ between the shared library and the others (gcc then refuses the
    # header); nothing uses it.
    set_target_properties(vemba_app PROPERTIES DEFINE_SYMBOL "")
  endif()
endfunction()

# Programs (test programs, the gallery, benchmarks): a header built by a program that links what a test
# program links, with GoogleTest and the Qt printers on top (which then need no -include of their own).
function(vemba_programs_pch_host support_target printers_header)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/vemba_programs_pch.cpp "int main() { return 0; }\n")
  add_executable(vemba_programs_pch EXCLUDE_FROM_ALL ${CMAKE_CURRENT_BINARY_DIR}/vemba_programs_pch.cpp)
  target_link_libraries(vemba_programs_pch PRIVATE ${support_target})
  vemba_warnings(vemba_programs_pch)
  target_compile_options(vemba_programs_pch PRIVATE ${VEMBA_PCH_OPTIONS})
  target_precompile_headers(vemba_programs_pch PRIVATE ${VEMBA_PCH_HEADERS}
    <gtest/gtest.h> <gmock/gmock.h> <QTest> ${printers_header})
endfunction()

# Qt's test library defines the program's folder (QT_TESTCASE_BUILDDIR), and a precompiled header holds only
# one: programs of other folders (the benchmarks) compile without it.
function(vemba_program_pch target)
  if(NOT VEMBA_PCH)
    return()
  endif()
  get_target_property(folder ${target} BINARY_DIR)
  get_target_property(host_folder vemba_programs_pch BINARY_DIR)
  if(folder STREQUAL host_folder)
    target_compile_options(${target} PRIVATE ${VEMBA_PCH_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM vemba_programs_pch)
  endif()
endfunction()

# Unity builds: a target's files are compiled in batches of VEMBA_UNITY_BATCH as one unit each, so the
# Qt, QCoro and JSON headers most of them include are parsed, and the templates they share instantiated,
# once a batch instead of once a file (compile time measured in docs/performance.md). With
# VEMBA_UNITY_SCOPE=folder (developers' default) batches never mix folders, so a file added to one folder
# moves no other folder's batches; =target (CI) lets a batch span the target's folders, which is what
# pays on a cold build. Either way file-local names must differ across a whole target.
option(VEMBA_UNITY "Compile each folder's files in batches (unity build)" ON)
set(VEMBA_UNITY_BATCH 8 CACHE STRING "Files per unity batch")
set(VEMBA_UNITY_SCOPE folder CACHE STRING "What a batch may span: folder or target")

function(vemba_unity target)
  if(NOT VEMBA_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      continue()  # generated code (resources, moc) stays apart
    endif()
    if(path MATCHES "(/|_)main\\.cpp$")
      continue()  # a main() in a static library is linked only where no program brings its own
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    if(VEMBA_UNITY_SCOPE STREQUAL "target")
      set(folder ${target})
    endif()
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${VEMBA_UNITY_BATCH}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A file's own types that hold file-local ones are no longer in the main file of its unit: g++ would
  # warn that they use the anonymous namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
