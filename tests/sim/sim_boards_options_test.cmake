# Runs sim_boards with --help and with an unknown option in an empty folder.
set(dir ${CMAKE_CURRENT_BINARY_DIR}/sim_boards_options_test)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/home)
set(ENV{HOME} ${dir}/home)

execute_process(COMMAND ${SIM} --help WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT out MATCHES "--pass-through" OR NOT out MATCHES "--flight-cycle")
  message(FATAL_ERROR "--help: exit ${rc}, printed:\n${out}${err}")
endif()

execute_process(COMMAND ${SIM} --no-such-option WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 60)
if(rc EQUAL 0 OR NOT err MATCHES "no-such-option")
  message(FATAL_ERROR "an unknown option: exit ${rc}, printed:\n${out}${err}")
endif()

file(GLOB left LIST_DIRECTORIES true ${dir}/* ${dir}/.* ${dir}/home/* ${dir}/home/.*)
list(REMOVE_ITEM left ${dir}/home)
if(left)
  message(FATAL_ERROR "sim_boards left files behind: ${left}")
endif()
