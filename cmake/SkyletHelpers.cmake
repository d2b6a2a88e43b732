# Shared build helpers for every module.

# What the sanitizers are told to ignore: the system libraries' own process-lifetime data and
# threads, nothing of ours. Every test program and the program itself carry it.
set(SKYLET_SANITIZER_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/sanitizer_suppressions.cpp)
# Every test program runs with scratch home, data, config, cache and runtime folders of its own.
set(SKYLET_TEST_FOLDERS ${CMAKE_CURRENT_LIST_DIR}/test_folders.cpp)

# skylet_add_tests(<name> SOURCES <files...> LIBS <targets...> [LABEL <label>])
# One GoogleTest program per module, registered with CTest test by test.
function(skylet_add_tests name)
  if(NOT SKYLET_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${SKYLET_SANITIZER_SUPPRESSIONS} ${SKYLET_TEST_FOLDERS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Where a test finds the files beside it; __FILE__ is no help once a compiler cache
  # rewrites source paths to relative ones.
  target_compile_definitions(${name} PRIVATE SKYLET_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  # Tests that build windows read the laid-out skin (SKYLET_RES_DIR), drawn pictures included.
  if(TARGET skylet_skin)
    add_dependencies(${name} skylet_skin)
  endif()
  if(NOT T_LABEL)
    set(T_LABEL ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 300)
endfunction()

# skylet_sdk_library(<name> SOURCES <files...> [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# An SDK library: a shared library that exports only what is marked SKYSDK_API
# (hidden visibility for the rest), built from an object library that the
# library's own tests link directly so they can reach its internals.
function(skylet_sdk_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name}_objects OBJECT ${L_SOURCES})
  set_target_properties(${name}_objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_objects
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_objects PUBLIC skysdk_common ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  add_library(${name} SHARED)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${name}_objects PUBLIC ${L_PUBLIC_LIBS})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC skysdk_common)
endfunction()

# Third-party libraries found once, as imported targets named PkgConfig::<name>.
find_package(PkgConfig REQUIRED)
foreach(pkg cpp-httplib jsoncpp libcurl libuv sqlcipher tinyxml2 libqrencode minizip cairo pango pangocairo sdl2 flatbuffers zlib x11 xfixes xtst)
  pkg_check_modules(${pkg} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
endforeach()
find_package(OpenSSL 3 REQUIRED)
find_package(Threads REQUIRED)
# libjpeg-turbo and giflib through CMake's own find modules (giflib has no pkg-config file).
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(Boost 1.74 REQUIRED)
if(SKYLET_TSAN)
  # ThreadSanitizer does not model memory fences (GCC refuses them under -Werror). Asio's
  # fences around a handler's call only repeat the ordering its scheduler's mutex gives, which
  # the sanitizer does see, so this build goes without them.
  set_property(TARGET Boost::headers APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS BOOST_ASIO_DISABLE_FENCED_BLOCK)
endif()

# skylet_glob_module(<target> <STATIC|SHARED> [LIBS ...] [TEST_LIBS ...] [INCLUDE dirs] [DEFINES ...])
# A module whose sources are every .cpp below its folder except its tests/, and whose
# tests are every .cpp in tests/. Several people can add files without editing this.
function(skylet_glob_module target kind)
  cmake_parse_arguments(M "" "" "LIBS;TEST_LIBS;INCLUDE;DEFINES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(NOT sources)
    # Nothing written yet: an empty interface so that dependants still link.
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${M_LIBS})
    target_include_directories(${target} INTERFACE ${M_INCLUDE})
    target_compile_definitions(${target} INTERFACE ${M_DEFINES})
    return()
  endif()
  add_library(${target} ${kind} ${sources})
  target_link_libraries(${target} PUBLIC ${M_LIBS})
  target_include_directories(${target} PUBLIC ${M_INCLUDE})
  target_compile_definitions(${target} PUBLIC ${M_DEFINES})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    skylet_add_tests(${target}_tests SOURCES ${tests} LIBS ${target} ${M_TEST_LIBS} LABEL ${target})
  endif()
endfunction()
