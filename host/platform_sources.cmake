# Sources that belong to one operating system carry its suffix: name_posix.cpp, name_windows.cpp.
# Everything else is portable. A folder's globbed sources go through this filter, so a Windows
# file dropped beside the POSIX one is never compiled on Linux, and the reverse.

# The suffix of the system being built for.
if(WIN32)
  set(MOXLIN_PLATFORM_SUFFIX windows)
else()
  set(MOXLIN_PLATFORM_SUFFIX posix)
endif()

# Sets `out` to the files of `ARGN` that are portable or carry `platform`'s suffix.
function(moxlin_platform_sources out platform)
  set(kept)
  foreach(file IN LISTS ARGN)
    if(file MATCHES "_(posix|windows)(_test)?\\.cpp$" AND NOT CMAKE_MATCH_1 STREQUAL platform)
      continue()
    endif()
    list(APPEND kept ${file})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()
