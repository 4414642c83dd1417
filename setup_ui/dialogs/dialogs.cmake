# Dialog services of SetupUiDxe (dialogs/): SETUP_UI_DIALOG_PROTOCOL and SETUP_UI_MENU_PROTOCOL.
foreach(source dialog_session.cpp platform_hooks.cpp dialog_page.cpp button_strip.cpp choice.cpp text_entry.cpp
               input_field.cpp string_input.cpp password_prompt.cpp progress_bar.cpp text_page.cpp log_lines.cpp
               pages.cpp progress_page.cpp esc_button.cpp page_wait.cpp menu.cpp)
  list(APPEND SETUP_UI_GROUP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source})
endforeach()
