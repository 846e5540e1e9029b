# Warnings are errors in the project's own sources only; JUCE's module files
# produce false positives (-Wdangling-pointer) in Release.
function(korvath_strict_warnings target)
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
        if(src MATCHES "^${PROJECT_SOURCE_DIR}/(source|tests|tools|benchmarks)/")
            set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra -Werror)
        endif()
    endforeach()
endfunction()

# Lets a target that links a JUCE-based static library see JUCE's headers and
# settings without compiling the module sources a second time.
function(korvath_use_juce_from consumer library)
    target_link_libraries(${consumer} PRIVATE ${library})
    target_include_directories(${consumer} SYSTEM PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${consumer} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

# JUCE settings that the plug-in and the host library share.
function(korvath_juce_settings target)
    target_compile_definitions(${target} PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)
endfunction()
