# Builds the target that drops a status and a result: the build must fail, for those reasons.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target dropped_status
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "a dropped status was built:\n${output}")
endif()
if(NOT output MATCHES "dos::Status.*nodiscard")
  message(FATAL_ERROR "the build failed, but not on the dropped status:\n${output}")
endif()
if(NOT output MATCHES "dos::Result<.*nodiscard")
  message(FATAL_ERROR "the build failed, but not on the dropped result:\n${output}")
endif()
