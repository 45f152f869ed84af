# The framework's plug-in wrappers with the fixes in patches/, built from a patched copy of its
# juce_audio_plugin_client module in the build tree; the installed framework stays as it is.
# HEADERS names further framework headers the wrappers include by module path (as
# juce_audio_processors/format_types/juce_VST3Common.h), copied beside it for patches to reach.
# Every configure copies and patches afresh, and a file whose patched text is unchanged keeps its
# time stamp, so nothing rebuilds for nothing.
#   sombrix2_use_patched_plugin_client(PLUGIN <juce_add_plugin target> FORMATS <format>...
#                                      [HEADERS <module-relative header>...] PATCHES <patch file>...)
function(sombrix2_use_patched_plugin_client)
    cmake_parse_arguments(ARG "" "PLUGIN" "FORMATS;HEADERS;PATCHES" ${ARGN})
    find_program(SOMBRIX2_PATCH patch REQUIRED)

    set(module juce_audio_plugin_client)
    set(staging "${CMAKE_CURRENT_BINARY_DIR}/patched-juce-staging")
    set(patched "${CMAKE_CURRENT_BINARY_DIR}/patched-juce")
    file(REMOVE_RECURSE "${staging}")
    file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${staging}")
    foreach(header IN LISTS ARG_HEADERS)
        get_filename_component(folder "${header}" DIRECTORY)
        file(COPY "${JUCE_MODULES_DIR}/${header}" DESTINATION "${staging}/${folder}")
    endforeach()

    foreach(patch_file IN LISTS ARG_PATCHES)
        execute_process(COMMAND "${SOMBRIX2_PATCH}" -p1 --batch --forward --no-backup-if-mismatch
                                -d "${staging}" -i "${patch_file}"
                        RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "${patch_file} does not apply to the framework in ${JUCE_MODULES_DIR}:\n${output}")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
    endforeach()

    file(GLOB_RECURSE files RELATIVE "${staging}" "${staging}/*")
    foreach(file IN LISTS files)
        configure_file("${staging}/${file}" "${patched}/${file}" COPYONLY)
    endforeach()
    file(REMOVE_RECURSE "${staging}")

    foreach(format IN LISTS ARG_FORMATS)
        get_target_property(sources ${module}_${format} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/${module}/" "${patched}/${module}/")
        set_property(TARGET ${module}_${format} PROPERTY INTERFACE_SOURCES ${sources})
        # The wrappers include the module's headers both by relative and by module path: both must
        # find the copy.
        target_include_directories(${ARG_PLUGIN}_${format} BEFORE PRIVATE "${patched}")
    endforeach()
endfunction()
