# What `cmake --install` puts under the prefix: the program, the SDK's shared libraries with
# the project's shared libraries they need, the SDK's public headers, and the desktop entry
# with its icon. Everything is found relative to the program ($ORIGIN), so the prefix can be
# anywhere and read-only.
include(GNUInstallDirs)

set(SKYLET_SDK_LIBRARIES fetchline wirelane gatepost corelink handset)

# Every shared library the modules build (the SDK's and the platform ones they load).
set(skylet_shared_libraries)
foreach(module IN LISTS SKYLET_MODULES)
  if(module MATCHES "^(tools|tests|bench)" OR NOT EXISTS ${CMAKE_SOURCE_DIR}/${module}/CMakeLists.txt)
    continue()
  endif()
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${module} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND skylet_shared_libraries ${target})
    endif()
  endforeach()
endforeach()

set(skylet_rpath "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(skylet PROPERTIES INSTALL_RPATH "${skylet_rpath}")
set_target_properties(${skylet_shared_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS skylet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${skylet_shared_libraries} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Public headers: each SDK library's include folder, the shared SDK conventions, and the
# vendor base headers the SDK's log header names.
foreach(library IN LISTS SKYLET_SDK_LIBRARIES)
  if(TARGET ${library} AND EXISTS ${CMAKE_SOURCE_DIR}/sdk/${library}/include)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/sdk/${library}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sdk/common/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/platform/base/log.h ${CMAKE_SOURCE_DIR}/platform/base/export.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/base)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/skylet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/skylet.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)

# The install test installs what the build made: the program and every library above.
if(TARGET skylet_app_tests)
  add_dependencies(skylet_app_tests ${skylet_shared_libraries})
  target_compile_definitions(skylet_app_tests PRIVATE SKYLET_BUILD_DIR="${CMAKE_BINARY_DIR}"
                             SKYLET_CMAKE="${CMAKE_COMMAND}" SKYLET_INSTALL_LIBDIR="${CMAKE_INSTALL_LIBDIR}")
endif()
