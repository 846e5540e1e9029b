# JUCE 7.0.5's VST3 wrapper copies each bus's channel mapping, and the vector
# inside it, on every audio block: an allocation and a free on the audio
# thread. Later JUCE takes a reference there. Every target of ours builds
# against a copy of juce_audio_processors in the build folder with that word
# mended; the installed module stays untouched. A patch that no longer fits
# JUCE's text stops the configure.

find_program(KORVATH_PATCH_PROGRAM patch REQUIRED)

get_target_property(korvath_juce_modules juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(korvath_patched_modules "${PROJECT_BINARY_DIR}/juce-patched")
set(korvath_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-mapping-reference.patch")
set(korvath_patched_header juce_audio_processors/format_types/juce_VST3Common.h)

# The patched header is written only when it changes, so a reconfigure does
# not rebuild what includes it.
file(COPY "${korvath_juce_modules}/juce_audio_processors" DESTINATION "${korvath_patched_modules}"
     PATTERN juce_VST3Common.h EXCLUDE)
execute_process(
    COMMAND "${KORVATH_PATCH_PROGRAM}" --batch --forward --fuzz=0 --silent --reject-file=-
            --output=${korvath_patched_modules}/juce_VST3Common.h.new
            "${korvath_juce_modules}/${korvath_patched_header}" "${korvath_patch}"
    RESULT_VARIABLE korvath_patch_result
    OUTPUT_VARIABLE korvath_patch_output
    ERROR_VARIABLE korvath_patch_output)
if(NOT korvath_patch_result EQUAL 0)
    message(FATAL_ERROR "${korvath_patch} does not apply to ${korvath_juce_modules}/${korvath_patched_header}:\n"
                        "${korvath_patch_output}")
endif()
file(COPY_FILE "${korvath_patched_modules}/juce_VST3Common.h.new" "${korvath_patched_modules}/${korvath_patched_header}"
     ONLY_IF_DIFFERENT)
file(REMOVE "${korvath_patched_modules}/juce_VST3Common.h.new")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${korvath_patch}" "${korvath_juce_modules}/${korvath_patched_header}")

# The module's sources and SDK headers come from the copy, and so do its
# headers: a directory's include path comes before every path that the JUCE
# targets bring. Not SYSTEM: -isystem paths are searched after all -I ones.
function(korvath_use_patched_copy target property)
    get_target_property(value ${target} ${property})
    string(REPLACE "${korvath_juce_modules}/juce_audio_processors/" "${korvath_patched_modules}/juce_audio_processors/"
           value "${value}")
    set_property(TARGET ${target} PROPERTY ${property} "${value}")
endfunction()
korvath_use_patched_copy(juce_audio_processors INTERFACE_SOURCES)
korvath_use_patched_copy(juce_vst3_headers INTERFACE_INCLUDE_DIRECTORIES)
korvath_use_patched_copy(juce_lilv_headers INTERFACE_INCLUDE_DIRECTORIES)
include_directories(BEFORE "${korvath_patched_modules}")
