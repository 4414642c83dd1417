# Compiles global_constructor.cpp for the PE32+ target and runs the image build's
# constructor check on it: the check must fail and name the object.
# Usage: cmake -DCLANG=clang++ -DOBJDUMP=llvm-objdump -DCHECK=<check_no_constructors.cmake>
#              -DWORK_DIR=<dir> -P expect_rejected.cmake
set(object ${WORK_DIR}/global_constructor.obj)
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CLANG} --target=x86_64-unknown-windows -std=c++20 -O2 -ffreestanding -c
                        ${CMAKE_CURRENT_LIST_DIR}/global_constructor.cpp -o ${object}
                RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not compile the probe: ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DIMAGE=ConstructorProbe -DINPUTS=${object}
                        -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(rc EQUAL 0)
  message(FATAL_ERROR "the constructor check accepted an object with a global constructor")
endif()
if(NOT errors MATCHES "ConstructorProbe: global objects with dynamic initialisation" OR
   NOT errors MATCHES "global_constructor.obj")
  message(FATAL_ERROR "the constructor check failed without naming the object:\n${errors}")
endif()
message(STATUS "rejected as expected")
