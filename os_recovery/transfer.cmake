# Manifests, signatures, transfers and volume files of OsRecoveryDxe.
set(OS_RECOVERY_TRANSFER_SOURCES
    manifest/manifest.cpp
    manifest/entry.cpp
    manifest/install.cpp
    manifest/signature.cpp
    transfer/fetch.cpp
    transfer/url.cpp
    transfer/refresh.cpp
    transfer/volume_files.cpp
    transfer/volume_path.cpp
    transfer/volume_find.cpp)
list(TRANSFORM OS_RECOVERY_TRANSFER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(os_recovery_transfer STATIC ${OS_RECOVERY_TRANSFER_SOURCES})
velk_firmware_target(os_recovery_transfer)
target_link_libraries(os_recovery_transfer PUBLIC velk_fwlib)
