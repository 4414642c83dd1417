# Build-time generation of HII data for drivers and the platform: string packages from .uni,
# forms packages from .vfr, the bitmap font and the UI pictures. Every generated file goes to
# ${VELK_GENERATED_DIR}/hii/; code includes them as "hii/<NAME>.h".
#
# Each function takes NAME (the C identifier of the byte array, also the file name), an optional
# TARGET that receives the generated source and the include directory, and an optional OUTPUT
# variable that receives the generated source file for callers that add it themselves.

set(VELK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(VELK_HII_DIR ${VELK_GENERATED_DIR}/hii)
file(MAKE_DIRECTORY ${VELK_HII_DIR})

# Wraps BINARY into NAME.cpp / NAME.h (array and size), the header including EXTRA_INCLUDES.
function(_velk_hii_embed name binary extra_includes)
  set(include_args "")
  foreach(inc ${extra_includes})
    list(APPEND include_args --include ${inc})
  endforeach()
  add_custom_command(
    OUTPUT ${VELK_HII_DIR}/${name}.cpp ${VELK_HII_DIR}/${name}.h
    COMMAND velk-bin2c ${binary} --symbol ${name} --source ${VELK_HII_DIR}/${name}.cpp
            --header ${VELK_HII_DIR}/${name}.h ${include_args}
    DEPENDS velk-bin2c ${binary}
    COMMENT "Embedding ${name}" VERBATIM)
endfunction()

# Embeds BINARY as ARG_NAME and hands the generated source to ARG_TARGET and ARG_OUTPUT. A macro,
# so that it sets ARG_OUTPUT in the scope of the velk_hii_* function's caller.
macro(_velk_hii_finish binary extra_includes)
  _velk_hii_embed(${ARG_NAME} ${binary} "${extra_includes}")
  set_source_files_properties(${VELK_HII_DIR}/${ARG_NAME}.cpp ${VELK_HII_DIR}/${ARG_NAME}.h PROPERTIES GENERATED TRUE)
  if(ARG_TARGET)
    target_sources(${ARG_TARGET} PRIVATE ${VELK_HII_DIR}/${ARG_NAME}.cpp ${VELK_HII_DIR}/${ARG_NAME}.h)
    target_include_directories(${ARG_TARGET} PUBLIC ${VELK_GENERATED_DIR})
  endif()
  if(ARG_OUTPUT)
    set(${ARG_OUTPUT} ${VELK_HII_DIR}/${ARG_NAME}.cpp PARENT_SCOPE)
  endif()
endmacro()

# velk_hii_strings(NAME name SOURCES a.uni ... [TARGET t] [OUTPUT var])
# NAME.h declares the packages (all languages one after the other) and, through NAME_ids.h,
# the STR_ constants.
function(velk_hii_strings)
  cmake_parse_arguments(ARG "" "NAME;TARGET;OUTPUT" "SOURCES" ${ARGN})
  set(bin ${VELK_HII_DIR}/${ARG_NAME}.strings.bin)
  set(ids ${VELK_HII_DIR}/${ARG_NAME}_ids.h)
  add_custom_command(
    OUTPUT ${bin} ${ids}
    COMMAND velk-unic ${ARG_SOURCES} -o ${bin} --header ${ids}
    DEPENDS velk-unic ${ARG_SOURCES}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Compiling strings ${ARG_NAME}" VERBATIM)
  _velk_hii_finish(${bin} "hii/${ARG_NAME}_ids.h")
endfunction()

# velk_hii_forms(NAME name SOURCE x.vfr STRINGS strings_name [INCLUDES a.vfi ...] [TARGET t] [OUTPUT var])
# STRINGS names a velk_hii_strings() set whose STR_ ids the form set uses; INCLUDES lists the files
# the source #includes (rebuilds follow them; their folders are searched). NAME.h declares the
# forms package (package header included) and, through NAME_ids.h, the source's structures, the
# form set GUID and the variable store and question ids. NAME_defaults.h (included on its own,
# host side) holds the default image of every variable store per default store:
# <PREFIX>_DEFAULT_IMAGES, a VARSTORE_DEFAULT_IMAGES (velk/varstore_defaults.h).
function(velk_hii_forms)
  cmake_parse_arguments(ARG "" "NAME;SOURCE;STRINGS;TARGET;OUTPUT" "INCLUDES" ${ARGN})
  set(bin ${VELK_HII_DIR}/${ARG_NAME}.ifr)
  set(ids ${VELK_HII_DIR}/${ARG_NAME}_ids.h)
  set(defaults ${VELK_HII_DIR}/${ARG_NAME}_defaults.h)
  set(string_args "")
  set(string_deps "")
  if(ARG_STRINGS)
    set(string_args --strings ${VELK_HII_DIR}/${ARG_STRINGS}_ids.h)
    set(string_deps ${VELK_HII_DIR}/${ARG_STRINGS}_ids.h)
  endif()
  set(include_dirs "")
  foreach(inc ${ARG_INCLUDES})
    get_filename_component(dir ${inc} DIRECTORY)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES include_dirs)
  set(include_args "")
  foreach(dir ${include_dirs})
    list(APPEND include_args -I ${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${bin} ${ids} ${defaults}
    COMMAND velk-vfrc ${ARG_SOURCE} -o ${bin} --header ${ids} --defaults ${defaults} ${string_args} ${include_args}
    DEPENDS velk-vfrc ${ARG_SOURCE} ${string_deps} ${ARG_INCLUDES}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Compiling form set ${ARG_NAME}" VERBATIM)
  _velk_hii_finish(${bin} "hii/${ARG_NAME}_ids.h")
endfunction()

# velk_hii_font(NAME name [TARGET t] [OUTPUT var] [SIZE px])
# The UI's bitmap font: header, glyph records, end record. Besides the fixed character set it
# holds every character of the project's .uni sources (tests and build trees left out), so CJK
# glyphs are only those the strings use. Glyphs are drawn at 4x the on-screen size.
set(VELK_FONT_LATIN /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(VELK_FONT_CJK /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
function(velk_hii_font)
  cmake_parse_arguments(ARG "" "NAME;TARGET;OUTPUT;SIZE" "" ${ARGN})
  if(NOT ARG_SIZE)
    set(ARG_SIZE 60)
  endif()
  # Searched in the source folders only: build trees are large and hold no sources.
  file(GLOB top_dirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/*)
  set(uni_files "")
  foreach(dir ${top_dirs})
    get_filename_component(leaf ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND NOT leaf MATCHES "^(build.*|tests|\\..*)$")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.uni)
      list(APPEND uni_files ${found})
    endif()
  endforeach()
  set(bin ${VELK_HII_DIR}/${ARG_NAME}.font.bin)
  add_custom_command(
    OUTPUT ${bin}
    COMMAND velk-fontpack --latin ${VELK_FONT_LATIN} --cjk ${VELK_FONT_CJK} --size ${ARG_SIZE} -o ${bin} ${uni_files}
    DEPENDS velk-fontpack ${uni_files}
    COMMENT "Packing bitmap font ${ARG_NAME}" VERBATIM)
  _velk_hii_finish(${bin} "")
endfunction()

# velk_hii_images(NAME name SOURCES NN_x.svg ... [TARGET t] [OUTPUT var])
# Renders each SVG (its file name starts with the image number) with rsvg-convert and packs the
# pixels (Blue, Green, Red, alpha; see tools/imagepack/image_pack_format.h). NAME.h declares the
# pack; NAME_sheet.png next to it is a contact sheet of every image.
find_program(VELK_RSVG_CONVERT rsvg-convert REQUIRED)
function(velk_hii_images)
  cmake_parse_arguments(ARG "" "NAME;TARGET;OUTPUT" "SOURCES;ALPHA_SOURCES" ${ARGN})
  set(pngs "")
  foreach(svg ${ARG_SOURCES})
    get_filename_component(stem ${svg} NAME_WE)
    set(png ${VELK_HII_DIR}/${ARG_NAME}/${stem}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VELK_HII_DIR}/${ARG_NAME}
      COMMAND ${VELK_RSVG_CONVERT} --format=png -o ${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering ${stem}" VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  set(alpha_args "")
  foreach(pair ${ARG_ALPHA_SOURCES})
    list(APPEND alpha_args --alpha-source ${pair})
  endforeach()
  set(bin ${VELK_HII_DIR}/${ARG_NAME}.images.bin)
  add_custom_command(
    OUTPUT ${bin} ${VELK_HII_DIR}/${ARG_NAME}_sheet.png
    COMMAND velk-imagepack -o ${bin} --contact-sheet ${VELK_HII_DIR}/${ARG_NAME}_sheet.png ${alpha_args} ${pngs}
    DEPENDS velk-imagepack ${pngs}
    COMMENT "Packing images ${ARG_NAME}" VERBATIM)
  _velk_hii_finish(${bin} "")
endfunction()

# The UI's pictures and font, ready for the platform components that serve them.
set(VELK_UI_IMAGE_SOURCES
    00_back_arrow 01_link_chevron 02_dropdown_chevron 03_background 04_tab_face 05_edit_controls
    06_help_icon 07_help_icon_alpha 08_button_faces 09_progress_fill 10_progress_track 11_input_field
    12_check_box 13_check_box_alpha)
list(TRANSFORM VELK_UI_IMAGE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/platform/assets/ui/)
list(TRANSFORM VELK_UI_IMAGE_SOURCES APPEND .svg)
