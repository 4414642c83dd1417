# The configuration and network-interface groups of OsRecoveryDxe.
set(OS_RECOVERY_CONFIG_SOURCES
    config_flags.cpp
    config_record.cpp
    config_agent_variables.cpp
    config_retry.cpp
    network_ipv4_text.cpp
    network_ipv4_config.cpp
    network_interface.cpp
    network_bring_up.cpp)
list(TRANSFORM OS_RECOVERY_CONFIG_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(os_recovery_config STATIC ${OS_RECOVERY_CONFIG_SOURCES})
velk_firmware_target(os_recovery_config)
target_link_libraries(os_recovery_config PUBLIC velk_fwlib)
