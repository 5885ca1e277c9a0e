# How the tree is compiled quickly: precompiled headers for the heavy common
# headers, unity batches for the libraries and the test programs, and the
# LLVM linker where the machine has it.

option(QUORVANE_PCH "Precompile the common Qt, GoogleTest and standard headers" ON)
option(QUORVANE_UNITY "Compile the sources of a target in batches (unity build)" ON)
set(QUORVANE_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")
# Full debug information (-g) costs about a third of the compile time of
# optimised code; line tables (-g1) keep file, line and function in every
# backtrace and sanitizer report. Turn this off for a debugger session that
# needs local variables.
option(QUORVANE_LINE_TABLES "Debug information as line tables only (-g1)" ON)
# Test code runs once per suite: compiled without optimisation it builds about
# three times faster, while the libraries under test keep the build type's flags.
option(QUORVANE_QUICK_TESTS "Compile test code without optimisation (-O0)" ON)

if(QUORVANE_LINE_TABLES)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# lld links the large test programs several times faster than the default
# linker; without it the default one is used.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QV_HAVE_LLD)
if(QV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The headers each tier includes almost everywhere. Every tier's list holds
# the one below it.
set(QV_PCH_CORE
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional>
  <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
  <QList> <QMap> <QObject> <QSet> <QString> <QStringList> <QVariant>)
set(QV_PCH_GUI ${QV_PCH_CORE}
  <QColor> <QFont> <QFontMetrics> <QImage> <QPainter> <QPixmap> <QTextDocument>)
set(QV_PCH_WIDGETS ${QV_PCH_GUI}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGroupBox>
  <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMenu>
  <QPushButton> <QRadioButton> <QTimer> <QVBoxLayout> <QWidget>)
set(QV_PCH_TESTS ${QV_PCH_WIDGETS} <gtest/gtest.h> <QTest>)

# quorvane_speed_up(<target> <header list variable> [REUSE <target>])
# Precompiles the listed headers for a target (or takes the precompiled
# headers of another target built with the same flags) and compiles its
# sources in unity batches.
function(quorvane_speed_up target list)
  cmake_parse_arguments(S "" "REUSE" "" ${ARGN})
  if(QUORVANE_PCH)
    if(S_REUSE)
      target_precompile_headers(${target} REUSE_FROM ${S_REUSE})
    else()
      target_precompile_headers(${target} PRIVATE ${${list}})
    endif()
  endif()
  if(QUORVANE_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORVANE_UNITY_BATCH})
  endif()
endfunction()
