# The setup session, its main loop and the form-browser override (core/session*,
# core/main_loop*, core/browser_callback*, core/tick_timer.cpp).
foreach(source session.cpp session_exit.cpp session_strings.cpp session_frame.cpp browser_callback.cpp tick_timer.cpp
               main_loop.cpp main_loop_view.cpp main_loop_focus.cpp main_loop_pointer.cpp)
  list(APPEND SETUP_UI_GROUP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source})
endforeach()
