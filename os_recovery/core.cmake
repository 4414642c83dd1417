# The start-up, triggers, decision and recovery-run group of OsRecoveryDxe, with the status,
# log and request-mailbox modules it reports through.
set(OS_RECOVERY_CORE_SOURCES
    run/recovery_state.cpp
    run/triggers.cpp
    run/status_log.cpp
    run/mailbox.cpp
    run/start_recovery.cpp
    run/recovery_run.cpp
    run/start_up.cpp)
list(TRANSFORM OS_RECOVERY_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(os_recovery_core STATIC ${OS_RECOVERY_CORE_SOURCES})
velk_firmware_target(os_recovery_core)
target_link_libraries(os_recovery_core PUBLIC velk_fwlib)
