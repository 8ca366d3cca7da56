# Installation: the tool and the interpreter, the libraries, the public
# headers (in include/gribo, beside no other Lua's), the CMake package
# (find_package(gribo CONFIG): gribo::gribo, gribo::runtime, gribo::lua,
# gribo::interpreter and the functions of GriboBinding.cmake), pkg-config
# files and the man page.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(GRIBO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/gribo)

set_target_properties(gribo PROPERTIES EXPORT_NAME gribo)
set_target_properties(gribo_runtime PROPERTIES EXPORT_NAME runtime)
set_target_properties(gribo_lua_libs PROPERTIES EXPORT_NAME lua)
set_target_properties(gribo_lua_core PROPERTIES EXPORT_NAME lua_core)
set_target_properties(lua40 PROPERTIES EXPORT_NAME engine)
set_target_properties(lua40lib PROPERTIES EXPORT_NAME lualibs)
set_target_properties(lua40interp PROPERTIES EXPORT_NAME interpreter)

install(TARGETS gribo gribo_runtime gribo_lua_core gribo_lua_libs lua40 lua40lib lua40interp
  EXPORT griboTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS lua RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/lua/include/lua.h
    ${PROJECT_SOURCE_DIR}/lua/include/lualib.h
    ${PROJECT_SOURCE_DIR}/lua/include/lauxlib.h
    ${PROJECT_SOURCE_DIR}/lua/include/luadebug.h
    ${PROJECT_SOURCE_DIR}/lib/gribo.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gribo)

install(EXPORT griboTargets NAMESPACE gribo:: DESTINATION ${GRIBO_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/griboConfig.cmake.in
  ${PROJECT_BINARY_DIR}/griboConfig.cmake
  INSTALL_DESTINATION ${GRIBO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/griboConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/griboConfig.cmake
    ${PROJECT_BINARY_DIR}/griboConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/GriboBinding.cmake
    ${PROJECT_SOURCE_DIR}/cmake/GriboCheckUnit.cmake
  DESTINATION ${GRIBO_INSTALL_CMAKEDIR})

# pkg-config files find the prefix from their own place, so that an install
# with --prefix gets them right.
set(GRIBO_PC_PREFIX "\${pcfiledir}/..")
string(REPLACE "/" ";" libdir_parts "${CMAKE_INSTALL_LIBDIR}")
foreach(part ${libdir_parts})
  string(APPEND GRIBO_PC_PREFIX "/..")
endforeach()
foreach(pc gribo-lua gribo-runtime)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/docs/gribo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
