# Precompiled headers: the standard and Qt headers that most files include, compiled once per
# tree. The libraries (and the program and benchmarks) reuse kolvane_framework's; the test
# programs reuse kolvane_test_headers', which adds all of QtCore (<QtTest> pulls it in). GCC
# takes a precompiled header only where the definitions it was made with are the same: a
# reusing target may add definitions, none that these headers look at (QtTest's own do, so
# <QtTest> stays out). The warning -Winvalid-pch (CMake turns it on) says when one is not used.
set(KOLVANE_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <cstdlib> <exception> <functional> <limits> <memory>
  <optional> <string> <string_view> <utility> <vector>
  <QAction> <QApplication> <QByteArray> <QClipboard> <QColor> <QComboBox> <QCoreApplication>
  <QDateTime> <QDir> <QFile> <QFileInfo> <QGuiApplication> <QHash> <QImage> <QKeyEvent>
  <QLabel> <QLineEdit> <QList> <QMenu> <QMimeData> <QMouseEvent> <QObject> <QPainter>
  <QPlainTextEdit> <QPointer> <QPushButton> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
  <QWidget>)

# Makes target reuse the precompiled headers of owner.
function(kolvane_reuse_headers target owner)
  if(NOT target STREQUAL owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# kolvane_library(<target> [DEPS <targets...>])
# One static library per folder: every .cpp and .h in the folder (not in sub-folders)
# belongs to it. New files are picked up when the build runs again.
set(KOLVANE_LIBRARIES "" CACHE INTERNAL "")
function(kolvane_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # The file list, kept as a source of the target: moc's dependency list holds every
  # source, so when a file joins the folder this file changes and moc looks again.
  string(REPLACE ";" "\n// " listing "${sources}")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.h CONTENT "// ${listing}\n")
  add_library(${target} STATIC ${sources} ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.h)
  # Headers are included by folder path from the project root: #include "framework/Dialogs.h"
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(target STREQUAL "kolvane_framework")
    target_precompile_headers(${target} PRIVATE ${KOLVANE_PCH_HEADERS})
  else()
    kolvane_reuse_headers(${target} kolvane_framework)
  endif()
  set(KOLVANE_LIBRARIES ${KOLVANE_LIBRARIES} ${target} CACHE INTERNAL "")
endfunction()

# The test programs' precompiled headers, made once: a target with the libraries' flags that
# only compiles them.
function(kolvane_test_headers)
  if(TARGET kolvane_test_headers)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/kolvane_test_headers.cpp
       CONTENT "// Only here to compile the test programs' precompiled headers.\n")
  add_library(kolvane_test_headers OBJECT ${CMAKE_BINARY_DIR}/generated/kolvane_test_headers.cpp)
  target_link_libraries(kolvane_test_headers PRIVATE kolvane_framework)
  target_precompile_headers(kolvane_test_headers PRIVATE ${KOLVANE_PCH_HEADERS} <QtCore>)
endfunction()

# kolvane_tests(LIBS <targets...> [WRAPPED <test> <script> ...])
# Every tst_*.cpp in the calling folder becomes one QtTest executable run by CTest
# on the offscreen platform. A test named in WRAPPED runs as: <script> <test binary>.
function(kolvane_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;WRAPPED" ${ARGN})
  kolvane_test_headers()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    kolvane_reuse_headers(${name} kolvane_test_headers)
    # Moc's collection file of a test program is empty (the test includes its own moc output):
    # loading the headers would cost more than it saves.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_compile_definitions(${name} PRIVATE
      KOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KOLVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
    list(FIND ARG_WRAPPED ${name} wrapped)
    if(wrapped EQUAL -1)
      add_test(NAME ${name} COMMAND ${name})
    else()
      math(EXPR wrapped "${wrapped} + 1")
      list(GET ARG_WRAPPED ${wrapped} script)
      add_test(NAME ${name} COMMAND ${script} $<TARGET_FILE:${name}>)
    endif()
    set(environment "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
    if(KOLVANE_SANITIZE)
      # Any report fails the test; leaks are looked for at exit.
      list(APPEND environment
        "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
    if(KOLVANE_SANITIZE)
      # Reports that do not end the process (a warning, one from a child process) fail it too.
      set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION
        "ERROR: AddressSanitizer;ERROR: LeakSanitizer;WARNING: ASan;: runtime error: ")
    endif()
  endforeach()
endfunction()

# kolvane_link_stamp(<executable> DEPENDS <targets and files...>)
# The executable's build date: a small source written with the time of day whenever one of
# the dependencies changed, so it is compiled and linked afresh with every link of the
# executable. It hands the time to modErr (the error report's "Kolvane Build Date").
function(kolvane_link_stamp target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_linkstamp.cpp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/LinkStamp.cmake
    DEPENDS ${ARG_DEPENDS} ${PROJECT_SOURCE_DIR}/cmake/LinkStamp.cmake
    COMMENT "Stamping ${target} with its link time"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()
