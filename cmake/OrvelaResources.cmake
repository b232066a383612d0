# Resource descriptions (see docs/RESOURCE_FORMAT.md), compiled at build time
# by orvela-rescomp (tools/rescomp). The files a description includes are
# found through the compiler's dependency file.
include_guard(GLOBAL)
include(GNUInstallDirs)

# orvela_embed_resources(target description [SYMBOL name] [NO_REGISTER])
#   Compiles DESCRIPTION into a C++ source that holds the binary image and adds
#   it to TARGET. Unless NO_REGISTER is given, the image becomes the
#   executable's own resources (AfxSetExecutableResources) during static
#   initialisation; link the target's objects directly (an OBJECT library or
#   the executable itself), since a static archive would drop the registration.
#   The image is also reachable as `extern const std::uint8_t SYMBOL[]` and
#   `extern const std::size_t SYMBOL_size` (default SYMBOL:
#   orvela_resource_image_<target>).
function(orvela_embed_resources target description)
  cmake_parse_arguments(R "NO_REGISTER" "SYMBOL" "" ${ARGN})
  get_filename_component(description ${description} ABSOLUTE)
  if(NOT R_SYMBOL)
    string(MAKE_C_IDENTIFIER "orvela_resource_image_${target}" R_SYMBOL)
  endif()
  set(register --register)
  if(R_NO_REGISTER)
    set(register)
  endif()
  get_filename_component(stem ${description} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND orvela-rescomp ${description} --cpp ${output} --symbol ${R_SYMBOL} ${register}
            --depfile ${output}.d
    DEPENDS orvela-rescomp ${description}
    DEPFILE ${output}.d
    COMMENT "Compiling resources ${stem} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_link_libraries(${target} PRIVATE orvela_framework)
endfunction()

# orvela_resource_module(name description output_path [INSTALL_DESTINATION dir])
#   Compiles DESCRIPTION into the module file OUTPUT_PATH, built with the
#   default target as the custom target NAME; with INSTALL_DESTINATION the file
#   is installed into that directory under its own file name.
function(orvela_resource_module name description output_path)
  cmake_parse_arguments(R "" "INSTALL_DESTINATION" "" ${ARGN})
  get_filename_component(description ${description} ABSOLUTE)
  get_filename_component(output_dir ${output_path} DIRECTORY)
  add_custom_command(
    OUTPUT ${output_path}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND orvela-rescomp ${description} --image ${output_path} --depfile ${output_path}.d
    DEPENDS orvela-rescomp ${description}
    DEPFILE ${output_path}.d
    COMMENT "Compiling resource module ${output_path}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output_path})
  if(R_INSTALL_DESTINATION)
    install(FILES ${output_path} DESTINATION ${R_INSTALL_DESTINATION})
  endif()
endfunction()
