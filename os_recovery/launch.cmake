# Agent launch, boot options and the recovery screens with their string packages.
file(GLOB OS_RECOVERY_LAUNCH_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/screens/*.cpp ${CMAKE_CURRENT_LIST_DIR}/boot/*.cpp)

# The driver's own messages (English first, then one file per further language), the
# shared button labels and the Secure Boot notice.
file(GLOB OS_RECOVERY_MESSAGE_TRANSLATIONS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/screens/strings/recovery_messages_*.uni)
list(SORT OS_RECOVERY_MESSAGE_TRANSLATIONS)
velk_hii_strings(NAME mRecoveryMessages
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens/strings/recovery_messages.uni ${OS_RECOVERY_MESSAGE_TRANSLATIONS}
                 OUTPUT OS_RECOVERY_MESSAGES_SOURCE)
velk_hii_strings(NAME mRecoveryButtonLabels SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens/strings/button_labels.uni
                 OUTPUT OS_RECOVERY_BUTTON_LABELS_SOURCE)
velk_hii_strings(NAME mSecureBootNotice SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens/strings/secure_boot_notice.uni
                 OUTPUT OS_RECOVERY_SECURE_BOOT_SOURCE)
set(OS_RECOVERY_LAUNCH_HII_SOURCES ${OS_RECOVERY_MESSAGES_SOURCE} ${OS_RECOVERY_BUTTON_LABELS_SOURCE}
    ${OS_RECOVERY_SECURE_BOOT_SOURCE})

# Adds the generated string packages (and their headers' folder) to a firmware target.
function(os_recovery_launch_attach target)
  target_sources(${target} PRIVATE ${OS_RECOVERY_LAUNCH_HII_SOURCES})
  target_include_directories(${target} PUBLIC ${VELK_GENERATED_DIR})
endfunction()

add_library(os_recovery_launch STATIC ${OS_RECOVERY_LAUNCH_SOURCES})
velk_firmware_target(os_recovery_launch)
os_recovery_launch_attach(os_recovery_launch)
target_link_libraries(os_recovery_launch PUBLIC velk_fwlib)
