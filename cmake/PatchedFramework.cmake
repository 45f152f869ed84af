# The framework with the fixes in patches/, built from patched copies in the build tree; the
# installed framework stays as it is. Every configure copies and patches afresh, and a file whose
# patched text is unchanged keeps its time stamp, so nothing rebuilds for nothing. A patch that
# no longer applies stops the configure with the reason.

set(SOMBRIX2_PATCHED_JUCE "${CMAKE_BINARY_DIR}/patched-juce")

# Copies ITEMS (module folders or files, relative to the framework's modules folder) into the
# patched tree and applies PATCHES (-p1, paths relative to the modules folder) to the copy.
function(sombrix2_copy_and_patch)
    cmake_parse_arguments(ARG "" "" "ITEMS;PATCHES" ${ARGN})
    find_program(SOMBRIX2_PATCH patch REQUIRED)

    set(staging "${CMAKE_BINARY_DIR}/patched-juce-staging")
    file(REMOVE_RECURSE "${staging}")
    foreach(item IN LISTS ARG_ITEMS)
        get_filename_component(folder "${item}" DIRECTORY)
        file(COPY "${JUCE_MODULES_DIR}/${item}" DESTINATION "${staging}/${folder}")
    endforeach()

    foreach(patch_file IN LISTS ARG_PATCHES)
        execute_process(COMMAND "${SOMBRIX2_PATCH}" -p1 --batch --forward --no-backup-if-mismatch
                                -d "${staging}" -i "${patch_file}"
                        RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "${patch_file} does not apply to the framework in ${JUCE_MODULES_DIR}:\n${output}")
        endif()
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
    endforeach()

    file(GLOB_RECURSE files RELATIVE "${staging}" "${staging}/*")
    foreach(file IN LISTS files)
        configure_file("${staging}/${file}" "${SOMBRIX2_PATCHED_JUCE}/${file}" COPYONLY)
    endforeach()
    file(REMOVE_RECURSE "${staging}")
endfunction()

# Points a module target's sources at its copy in the patched tree.
function(sombrix2_compile_patched_copy target module)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/${module}/" "${SOMBRIX2_PATCHED_JUCE}/${module}/")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()

# The plug-in wrappers of FORMATS built from a patched copy of juce_audio_plugin_client. HEADERS
# names further framework headers the patched wrappers include by their own relative path (as
# juce_audio_processors/format_types/juce_VST3Common.h), copied beside it for patches to reach.
#   sombrix2_use_patched_plugin_client(PLUGIN <juce_add_plugin target> FORMATS <format>...
#                                      [HEADERS <module-relative header>...] PATCHES <patch file>...)
function(sombrix2_use_patched_plugin_client)
    cmake_parse_arguments(ARG "" "PLUGIN" "FORMATS;HEADERS;PATCHES" ${ARGN})
    set(module juce_audio_plugin_client)
    sombrix2_copy_and_patch(ITEMS ${module} ${ARG_HEADERS} PATCHES ${ARG_PATCHES})
    foreach(format IN LISTS ARG_FORMATS)
        sombrix2_compile_patched_copy(${module}_${format} ${module})
        # The wrappers include the module's headers both by relative and by module path: both must
        # find the copy.
        target_include_directories(${ARG_PLUGIN}_${format} BEFORE PRIVATE "${SOMBRIX2_PATCHED_JUCE}")
    endforeach()
endfunction()

# A whole module compiled from a patched copy, wherever it is used (the plug-ins, the tools, the
# tests and our hosts alike). Only for patches of the module's own source files: its headers are
# still found where the framework is installed.
#   sombrix2_use_patched_module(MODULE <module> PATCHES <patch file>...)
function(sombrix2_use_patched_module)
    cmake_parse_arguments(ARG "" "MODULE" "PATCHES" ${ARGN})
    sombrix2_copy_and_patch(ITEMS ${ARG_MODULE} PATCHES ${ARG_PATCHES})
    sombrix2_compile_patched_copy(${ARG_MODULE} ${ARG_MODULE})
endfunction()
