# Configuration access, question actions and setup passwords of SetupFormsDxe.
set(SETUP_FORMS_ACTIONS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/config_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions_editors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions_defaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions_system.cpp
    ${CMAKE_CURRENT_LIST_DIR}/passwords_common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/passwords.cpp)
add_library(setup_forms_actions STATIC ${SETUP_FORMS_ACTIONS_SOURCES})
velk_firmware_target(setup_forms_actions)
target_link_libraries(setup_forms_actions PUBLIC velk_fwlib)
