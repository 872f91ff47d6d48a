# Draws the pictures into OUT with DRAWER and fails unless the bitmap drawn is KEPT byte for byte.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${DRAWER}" "${OUT}" RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "the drawer failed: ${drawn}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/bus130.bmp" "${KEPT}"
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${OUT}/bus130.bmp differs from ${KEPT}")
endif()
