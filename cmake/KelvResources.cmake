# Resource scripts (.rc), compiled with the mingw-w64 windres:
#
#   kelv_add_resource_dll(<target> OUTPUT_NAME <name> RC <file.rc>
#                         [INCLUDE_DIRS <dir>...] [DEPENDS <file>...] [DEFINES <NAME[=value]>...]
#                         [OUTPUT_DIRECTORY <dir>] [IMAGE_BASE <address>])
#       A resource-only PE32+ library, as the driver's font files and resource libraries are on
#       Windows: <dir>/<name>.DLL, or <dir>/<name> when the name already has an extension.
#       <dir> defaults to the current binary directory. The target is part of ALL; its target
#       property KELV_OUTPUT_FILE holds the full path of the library.
#
#   kelv_embed_resources(<target> <file.rc>...
#                        [INCLUDE_DIRS <dir>...] [DEPENDS <file>...] [DEFINES <NAME[=value]>...])
#       Compiles the scripts to .res files and puts their bytes into the shared library <target>
#       (call it in the directory that creates <target>). The platform's LoadLibraryW finds them
#       through the exported symbol `kelv_embedded_resources`: the 4 bytes "KRES", a u32 layout
#       version (1), a u64 byte count, then the .res files back to back. A version script that
#       limits the library's exports must keep that symbol.
#
# Scripts are read as UTF-8 (code page 65001) and preprocessed with the host C compiler, with
# RC_INVOKED defined; the script's own folder and platform/include (winver.h for VERSIONINFO) are on
# the include path, and files the script names (BITMAP "x.bmp", ICON "x.ico") are found relative to
# the script's folder. Headers the script includes are tracked; name the binary files it reads in
# DEPENDS so that a change to them rebuilds it.

find_program(KELV_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)
find_program(KELV_PE_LD NAMES x86_64-w64-mingw32-ld REQUIRED)

