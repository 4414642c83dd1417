# Fails when an object or archive that goes into a firmware image holds dynamic
# initialisers (.CRT$XC* sections): nothing in an EFI image would run them, so a global
# object with a constructor would silently stay unconstructed.
# Usage: cmake -DOBJDUMP=llvm-objdump -DIMAGE=name -DINPUTS="a.obj;b.a" -P check_no_constructors.cmake
set(offenders "")
foreach(input ${INPUTS})
  execute_process(COMMAND ${OBJDUMP} --section-headers ${input} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${input}")
  endif()
  # An archive lists each member as "lib.a(file.obj):" before its sections.
  set(member ${input})
  string(REPLACE "\n" ";" lines "${sections}")
  foreach(line ${lines})
    if(line MATCHES "^([^ \t].*):[ \t]+file format")
      set(member ${CMAKE_MATCH_1})
    elseif(line MATCHES "\\.CRT\\$XC")
      list(APPEND offenders ${member})
    endif()
  endforeach()
endforeach()
if(offenders)
  list(REMOVE_DUPLICATES offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "${IMAGE}: global objects with dynamic initialisation (constructors) in\n  ${text}\n"
                      "Firmware images run no constructors: make the object constexpr-initialised "
                      "or set it up in code.")
endif()
