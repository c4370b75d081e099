# Runs groff on the manual and writes the PDF aside before moving it into place, so that a
# failed run never leaves a broken manual behind.
execute_process(
  COMMAND ${GROFF} -ms -t -Tpdf ${SOURCE}
  OUTPUT_FILE ${OUTPUT}.part
  ERROR_VARIABLE messages
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff could not make the manual: ${messages}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
