# Regenerates the factory samples into OUTPUT and compares them byte for byte
# with the committed files in COMMITTED.
#   cmake -DGENERATOR=... -DCOMMITTED=... -DOUTPUT=... -P CompareFactorySamples.cmake
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the sample generator failed: ${status}")
endif()

file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*")
file(GLOB generated RELATIVE "${OUTPUT}" "${OUTPUT}/*")
list(SORT committed)
list(SORT generated)
if(NOT committed STREQUAL generated)
    message(FATAL_ERROR "generated files (${generated}) differ from the committed ones (${committed})")
endif()

foreach(name IN LISTS committed)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COMMITTED}/${name}" "${OUTPUT}/${name}" RESULT_VARIABLE differs)
    if(differs)
        list(APPEND changed "${name}")
    endif()
endforeach()
if(changed)
    message(FATAL_ERROR "regenerated samples differ from resources/samples: ${changed}")
endif()
file(REMOVE_RECURSE "${OUTPUT}")
list(LENGTH committed count)
message(STATUS "${count} factory samples match their generator")
