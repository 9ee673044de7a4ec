# The installed program uses its own modules and no other: installs the
# build BUILD into a fresh prefix, checks where the program and its modules
# went and that the program carries no path of the build folder, and runs
# the module probe PROBE (built to look for modules as the installed program
# does) from the installed program's folder. Then the program is copied
# away from its modules, a module of another build (STALE) is put beside the
# program, and an installed module is replaced by one of another build: the
# one beside the program gives way to the installed one, no module of the
# build folder is ever loaded, and a refusal is what the program is told.
set(prefix "${BUILD}/install-test")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/diradi lib/diradi/libdiradi_cvio.so lib/diradi/libdiradi_vision.so)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The places the program looks for modules are Qt strings, UTF-16 in the
# binary; the build folder's path in UTF-8 (a sanitizer's or the debugger's
# names of source files) is no place to look and is let be.
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" build_re "${BUILD}")
file(STRINGS "${prefix}/bin/diradi" hits ENCODING UTF-16LE REGEX "${build_re}")
if(hits)
  message(FATAL_ERROR "the installed program looks for modules in the build folder: ${hits}")
endif()

# Runs the probe copied into DIR; its output must be EXPECTED.
function(probe dir expected_rc expected what)
  file(COPY "${PROBE}" DESTINATION "${dir}")
  get_filename_component(name "${PROBE}" NAME)
  execute_process(COMMAND "${dir}/${name}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL expected_rc OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${what} (${rc}):\n${out}expected (${expected_rc}):\n${expected}")
  endif()
endfunction()

probe("${prefix}/bin" 0
  "libdiradi_cvio.so: ${prefix}/lib/diradi/libdiradi_cvio.so\nlibdiradi_vision.so: ${prefix}/lib/diradi/libdiradi_vision.so\n"
  "installed modules not found from the program's folder")

# The program copied elsewhere without its modules finds none.
set(away "${BUILD}/install-test-away")
file(REMOVE_RECURSE "${away}")
file(COPY "${prefix}/bin/diradi" DESTINATION "${away}/bin")
probe("${away}/bin" 1
  "libdiradi_cvio.so: Module libdiradi_cvio.so not found beside the program\nlibdiradi_vision.so: Module libdiradi_vision.so not found beside the program\n"
  "a program away from its modules loaded others")
file(REMOVE_RECURSE "${away}")

# A module of another build beside the program (left by an older copy) is
# refused and the installed one in lib/diradi is loaded in its place.
file(COPY_FILE "${STALE}" "${prefix}/bin/libdiradi_vision.so")
probe("${prefix}/bin" 0
  "libdiradi_cvio.so: ${prefix}/lib/diradi/libdiradi_cvio.so\nlibdiradi_vision.so: ${prefix}/lib/diradi/libdiradi_vision.so\n"
  "a module of another build beside the program hid the installed one")
file(REMOVE "${prefix}/bin/libdiradi_vision.so")

# A module of another build in the installed folder is refused, and the
# refusal is the answer: no other place is tried.
file(COPY_FILE "${STALE}" "${prefix}/lib/diradi/libdiradi_vision.so")
probe("${prefix}/bin" 1
  "libdiradi_cvio.so: ${prefix}/lib/diradi/libdiradi_cvio.so\nlibdiradi_vision.so: Module libdiradi_vision.so cannot be loaded: ${prefix}/lib/diradi/libdiradi_vision.so: from another build of the program\n"
  "a module of another build was not refused")
file(REMOVE_RECURSE "${prefix}")
message(STATUS "installed: program in bin, modules in lib/diradi, only those loaded")
