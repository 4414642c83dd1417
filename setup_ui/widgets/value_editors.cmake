# The value questions: drop-down choice, number and text entry, and what they share.
foreach(source one_of.cpp one_of_options.cpp one_of_popup.cpp numeric.cpp numeric_editor.cpp string_statement.cpp value_edit.cpp
               value_edit_screen.cpp)
  list(APPEND SETUP_UI_GROUP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source})
endforeach()
