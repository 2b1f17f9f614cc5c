# lumetra_add_test(<name> SOURCES <files...> [LIBS <targets...>] [RENDER])
# Builds one GoogleTest executable and registers its tests with CTest.  RENDER registers the
# executable's "*Render*" suites a second time with Coin's automatic render caching switched off,
# so a node that forgets to invalidate the cache shows up as a difference between the two runs.
include(GoogleTest)
function(lumetra_add_test name)
  cmake_parse_arguments(T "RENDER" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "LC_ALL=C")
  if(T_RENDER)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}.nocache."
      TEST_FILTER "*Render*.*"
      PROPERTIES ENVIRONMENT "COIN_AUTO_CACHING=0;LC_ALL=C")
  endif()
endfunction()
