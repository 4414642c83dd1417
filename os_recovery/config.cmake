# The configuration and network-interface groups of OsRecoveryDxe.
set(OS_RECOVERY_CONFIG_SOURCES
    config/flags.cpp
    config/record.cpp
    config/agent_variables.cpp
    config/retry.cpp
    network/ipv4_text.cpp
    network/ipv4_config.cpp
    network/interface.cpp
    network/bring_up.cpp)
list(TRANSFORM OS_RECOVERY_CONFIG_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(os_recovery_config STATIC ${OS_RECOVERY_CONFIG_SOURCES})
velk_firmware_target(os_recovery_config)
target_link_libraries(os_recovery_config PUBLIC velk_fwlib)
