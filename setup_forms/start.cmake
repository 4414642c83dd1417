# Start-up group of SetupFormsDxe: publication of the form sets, the lookup protocols, the
# display flags and "PlatformSupport" (start/), the platform services it calls: management-mode
# messages, platform queries, feature codes (services/), and the system-information strings
# (system_info/).
set(_dir ${CMAKE_CURRENT_LIST_DIR})
set(SETUP_FORMS_START_SOURCES
    ${_dir}/start/start_up.cpp ${_dir}/start/form_packages.cpp ${_dir}/start/lookup_protocols.cpp
    ${_dir}/start/string_key_lookup.cpp ${_dir}/start/display_flags.cpp ${_dir}/start/platform_support.cpp
    ${_dir}/services/platform_queries.cpp ${_dir}/services/feature_codes.cpp ${_dir}/services/smm_messages.cpp
    ${_dir}/system_info/key_text.cpp ${_dir}/system_info/smbios_record.cpp ${_dir}/system_info/formats.cpp
    ${_dir}/system_info/walk.cpp ${_dir}/system_info/build.cpp)
add_library(setup_forms_start STATIC ${SETUP_FORMS_START_SOURCES})
velk_firmware_target(setup_forms_start)
target_link_libraries(setup_forms_start PUBLIC velk_fwlib)
# The form and string packages are attached by tests/setup_forms (setup_forms_hii_attach).
