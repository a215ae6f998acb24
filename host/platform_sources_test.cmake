# Run with cmake -P: the platform filter keeps portable files and only the chosen system's own.
include(${CMAKE_CURRENT_LIST_DIR}/platform_sources.cmake)

set(files a/log.cpp a/installer_launch_posix.cpp a/installer_launch_windows.cpp a/installer_launch_test.cpp
    a/tray_windows_test.cpp a/posix_names.cpp a/windows.cpp)
set(cases
  "posix,a/log.cpp,a/installer_launch_posix.cpp,a/installer_launch_test.cpp,a/posix_names.cpp,a/windows.cpp"
  "windows,a/log.cpp,a/installer_launch_windows.cpp,a/installer_launch_test.cpp,a/tray_windows_test.cpp,a/posix_names.cpp,a/windows.cpp")
foreach(case IN LISTS cases)
  string(REPLACE "," ";" parts "${case}")
  list(GET parts 0 platform)
  list(SUBLIST parts 1 -1 expected)
  moxlin_platform_sources(kept ${platform} ${files})
  if(NOT kept STREQUAL expected)
    message(FATAL_ERROR "For ${platform} the filter kept [${kept}], expected [${expected}]")
  endif()
endforeach()
message(STATUS "platform filter: portable and own-platform files kept")
