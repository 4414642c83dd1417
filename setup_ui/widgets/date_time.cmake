# DATE and TIME statements with their editor, and the help balloon of the statements and
# the general help.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH setup_ui_dir)
foreach(source widgets/date_time.cpp widgets/date_time_fields.cpp widgets/date_time_editor.cpp core/help_balloon.cpp
               core/help_balloon_place.cpp)
  list(APPEND SETUP_UI_GROUP_SOURCES ${setup_ui_dir}/${source})
endforeach()
