# Configuration access and question actions (actions/) and setup passwords (passwords/) of
# SetupFormsDxe.
set(SETUP_FORMS_ACTIONS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/actions/config_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions/table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions/dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions/editors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions/defaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions/system.cpp
    ${CMAKE_CURRENT_LIST_DIR}/passwords/common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/passwords/passwords.cpp)
add_library(setup_forms_actions STATIC ${SETUP_FORMS_ACTIONS_SOURCES})
velk_firmware_target(setup_forms_actions)
target_link_libraries(setup_forms_actions PUBLIC velk_fwlib)
