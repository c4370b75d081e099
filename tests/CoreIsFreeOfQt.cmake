# Fails when a source of the core (engine, dsp, library, platform core, limiter and FFT, the
# MIDI learn map) includes a Qt or view-layer header.
file(GLOB_RECURSE sources
  ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp
  ${ROOT}/dsp/*.h ${ROOT}/dsp/*.cpp
  ${ROOT}/library/*.h ${ROOT}/library/*.cpp
  ${ROOT}/platform/core/*.h ${ROOT}/platform/core/*.cpp
  ${ROOT}/platform/limiter/*.h ${ROOT}/platform/limiter/*.cpp
  ${ROOT}/platform/fft/*.h ${ROOT}/platform/fft/*.cpp
  ${ROOT}/editor/MIDILearn.h ${ROOT}/editor/MIDILearn.cpp)
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|Qt[A-Za-z]*/|platform/ui/|editor/(RootView|ViewButton|GUI))")
  if(lines)
    list(APPEND offenders "${source}: ${lines}")
  endif()
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no core sources found under ${ROOT}")
endif()
if(offenders)
  string(REPLACE ";" "\n" report "${offenders}")
  message(FATAL_ERROR "the core includes UI headers:\n${report}")
endif()
message(STATUS "${count} core sources, none includes Qt")