# windres <rc> into <out> in <format> (coff or res).
function(_kelv_windres rc out format)
  cmake_parse_arguments(W "" "" "INCLUDE_DIRS;DEPENDS;DEFINES" ${ARGN})
  get_filename_component(rc_abs "${rc}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(rc_dir "${rc_abs}" DIRECTORY)
  get_filename_component(out_dir "${out}" DIRECTORY)
  set(args
    --preprocessor=${CMAKE_C_COMPILER}
    --preprocessor-arg=-E
    --preprocessor-arg=-xc
    # Plain C11 keeps the host's "linux" and "unix" macros out of the script.
    --preprocessor-arg=-std=c11
    --preprocessor-arg=-DRC_INVOKED
    --preprocessor-arg=-MD
    --preprocessor-arg=-MF${out}.d
    --preprocessor-arg=-MT${out}
    -c 65001
    -I ${rc_dir}
    -I ${CMAKE_SOURCE_DIR}/platform/include)
  foreach(dir IN LISTS W_INCLUDE_DIRS)
    get_filename_component(dir_abs "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args -I ${dir_abs})
  endforeach()
  foreach(def IN LISTS W_DEFINES)
    list(APPEND args -D ${def})
  endforeach()
  set(deps "${rc_abs}")
  foreach(dep IN LISTS W_DEPENDS)
    get_filename_component(dep_abs "${dep}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND deps "${dep_abs}")
  endforeach()
  file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${rc_abs}")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${KELV_WINDRES} ${args} -O ${format} -i "${rc_abs}" -o "${out}"
    DEPENDS ${deps}
    DEPFILE "${out}.d"
    WORKING_DIRECTORY "${rc_dir}"
    COMMENT "Compiling resources ${shown}"
    VERBATIM)
endfunction()

function(kelv_add_resource_dll target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;RC;OUTPUT_DIRECTORY;IMAGE_BASE" "INCLUDE_DIRS;DEPENDS;DEFINES" ${ARGN})
  if(NOT ARG_RC)
    message(FATAL_ERROR "kelv_add_resource_dll(${target}): RC <file.rc> is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kelv_add_resource_dll(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  if(ARG_OUTPUT_NAME MATCHES "\\.")
    set(file_name "${ARG_OUTPUT_NAME}")
  else()
    set(file_name "${ARG_OUTPUT_NAME}.DLL")
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT ARG_IMAGE_BASE)
    set(ARG_IMAGE_BASE 0x10000000)
  endif()
  set(obj "${CMAKE_CURRENT_BINARY_DIR}/${target}_rc/${target}.rsrc.o")
  _kelv_windres("${ARG_RC}" "${obj}" coff
    INCLUDE_DIRS ${ARG_INCLUDE_DIRS} DEPENDS ${ARG_DEPENDS} DEFINES ${ARG_DEFINES})
  set(dll "${ARG_OUTPUT_DIRECTORY}/${file_name}")
  # No entry point and no code: a library that Windows maps for its resources alone.
  add_custom_command(OUTPUT "${dll}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ARG_OUTPUT_DIRECTORY}"
    COMMAND ${KELV_PE_LD} --dll -e 0 --subsystem windows --image-base ${ARG_IMAGE_BASE}
            --no-insert-timestamp -s -o "${dll}" "${obj}"
    DEPENDS "${obj}"
    COMMENT "Linking resource library ${file_name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${dll}")
  set_target_properties(${target} PROPERTIES KELV_OUTPUT_FILE "${dll}")
endfunction()

function(kelv_embed_resources target)
  cmake_parse_arguments(ARG "" "" "INCLUDE_DIRS;DEPENDS;DEFINES" ${ARGN})
  set(scripts ${ARG_UNPARSED_ARGUMENTS})
  if(NOT scripts)
    message(FATAL_ERROR "kelv_embed_resources(${target}): no .rc files given")
  endif()
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}_res")
  set(res_files)
  set(incbins "")
  set(n 0)
  foreach(rc IN LISTS scripts)
    get_filename_component(stem "${rc}" NAME_WE)
    set(res "${work}/${n}_${stem}.res")
    _kelv_windres("${rc}" "${res}" res
      INCLUDE_DIRS ${ARG_INCLUDE_DIRS} DEPENDS ${ARG_DEPENDS} DEFINES ${ARG_DEFINES})
    list(APPEND res_files "${res}")
    string(REPLACE "\\" "\\\\\\\\" res_quoted "${res}")
    string(REPLACE "\"" "\\\\\\\"" res_quoted "${res_quoted}")
    string(APPEND incbins "  \"  .incbin \\\"${res_quoted}\\\"\\n\"\n  \"  .balign 4\\n\"\n")
    math(EXPR n "${n} + 1")
  endforeach()
  set(src "${work}/embedded_resources.c")
  file(CONFIGURE OUTPUT "${src}" @ONLY CONTENT
"/* Generated by kelv_embed_resources for @target@: its compiled resources, found by the platform's
   loader through the exported symbol kelv_embedded_resources (\"KRES\", u32 1, u64 size, .res bytes). */
__asm__(
  \"  .pushsection .rodata.kelv_embedded_resources,\\\"a\\\",@progbits\\n\"
  \"  .balign 16\\n\"
  \"  .globl kelv_embedded_resources\\n\"
  \"  .type kelv_embedded_resources, @object\\n\"
  \"kelv_embedded_resources:\\n\"
  \"  .ascii \\\"KRES\\\"\\n\"
  \"  .long 1\\n\"
  \"  .quad 2f - 1f\\n\"
  \"1:\\n\"
@incbins@  \"2:\\n\"
  \"  .size kelv_embedded_resources, . - kelv_embedded_resources\\n\"
  \"  .popsection\\n\");
")
  target_sources(${target} PRIVATE "${src}")
  set_source_files_properties("${src}" PROPERTIES OBJECT_DEPENDS "${res_files}")
endfunction()
