# Manifests, signatures, transfers and volume files of OsRecoveryDxe.
set(OS_RECOVERY_TRANSFER_SOURCES
    manifest.cpp
    manifest_entry.cpp
    manifest_install.cpp
    signature.cpp
    transfer.cpp
    transfer_url.cpp
    transfer_refresh.cpp
    volume_files.cpp
    volume_files_path.cpp
    volume_files_find.cpp)
list(TRANSFORM OS_RECOVERY_TRANSFER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(os_recovery_transfer STATIC ${OS_RECOVERY_TRANSFER_SOURCES})
velk_firmware_target(os_recovery_transfer)
target_link_libraries(os_recovery_transfer PUBLIC velk_fwlib)
