# Header-only libraries from Debian (nlohmann-json, standalone Asio) and GoogleTest.
#
# The cross compiler must not see all of /usr/include (it would pick up glibc's
# headers), so the two header-only libraries are handed to every build through
# a folder that holds links to just them.
set(SORVANELLE_THIRD_PARTY_INCLUDE "${CMAKE_BINARY_DIR}/third_party_include")
file(MAKE_DIRECTORY "${SORVANELLE_THIRD_PARTY_INCLUDE}")
foreach(entry nlohmann asio asio.hpp)
  if(NOT EXISTS "/usr/include/${entry}")
    message(FATAL_ERROR "/usr/include/${entry} is missing: install nlohmann-json3-dev and libasio-dev")
  endif()
  file(CREATE_LINK "/usr/include/${entry}" "${SORVANELLE_THIRD_PARTY_INCLUDE}/${entry}" SYMBOLIC)
endforeach()

add_library(sorvanelle_third_party INTERFACE)
target_include_directories(sorvanelle_third_party SYSTEM INTERFACE "${SORVANELLE_THIRD_PARTY_INCLUDE}")
target_compile_definitions(sorvanelle_third_party INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
if(WIN32)
  target_link_libraries(sorvanelle_third_party INTERFACE ws2_32 mswsock)
endif()

find_package(Threads REQUIRED)

if(SORVANELLE_TEST_BUILD)
  if(CMAKE_CROSSCOMPILING)
    # Debian ships GoogleTest as sources; build them with the cross toolchain.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    # GoogleTest 1.11 and later declare these aliases themselves.
    foreach(target gtest gtest_main gmock)
      if(NOT TARGET GTest::${target})
        add_library(GTest::${target} ALIAS ${target})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
