# klom_add_test(NAME [QT] SOURCES ... LIBS ...)
# QT: the program gets a QApplication (offscreen unless QT_QPA_PLATFORM says otherwise).
# One GoogleTest executable; every test case becomes a CTest test run in its own process,
# so the global tables and records start fresh for each.
function(klom_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(ARG_QT)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/main_qt.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE KLOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KLOM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KLOM_SOURCE_DIR=${PROJECT_SOURCE_DIR};KLOM_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# klom_add_bench(NAME SOURCES ... LIBS ...)
function(klom_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE KLOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KLOM_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# Every folder's sources are globbed so that a new file needs no edit of a shared list.
macro(klom_glob_sources var dir)
  file(GLOB ${var} CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
endmacro()
