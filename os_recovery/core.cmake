# The start-up, triggers, decision and recovery-run group of OsRecoveryDxe, with the status,
# log and request-mailbox modules it reports through.
set(OS_RECOVERY_CORE_SOURCES
    recovery_state.cpp
    triggers.cpp
    status_log.cpp
    mailbox.cpp
    start_recovery.cpp
    recovery_run.cpp
    start_up.cpp)
list(TRANSFORM OS_RECOVERY_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(os_recovery_core STATIC ${OS_RECOVERY_CORE_SOURCES})
velk_firmware_target(os_recovery_core)
target_link_libraries(os_recovery_core PUBLIC velk_fwlib)
