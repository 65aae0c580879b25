# cmake -P RunConsumer.cmake: installs the built library from BUILD_DIR into a
# fresh temporary folder, configures and builds the consumer project in
# SOURCE_DIR against it with CXX, CXX_FLAGS, LINKER_FLAGS and BUILD_TYPE (the
# settings the library was built with), and checks what it prints for the
# sample document against checkout.expected.
execute_process(COMMAND mktemp -d -t tracemark-consumer.XXXXXX
  OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE ${work})
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()

step("installing" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/install)
step("configuring the consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work}/build
  -DCMAKE_PREFIX_PATH=${work}/install -DCMAKE_CXX_COMPILER=${CXX}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
step("building the consumer" ${CMAKE_COMMAND} --build ${work}/build)

execute_process(COMMAND ${work}/build/shot-text ${SOURCE_DIR}/checkout.json
  RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${work})
file(READ ${SOURCE_DIR}/checkout.expected expected)
if(NOT status EQUAL 0 OR NOT printed STREQUAL expected)
  message(FATAL_ERROR "shot-text exited with ${status}${errors}\nprinted:\n${printed}\nexpected:\n${expected}")
endif()
